// SIGINT, SIGTERM and SIGHUP arrive as Qt signals on the event loop, and the old handlers come
// back.

#include "cli_signals.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>
#include <csignal>

namespace qn::cli {
namespace {

void EnsureApplication() {
    // These are static because QCoreApplication keeps the argc and argv it is given for its whole
    // life.
    static int argc = 1;
    static char name[] = "cli_signals_test";
    static char* argv[] = {name, nullptr};
    // An application is created only once per process, and only when none exists yet, so both
    // tests share it.
    static auto* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// The previous handler runs inside a signal handler, so it only sets a volatile sig_atomic_t flag.
volatile sig_atomic_t g_previousCalled = 0;
void PreviousHandler(int) {
    g_previousCalled = 1;
}

TEST(CliSignals, EachSignalIsDeliveredInOrderOnTheEventLoop) {
    EnsureApplication();
    for (const auto& [first, second] :
         {std::pair{SIGINT, SIGTERM}, std::pair{SIGTERM, SIGINT}, std::pair{SIGHUP, SIGTERM}}) {
        // A fresh StopSignals is made for each pair and destroyed at the end of its loop turn.
        StopSignals stopSignals;
        QList<QPair<int, int>> seen;
        QObject::connect(&stopSignals, &StopSignals::stopRequested, [&](int signal, int count) {
            seen.append({signal, count});
        });
        std::raise(first);  // the process goes on: the handler only writes to the pipe
        std::raise(second);
        EXPECT_TRUE(seen.isEmpty()) << "nothing runs inside the handler";
        // The two-second timer stops exec if the signals never arrive, so the test fails instead
        // of hanging.
        QTimer::singleShot(2000, qApp, &QCoreApplication::quit);
        QObject::connect(&stopSignals, &StopSignals::stopRequested, [&] {
            if (seen.size() == 2) QCoreApplication::quit();
        });
        QCoreApplication::exec();
        // The second number counts the stop signals received so far, and received() keeps the
        // first one.
        EXPECT_EQ(seen, (QList<QPair<int, int>>{{first, 1}, {second, 2}}));
        EXPECT_EQ(stopSignals.received(), first);
    }
}

TEST(CliSignals, ThePreviousHandlersComeBack) {
    EnsureApplication();
    struct sigaction previous {};
    previous.sa_handler = PreviousHandler;
    sigemptyset(&previous.sa_mask);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction saved[3];
    // The three handlers are saved so they can be put back at the end.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(::sigaction(signals[i], &previous, &saved[i]), 0);
    { StopSignals stopSignals; }
    // std::raise runs the handler in this thread before it returns, so the flag can be checked
    // right away.
    for (const int signal : {SIGTERM, SIGHUP}) {
        g_previousCalled = 0;
        std::raise(signal);
        EXPECT_EQ(g_previousCalled, 1) << signal;
    }
    // The saved handlers are put back so later tests run with the handlers they started with.
    for (int i = 0; i < 3; ++i) ::sigaction(signals[i], &saved[i], nullptr);
}

TEST(CliSignals, SignalNames) {
    EXPECT_EQ(SignalName(SIGINT), "SIGINT");
    EXPECT_EQ(SignalName(SIGTERM), "SIGTERM");
    EXPECT_EQ(SignalName(SIGHUP), "SIGHUP");
    // A signal without a name of its own is shown as "signal" followed by its number.
    EXPECT_EQ(SignalName(SIGUSR1), QStringLiteral("signal %1").arg(SIGUSR1));
}

}  // namespace
}  // namespace qn::cli
