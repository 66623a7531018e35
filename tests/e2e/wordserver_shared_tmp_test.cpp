// Another user of the machine cannot stop our conversions through the shared /tmp. As user
// nobody, links are planted under the pipe names a server with one of the next pids would have
// used had its names been its pid and a counter; a conversion still works. A sandboxed
// LibreOffice's pipe is not in /tmp at all; an unsandboxed one's carries a long random part.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "convert/pdf_writer_record.h"
#include "convert/word1.h"
#include "platform/automation_client.h"
#include "platform/printer_list.h"
#include "platform/server_pool.h"
#include "process_probe.h"
#include "scoped_env.h"
#include "temp_registry.h"
#include "word_server_setup.h"

namespace qn {
namespace {

constexpr uid_t kNobody = 65534;
// Pids that may come next on a busy machine, and the counters a server's first starts used.
constexpr int kPidsAhead = 1000;
constexpr int kCounters = 2;

QString pipePrefix() {
    return QStringLiteral("/tmp/OSL_PIPE_%1_quennivar-wordserver-").arg(getuid());
}

// Plants the links as nobody, from a child that drops to that user; returns those made.
QStringList plantLinksAsNobody() {
    QFile lastPid(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
    if (!lastPid.open(QIODevice::ReadOnly)) return {};
    const int last = lastPid.readAll().trimmed().toInt();
    std::vector<QByteArray> names;
    for (int pid = last + 1; pid <= last + kPidsAhead; ++pid)
        for (int n = 1; n <= kCounters; ++n)
            names.push_back(
                QFile::encodeName(pipePrefix() + QStringLiteral("%1-%2").arg(pid).arg(n)));
    const pid_t child = fork();
    if (child == 0) {
        // Only async-signal-safe calls: this process has threads.
        if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0)
            _exit(1);
        for (const QByteArray& name : names) symlink("/tmp/planted-by-nobody", name.constData());
        _exit(0);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return {};
    QStringList planted;
    for (const QByteArray& name : names) {
        struct stat st;
        if (lstat(name.constData(), &st) == 0 && S_ISLNK(st.st_mode) && st.st_uid == kNobody)
            planted << QFile::decodeName(name);
    }
    return planted;
}

// What of the server `server` is in the shared /tmp: pipe sockets named after it, and links into
// the private folders under `cache`. (Other runs on the machine may have theirs there too.)
QStringList serverEntriesInTmp(pid_t server, const QString& cache) {
    const QString named = pipePrefix() + QString::number(server) + QLatin1Char('-');
    QStringList found;
    for (const QFileInfo& entry :
         QDir(QStringLiteral("/tmp")).entryInfoList({QStringLiteral("OSL_PIPE_*")}, QDir::System))
        if ((entry.filePath().startsWith(named) && entry.ownerId() == getuid()) ||
            (entry.isSymLink() && entry.symLinkTarget().startsWith(cache + QLatin1Char('/'))))
            found << entry.filePath();
    return found;
}

class WordServerSharedTmpTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "planting as another user needs root";
        if (!sandboxed())
            noBwrap_ = std::make_unique<test::ScopedEnv>("QN_BWRAP", "/nonexistent/bwrap");
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        test::RegisterWordServer();
        AddPrinter(QStringLiteral("Velmarist PDF Writer"), QStringLiteral("CPW2:"));
        ServerPool::instance().terminateAll();  // a server started with this test's settings
        planted_ = plantLinksAsNobody();
    }
    void TearDown() override {
        ServerPool::instance().terminateAll();
        for (const QString& link : planted_) QFile::remove(link);
    }
    bool sandboxed() const { return GetParam(); }

    test::TempRegistry registry_;
    QTemporaryDir runtime_;
    QTemporaryDir cache_;
    QTemporaryDir out_;
    test::ScopedEnv cacheEnv_{"XDG_CACHE_HOME", QFile::encodeName(cache_.path())};
    std::unique_ptr<test::ScopedEnv> noBwrap_;
    QStringList planted_;
};

TEST_P(WordServerSharedTmpTest, LinksPlantedByAnotherUserDoNotStopAConversion) {
    // All but names that other runs' leftovers hold already.
    ASSERT_GT(planted_.size(), kPidsAhead * kCounters * 9 / 10) << "nobody could not plant links";

    const QString pdf = out_.filePath(QStringLiteral("out.pdf"));
    RedirectPdfWriter(pdf);
    Dispatch word = CreateObject(QStringLiteral("Word.Application"));
    word.get("Documents")
        .toObject()
        .call("Open", {Variant(QStringLiteral(QN_CORPUS_DIR "/pandoc__tables.docx"))});
    word.put("ActivePrinter", Variant("Velmarist PDF Writer on CPW2:"));
    word.call("PrintOut", {}, PrintOutArguments(false));
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);

    const QList<pid_t> servers = ServerPool::instance().processIds();
    ASSERT_EQ(servers.size(), 1);
    const pid_t server = servers.front();
    const QStringList ours = serverEntriesInTmp(server, cache_.path());
    if (sandboxed()) {
        ASSERT_GT(test::OfficeOf(server), 0);
        EXPECT_NE(test::ChildrenOf(server).value(0), test::OfficeOf(server))
            << "soffice runs in its sandbox";
        EXPECT_EQ(ours, QStringList{}) << "a sandboxed soffice's pipe is in its private folder";
    } else {
        // Its pipe: the server's pid, then 32 random hexadecimal digits.
        const QString expected = pipePrefix() + QString::number(server) + QLatin1Char('-');
        ASSERT_EQ(ours.size(), 1) << ours.join(u' ').toStdString();
        EXPECT_TRUE(ours.front().startsWith(expected)) << ours.front().toStdString();
        EXPECT_EQ(ours.front().size(), expected.size() + 32) << ours.front().toStdString();
    }
    word.call("Quit");
    ServerPool::instance().terminateAll();
    EXPECT_EQ(serverEntriesInTmp(server, cache_.path()), QStringList{});
    // The planted links are left alone.
    for (const QString& link : planted_) EXPECT_TRUE(QFileInfo(link).isSymLink());
}

INSTANTIATE_TEST_SUITE_P(Sandbox, WordServerSharedTmpTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "Sandboxed" : "Unsandboxed");
});

}  // namespace
}  // namespace qn
