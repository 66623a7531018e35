// The window ends on SIGTERM (a desktop logout), SIGHUP (a closed terminal) and SIGINT (Ctrl-C)
// as it does when it is closed: its word-processor server ends, and the server's private folder,
// LibreOffice's pipes and the window's mark in the running-object table go with them. Its start
// removes what killed runs left in the temporary folder and the running-object table.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/printer_list.h"
#include "platform/running_objects.h"
#include "process_probe.h"
#include "temp_registry.h"
#include "word_server_setup.h"

namespace qn::test {
namespace {

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The private folders of word-processor servers under the cache folder `cache`.
QStringList privateFolders(const QString& cache) {
    return QDir(cache + "/quennivar").entryList({"wordserver-*"}, QDir::Dirs | QDir::Hidden);
}

QList<pid_t> descendantsOf(pid_t pid) {
    QList<pid_t> all = ChildrenOf(pid);
    for (int i = 0; i < all.size(); ++i) all += ChildrenOf(all[i]);
    return all;
}

// LibreOffice's pipes in /tmp that lead into `folder`: the links to a sandboxed soffice's own
// /tmp, and the sockets of one without a sandbox.
QStringList pipesInto(const QString& folder, const QStringList& sockets) {
    QStringList found;
    const QString prefix = QString("OSL_PIPE_%1_").arg(::getuid());
    for (const QString& name : QDir("/tmp").entryList({prefix + "*"}, QDir::System | QDir::Files)) {
        const QFileInfo link("/tmp/" + name);
        if (link.isSymLink() && link.symLinkTarget().startsWith(folder)) found << link.filePath();
    }
    for (const QString& socket : sockets)
        if (QFileInfo::exists(socket)) found << socket;
    return found;
}

class WindowStopSignals : public ::testing::TestWithParam<int> {};

TEST_P(WindowStopSignals, EndTheProgramAsClosingTheWindowDoes) {
    TempRegistry registry;
    RegisterWordServer();
    AddPrinter("Velmarist PDF Writer", "CPW2:");
    QTemporaryDir dir;
    const QString cache = dir.filePath("cache");
    const QString temp = dir.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(cache));
    ASSERT_TRUE(QDir().mkpath(temp));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CACHE_HOME", cache);
    environment.insert("TMPDIR", temp);
    environment.insert("QT_QPA_PLATFORM", "offscreen");

    // Left by killed runs: a converter's scratch folder and the mark of an ended creator. The
    // window's start removes them.
    const QString scratch = temp + "/quennivar-pdf2djvu-Zz99Yy";
    ASSERT_TRUE(QDir().mkpath(scratch));
    const pid_t ended = ::fork();
    if (ended == 0) ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    ASSERT_TRUE(EnsureRotFolder());
    const QString deadMark = RotFolder() + QString("/creator.%1").arg(ended);
    QFile(deadMark).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFileInfo::exists(deadMark));

    QProcess window;
    window.setProcessEnvironment(environment);
    window.start(QN_PROGRAM_DIR "/quennivar", {});
    ASSERT_TRUE(window.waitForStarted());
    // Idle, with its server's LibreOffice warm: the server has listed soffice's pipes.
    const QDeadlineTimer deadline(120000);
    const auto ready = [&] {
        for (const QString& folder : privateFolders(cache))
            if (QFileInfo::exists(cache + "/quennivar/" + folder + "/pipes")) return true;
        return false;
    };
    while (window.state() == QProcess::Running && !ready() && !deadline.hasExpired())
        window.waitForFinished(50);
    ASSERT_TRUE(ready()) << window.readAllStandardError().toStdString();
    const QList<pid_t> descendants = descendantsOf(pid_t(window.processId()));
    ASSERT_FALSE(descendants.isEmpty());
    QStringList sockets;
    for (pid_t pid : descendants) sockets += SocketPathsOf(pid);
    EXPECT_FALSE(QFileInfo::exists(scratch));
    EXPECT_FALSE(QFileInfo::exists(deadMark));
    ASSERT_FALSE(entries(RotFolder()).isEmpty()) << "the window marks itself as a creator";

    ::kill(pid_t(window.processId()), GetParam());
    ASSERT_TRUE(window.waitForFinished(60000));
    EXPECT_EQ(window.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(window.exitCode(), 128 + GetParam()) << "after its clean stop, the signal's status";
    for (pid_t pid : descendants) EXPECT_TRUE(WaitUntilEnded(pid, 30000)) << pid;
    EXPECT_EQ(privateFolders(cache), QStringList{});
    EXPECT_EQ(pipesInto(cache, sockets), QStringList{});
    EXPECT_EQ(entries(RotFolder()), QStringList{});
    EXPECT_EQ(entries(temp), QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Signals, WindowStopSignals, ::testing::Values(SIGTERM, SIGHUP, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM  ? "SIGTERM"
                                                : info.param == SIGHUP ? "SIGHUP"
                                                                       : "SIGINT");
                         });

}  // namespace
}  // namespace qn::test
