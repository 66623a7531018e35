// The LibreOffice behind the server: recycled, stopped when idle, and replaced when it stops
// answering. A LibreOffice that stops answering: the server's watchdog ends the call with a clear
// error within its bound, and the next document gets a fresh LibreOffice. The bound is shortened
// through the server's environment; soffice is frozen with SIGSTOP.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "convert/pdf_writer_record.h"
#include "convert/word1.h"
#include "platform/automation_client.h"
#include "platform/printer_list.h"
#include "platform/runtime_error.h"
#include "platform/server_pool.h"
#include "process_probe.h"
#include "temp_registry.h"
#include "word_server_setup.h"

namespace qn {
namespace {

TEST(WordServerWatchdogTest, AHungLibreOfficeIsStoppedAndReplaced) {
    test::TempRegistry registry;
    QTemporaryDir runtime;
    QTemporaryDir out;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("QN_WORDSERVER_CALL_TIMEOUT_MS", "4000");
    test::RegisterWordServer();
    AddPrinter(QStringLiteral("Velmarist PDF Writer"), QStringLiteral("CPW2:"));
    const QString pdf = out.filePath(QStringLiteral("out.pdf"));
    RedirectPdfWriter(pdf);
    const QString document = QStringLiteral(QN_CORPUS_DIR "/pandoc__notes.docx");

    {
        Dispatch word = CreateObject(QStringLiteral("Word.Application"));
        word.get("Documents").toObject().call("Open", {Variant(document)});
        word.put("ActivePrinter", Variant("Velmarist PDF Writer on CPW2:"));
        const QList<pid_t> servers = ServerPool::instance().processIds();
        ASSERT_EQ(servers.size(), 1);
        ASSERT_EQ(test::ChildrenOf(servers.front()).size(), 1);
        const pid_t office = test::OfficeOf(servers.front());
        ASSERT_GT(office, 0);
        ASSERT_EQ(kill(office, SIGSTOP), 0);

        QString error;
        try {
            word.call("PrintOut", {}, PrintOutArguments(false));
        } catch (const RuntimeError& e) {
            error = e.description();
        }
        EXPECT_TRUE(error.contains(QStringLiteral("did not answer within 4 seconds")))
            << error.toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // The frozen soffice is gone, not left behind (in a sandbox, it is reaped there).
        EXPECT_TRUE(test::WaitUntilEnded(office, 5000));
    }

    Dispatch next = CreateObject(QStringLiteral("Word.Application"));
    next.get("Documents").toObject().call("Open", {Variant(document)});
    next.put("ActivePrinter", Variant("Velmarist PDF Writer on CPW2:"));
    next.call("PrintOut", {}, PrintOutArguments(false));
    EXPECT_TRUE(QFile::exists(pdf));
    next.call("Quit");
    ServerPool::instance().terminateAll();
    qunsetenv("QN_WORDSERVER_CALL_TIMEOUT_MS");
}

// Waits (bounded) until `pid` has no child, or has one other than `old`; returns it (0: none).
pid_t waitForOfficeChange(pid_t server, pid_t old, bool wantNone) {
    for (int i = 0; i < 300; ++i) {
        const QList<pid_t> office = test::ChildrenOf(server);
        if (wantNone && office.isEmpty()) return 0;
        if (!wantNone && !office.isEmpty() && office.front() != old) return office.front();
        usleep(100 * 1000);
    }
    return old;
}

TEST(WordServerLifecycleTest, LibreOfficeIsRecycledAfterSomeDocumentsAndStoppedWhenIdle) {
    test::TempRegistry registry;
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qputenv("QN_WORDSERVER_RECYCLE_AFTER", "2");
    qputenv("QN_WORDSERVER_IDLE_STOP_MS", "1000");
    test::RegisterWordServer();
    const QString document = QStringLiteral(QN_CORPUS_DIR "/pandoc__tables.docx");
    const auto openAndQuit = [&] {
        Dispatch word = CreateObject(QStringLiteral("Word.Application"));
        word.get("Documents").toObject().call("Open", {Variant(document)});
        const QList<pid_t> servers = ServerPool::instance().processIds();
        const pid_t office = servers.size() == 1 ? test::ChildrenOf(servers.front()).value(0) : 0;
        word.call("Quit");
        return std::make_pair(servers.value(0), office);
    };

    const auto [server, first] = openAndQuit();
    ASSERT_GT(first, 0);
    EXPECT_EQ(openAndQuit(), std::make_pair(server, first));  // same server, same soffice
    const auto third = openAndQuit();                         // the third gets a fresh one
    EXPECT_EQ(third.first, server);
    EXPECT_NE(third.second, first);
    EXPECT_GT(third.second, 0);

    // Idle, soffice is stopped; the server stays and starts it again on demand.
    EXPECT_EQ(waitForOfficeChange(server, third.second, true), 0);
    const auto fourth = openAndQuit();
    EXPECT_EQ(fourth.first, server);
    EXPECT_GT(fourth.second, 0);

    ServerPool::instance().terminateAll();
    qunsetenv("QN_WORDSERVER_RECYCLE_AFTER");
    qunsetenv("QN_WORDSERVER_IDLE_STOP_MS");
}

}  // namespace
}  // namespace qn
