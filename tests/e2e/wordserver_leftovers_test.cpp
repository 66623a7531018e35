// What LibreOffice and the server leave behind, end to end: soffice runs with a temporary folder
// inside the server's private folder; a print leaves only the PDF in its folder; a server killed
// outright leaves its private folder and soffice's pipe sockets, and the next server to start
// removes them; a soffice that ends on its own has its sockets removed by its server. Without a
// sandbox the sockets are in /tmp; in one, they are in its own /tmp inside the private folder,
// reached there by path, and nothing of ours is in the shared /tmp.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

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

const QString kDocument = QStringLiteral(QN_CORPUS_DIR "/pandoc__tables.docx");

class WordServerLeftoversTest : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        test::RegisterWordServer();
        AddPrinter(QStringLiteral("Velmarist PDF Writer"), QStringLiteral("CPW2:"));
        ServerPool::instance().terminateAll();  // a server started with this test's settings
    }
    void TearDown() override { ServerPool::instance().terminateAll(); }

    Dispatch openDocument() {
        Dispatch word = CreateObject(QStringLiteral("Word.Application"));
        word.get("Documents").toObject().call("Open", {Variant(kDocument)});
        return word;
    }

    // The private folders of servers, in this test's cache.
    QStringList privateFolders() const {
        const QString base = cache_.filePath(QStringLiteral("quennivar"));
        QStringList folders;
        for (const QString& name : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            folders << base + QLatin1Char('/') + name;
        return folders;
    }

    QStringList temporaryEntries() const {
        return QDir(temp_.path())
            .entryList({QStringLiteral("lu*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
    }

    test::TempRegistry registry_;
    QTemporaryDir runtime_;
    QTemporaryDir cache_;
    QTemporaryDir temp_;
    QTemporaryDir out_;
    // Read by the servers started in this test.
    test::ScopedEnv cacheEnv_{"XDG_CACHE_HOME", QFile::encodeName(cache_.path())};
    test::ScopedEnv tempEnv_{"TMPDIR", QFile::encodeName(temp_.path())};
};

// soffice without a sandbox, its sockets in /tmp where the test sees them.
class UnsandboxedLeftoversTest : public WordServerLeftoversTest {
    test::ScopedEnv noBwrap_{"QN_BWRAP", "/nonexistent/bwrap"};
};

TEST_F(UnsandboxedLeftoversTest, AKilledServerLeavesNothingOnceTheNextOneStarts) {
    QString folder;
    QStringList sockets;
    {
        Dispatch word = openDocument();
        word.put("ActivePrinter", Variant("Velmarist PDF Writer on CPW2:"));
        const QString pdf = out_.filePath(QStringLiteral("only.pdf"));
        WritePdfWriterRecord(pdf, "1");
        word.call("PrintOut", {}, PrintOutArguments(false));
        // Only the PDF in the output folder: nothing of LibreOffice's beside it.
        EXPECT_EQ(
            QDir(out_.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("only.pdf")});

        const QList<pid_t> servers = ServerPool::instance().processIds();
        ASSERT_EQ(servers.size(), 1);
        const pid_t office = test::ChildrenOf(servers.front()).value(0);
        ASSERT_GT(office, 0);
        ASSERT_EQ(privateFolders().size(), 1);
        folder = privateFolders().front();
        // soffice's temporary folder is inside the server's private folder, not ours.
        const QString officeTemp = QFile::decodeName(test::EnvironmentOf(office, "TMPDIR"));
        EXPECT_TRUE(officeTemp.startsWith(folder + QLatin1Char('/'))) << officeTemp.toStdString();
        EXPECT_TRUE(QFileInfo(officeTemp).isDir());
        sockets = test::SocketPathsOf(office);
        EXPECT_GE(sockets.size(), 2) << sockets.join(' ').toStdString();  // ours and its own

        // soffice dies with its server; the next server may start before it has gone.
        ASSERT_EQ(kill(servers.front(), SIGKILL), 0);
        ASSERT_TRUE(test::WaitUntilEnded(servers.front(), 10000));
    }
    // What the killed pair left, for the next server to find.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    for (const QString& socket : sockets)
        EXPECT_TRUE(QFileInfo::exists(socket)) << socket.toStdString();

    Dispatch next = openDocument();
    EXPECT_FALSE(QFileInfo::exists(folder));
    for (const QString& socket : sockets)
        EXPECT_FALSE(QFileInfo::exists(socket)) << socket.toStdString();
    EXPECT_EQ(privateFolders().size(), 1);  // the new server's own
    EXPECT_EQ(temporaryEntries(), QStringList{});

    // Ended in order, the new server removes its own too.
    const pid_t office = test::ChildrenOf(ServerPool::instance().processIds().front()).value(0);
    const QStringList nextSockets = test::SocketPathsOf(office);
    next.call("Quit");
    ServerPool::instance().terminateAll();
    EXPECT_EQ(privateFolders(), QStringList{});
    for (const QString& socket : nextSockets)
        EXPECT_FALSE(QFileInfo::exists(socket)) << socket.toStdString();
    EXPECT_EQ(temporaryEntries(), QStringList{});
}

TEST_F(UnsandboxedLeftoversTest, ASofficeThatEndsOnItsOwnHasItsSocketsRemoved) {
    Dispatch word = openDocument();
    word.call("Quit");
    const pid_t server = ServerPool::instance().processIds().value(0);
    const pid_t office = test::ChildrenOf(server).value(0);
    ASSERT_GT(office, 0);
    const QStringList sockets = test::SocketPathsOf(office);
    ASSERT_FALSE(sockets.isEmpty());
    ASSERT_EQ(kill(office, SIGKILL), 0);

    // The server notices while idle (it looks every few seconds).
    const QDeadlineTimer deadline(20000);
    const auto anyLeft = [&] {
        return std::any_of(sockets.begin(), sockets.end(),
                           [](const QString& s) { return QFileInfo::exists(s); });
    };
    while (anyLeft() && !deadline.hasExpired()) QThread::msleep(100);
    for (const QString& socket : sockets)
        EXPECT_FALSE(QFileInfo::exists(socket)) << socket.toStdString();
    // And it serves on with a new one.
    Dispatch next = openDocument();
    EXPECT_EQ(ServerPool::instance().processIds().value(0), server);
    next.call("Quit");
}

TEST_F(WordServerLeftoversTest, ASandboxedSofficesPipeStaysInItsFolderAndGoesWithIt) {
    // soffice's pipe sockets in the private folder's /tmp, and anything of ours in the shared one.
    const auto pipesIn = [](const QString& folder) {
        return QDir(folder).entryList({QStringLiteral("OSL_PIPE_%1_*").arg(getuid())},
                                      QDir::System | QDir::Files);
    };
    // Only this test's servers count: unsandboxed tests beside it keep their pipes there.
    QList<pid_t> servers;
    const auto noteServers = [&] { servers += ServerPool::instance().processIds(); };
    const auto sharedEntries = [&] {
        QStringList found;
        for (const pid_t pid : servers)
            for (const QFileInfo& entry :
                 QDir("/tmp").entryInfoList({QStringLiteral("OSL_PIPE_%1_quennivar-wordserver-%2-*")
                                                 .arg(getuid())
                                                 .arg(pid)},
                                            QDir::System))
                if (entry.ownerId() == getuid()) found << entry.filePath();
        return found;
    };
    const auto waitForNoPipes = [&](const QString& folder) {
        const QDeadlineTimer deadline(20000);
        while (!pipesIn(folder).isEmpty() && !deadline.hasExpired()) QThread::msleep(100);
        return pipesIn(folder);
    };

    Dispatch word = openDocument();
    word.call("Quit");
    noteServers();
    const pid_t server = ServerPool::instance().processIds().value(0);
    const pid_t office = test::OfficeOf(server);
    ASSERT_GT(office, 0);
    EXPECT_NE(test::ChildrenOf(server).value(0), office) << "soffice runs in its sandbox";
    ASSERT_EQ(privateFolders().size(), 1);
    const QString pipeFolder = privateFolders().front() + QStringLiteral("/tmp");
    EXPECT_GE(pipesIn(pipeFolder).size(), 1);
    EXPECT_EQ(sharedEntries(), QStringList{});

    // soffice ends on its own: the server notices while idle and removes its sockets.
    ASSERT_EQ(kill(office, SIGKILL), 0);
    EXPECT_EQ(waitForNoPipes(pipeFolder), QStringList{});

    // A killed server leaves its folder; the next server removes it.
    Dispatch next = openDocument();
    ASSERT_EQ(ServerPool::instance().processIds().value(0), server);
    const QString folder = privateFolders().value(0);
    EXPECT_GE(pipesIn(pipeFolder).size(), 1);
    const pid_t nextOffice = test::OfficeOf(server);
    ASSERT_EQ(kill(server, SIGKILL), 0);
    ASSERT_TRUE(test::WaitUntilEnded(server, 10000));
    ASSERT_TRUE(test::WaitUntilEnded(nextOffice, 10000)) << "soffice goes with its server";
    EXPECT_TRUE(QFileInfo(folder).isDir());
    ServerPool::instance().terminateAll();

    Dispatch last = openDocument();
    noteServers();
    EXPECT_FALSE(QFileInfo::exists(folder));
    last.call("Quit");
    ServerPool::instance().terminateAll();
    EXPECT_EQ(sharedEntries(), QStringList{});
    EXPECT_EQ(privateFolders(), QStringList{});
    EXPECT_EQ(temporaryEntries(), QStringList{});
}

}  // namespace
}  // namespace qn
