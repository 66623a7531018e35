// Closing the window ends the program at once and takes its child processes with it.

#include <signal.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>

#include "app/end_program.h"
#include "form1_fixture.h"
#include "platform/child_process.h"
#include "platform/event_pump.h"

namespace qn::test {
namespace {

bool processGone(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 2, 1) == "Z";
}

TEST(Form1Shutdown, EndingTheProgramKillsTheChildrenAndExitsAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The death test runs in a fresh copy of this program, which finds the file by the
    // environment that it inherits.
    QTemporaryDir dir;
    if (!qEnvironmentVariableIsSet("QN_TEST_PID_FILE"))
        qputenv("QN_TEST_PID_FILE", dir.filePath("child.pid").toLocal8Bit());
    const QString pidFile = qEnvironmentVariable("QN_TEST_PID_FILE");
    EXPECT_EXIT(
        {
            ChildProcess child;
            if (child.start({"sleep", "300"}) != 0) ::_exit(3);
            QFile out(pidFile);
            if (!out.open(QIODevice::WriteOnly)) ::_exit(4);
            out.write(QByteArray::number(child.processId()));
            out.close();
            EndProgram(0);
        },
        ::testing::ExitedWithCode(0), "");

    QFile in(pidFile);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const qint64 pid = in.readAll().toLongLong();
    ASSERT_GT(pid, 0);
    // SIGKILL has been sent; the orphan is reaped by whoever adopted it, up to a bound.
    for (int i = 0; i < 100 && !processGone(pid); ++i) RunEventsFor(50);
    EXPECT_TRUE(processGone(pid));
    if (!processGone(pid)) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

}  // namespace
}  // namespace qn::test
