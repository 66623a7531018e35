// SIGINT and SIGTERM arrive as Qt signals on the event loop, and the old handlers come back.

#include "cli_signals.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>
#include <csignal>

namespace qn::cli {
namespace {

void EnsureApplication() {
    static int argc = 1;
    static char name[] = "cli_signals_test";
    static char* argv[] = {name, nullptr};
    static auto* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

volatile sig_atomic_t g_previousCalled = 0;
void PreviousHandler(int) {
    g_previousCalled = 1;
}

TEST(CliSignals, EachSignalIsDeliveredInOrderOnTheEventLoop) {
    EnsureApplication();
    for (const int first : {SIGINT, SIGTERM}) {
        const int second = first == SIGINT ? SIGTERM : SIGINT;
        StopSignals stopSignals;
        QList<QPair<int, int>> seen;
        QObject::connect(&stopSignals, &StopSignals::stopRequested, [&](int signal, int count) {
            seen.append({signal, count});
        });
        std::raise(first);  // the process goes on: the handler only writes to the pipe
        std::raise(second);
        EXPECT_TRUE(seen.isEmpty()) << "nothing runs inside the handler";
        QTimer::singleShot(2000, qApp, &QCoreApplication::quit);
        QObject::connect(&stopSignals, &StopSignals::stopRequested, [&] {
            if (seen.size() == 2) QCoreApplication::quit();
        });
        QCoreApplication::exec();
        EXPECT_EQ(seen, (QList<QPair<int, int>>{{first, 1}, {second, 2}}));
        EXPECT_EQ(stopSignals.received(), first);
    }
}

TEST(CliSignals, ThePreviousHandlersComeBack) {
    EnsureApplication();
    struct sigaction previous {};
    previous.sa_handler = PreviousHandler;
    sigemptyset(&previous.sa_mask);
    struct sigaction saved[2];
    ASSERT_EQ(::sigaction(SIGINT, &previous, &saved[0]), 0);
    ASSERT_EQ(::sigaction(SIGTERM, &previous, &saved[1]), 0);
    { StopSignals stopSignals; }
    std::raise(SIGTERM);
    EXPECT_EQ(g_previousCalled, 1);
    ::sigaction(SIGINT, &saved[0], nullptr);
    ::sigaction(SIGTERM, &saved[1], nullptr);
}

TEST(CliSignals, SignalNames) {
    EXPECT_EQ(SignalName(SIGINT), "SIGINT");
    EXPECT_EQ(SignalName(SIGTERM), "SIGTERM");
    EXPECT_EQ(SignalName(SIGHUP), QStringLiteral("signal %1").arg(SIGHUP));
}

}  // namespace
}  // namespace qn::cli
