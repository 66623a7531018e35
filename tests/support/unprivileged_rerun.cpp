/*
 * Reruns the current gtest test as uid 65534 when the process is root, and turns the child's
 * output into this test's verdict. RerunUnprivilegedWhenRoot checks the effective uid and hands
 * over to Rerun. Rerun copies the running binary into a temporary folder, gives that folder to the
 * unprivileged user through GiveToNobody, and starts the copy through setpriv, filtered to this
 * one test. The child's environment carries a marker, so a child that is still root fails instead
 * of rerunning itself again.
 */
#include "unprivileged_rerun.h"

#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

namespace qn::test {
namespace {

constexpr uid_t kNobody = 65534;
constexpr char kChildMark[] = "QN_UNPRIVILEGED_RERUN";

// Gives the folder and all it holds to nobody.
bool GiveToNobody(const QString& path) {
    // Stops at the first entry that cannot be changed, leaving errno from that chown for the
    // caller's message; a plain file ends the walk here.
    if (::chown(QFile::encodeName(path).constData(), kNobody, kNobody) != 0) return false;
    if (!QFileInfo(path).isDir()) return true;
    for (const QFileInfo& entry :
         QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (!GiveToNobody(entry.filePath())) return false;
    return true;
}

void Rerun() {
    // Only a root process calls Rerun, so a child that sees the marker was not switched by
    // setpriv; failing here keeps it from rerunning itself without end.
    if (qEnvironmentVariableIsSet(kChildMark)) {
        ADD_FAILURE() << "still root after setpriv switched to uid " << kNobody;
        return;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString name = QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') +
                         QString::fromUtf8(test->name());

    // A copy of the binary: the build folder may lie where nobody cannot enter.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString binary = dir.filePath(QStringLiteral("test-binary"));
    // /proc/self/exe links to the binary now running, so the copy is this very test program.
    ASSERT_TRUE(QFile::copy(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(), binary));
    // Gives the child writable places for the TMPDIR, HOME and XDG folders set below.
    for (const char* sub : {"tmp", "home", "config", "runtime"})
        ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(sub)));
    ASSERT_TRUE(GiveToNobody(dir.path())) << "chown: " << std::strerror(errno);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildMark), QStringLiteral("1"));
    env.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.remove(QStringLiteral("GTEST_OUTPUT"));  // the report file is the parent's
    QProcess child;
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(dir.path());
    // Merged so the gtest markers are found whichever stream carries them.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(
        QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=%1").arg(kNobody), QStringLiteral("--regid=%1").arg(kNobody),
         QStringLiteral("--clear-groups"), binary, QStringLiteral("--gtest_filter=") + name});
    if (!child.waitForStarted(10000)) GTEST_SKIP() << "setpriv cannot be started";
    const bool ended = child.waitForFinished(60000);
    if (!ended) {
        child.kill();
        child.waitForFinished(5000);
    }
    const QString said = QString::fromLocal8Bit(child.readAll());

    // Without the RUN line the copy never reached the test, so switching users failed on this
    // machine: skip rather than fail.
    if (!said.contains(QStringLiteral("[ RUN      ] ") + name))
        GTEST_SKIP() << "cannot run as uid " << kNobody << ": " << said.toStdString();
    EXPECT_TRUE(ended) << "the unprivileged run did not end within 60 s";
    EXPECT_TRUE(said.contains(QStringLiteral("[       OK ] ") + name) &&
                child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0)
        << "the run as uid " << kNobody << " did not pass:\n"
        << said.toStdString();
}

}  // namespace

bool RerunUnprivilegedWhenRoot() {
    if (::geteuid() != 0) return false;
    Rerun();
    return true;
}

}  // namespace qn::test
