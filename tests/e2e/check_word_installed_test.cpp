// The start-up check on the real server and LibreOffice: it passes only when LibreOffice starts
// and answers, and the LibreOffice it started is the one the first document gets (same server
// process, same soffice). Prints what the check and the first document cost.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "base/app_title.h"
#include "convert/pdf_writer_record.h"
#include "convert/word1.h"
#include "platform/printer_list.h"
#include "platform/registry.h"
#include "platform/server_pool.h"
#include "process_probe.h"
#include "scripted_prompts.h"
#include "temp_registry.h"
#include "word_server_setup.h"

namespace qn {
namespace {

// Registers a server whose LibreOffice is `soffice`: our server, started through a script that
// points it elsewhere.
void RegisterServerWithSoffice(const QString& folder, const QString& soffice) {
    const QString script = folder + QStringLiteral("/wordserver.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nQN_SOFFICE='" + QFile::encodeName(soffice) + "' exec '" +
               QN_PROGRAM_DIR "/quennivar-wordserver' \"$@\"\n");
    file.close();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    Registry().setValue(QStringLiteral("Software\\Classes\\Word.Application\\LocalServer"),
                        QString(), REG_SZ, QFile::encodeName(script));
}

TEST(CheckWordInstalledOnLibreOffice, ALibreOfficeThatCannotStartShowsTheMessage) {
    // Missing, and present but ending at once.
    for (const char* soffice : {"/nonexistent/soffice.bin", "/bin/false"}) {
        SCOPED_TRACE(soffice);
        test::TempRegistry registry;
        RegisterServerWithSoffice(registry.folder(), QString::fromLatin1(soffice));
        test::ScriptedPrompts prompts;
        EXPECT_FALSE(CheckWordInstalled(prompts));
        ASSERT_EQ(prompts.boxes.size(), 1);
        EXPECT_EQ(prompts.boxes[0].text, WordMissingText());
        EXPECT_EQ(prompts.boxes[0].caption, AppTitle());
        EXPECT_EQ(prompts.boxes[0].buttons, Buttons::Ok);
        ServerPool::instance().terminateAll();
    }
}

TEST(CheckWordInstalledOnLibreOffice, TheFirstDocumentGetsTheLibreOfficeTheCheckStarted) {
    test::TempRegistry registry;
    QTemporaryDir out;
    test::RegisterWordServer();
    AddPrinter(QStringLiteral("Velmarist PDF Writer"), QStringLiteral("CPW2:"));
    ServerPool& pool = ServerPool::instance();
    pool.terminateAll();

    QElapsedTimer clock;
    clock.start();
    test::ScriptedPrompts prompts;
    EXPECT_TRUE(CheckWordInstalled(prompts));
    const qint64 checkMs = clock.elapsed();
    EXPECT_TRUE(prompts.boxes.isEmpty());
    const QList<pid_t> servers = pool.processIds();
    ASSERT_EQ(servers.size(), 1) << "the check's server stays, idle";
    const QList<pid_t> office = test::ChildrenOf(servers.front());
    EXPECT_EQ(office.size(), 1) << "its LibreOffice runs";

    clock.restart();
    const QString pdf = out.filePath(QStringLiteral("first.pdf"));
    Dispatch word = OpenDocument(QStringLiteral(QN_CORPUS_DIR "/pandoc__notes.docx"));
    word.put("ActivePrinter", Variant(QStringLiteral("Velmarist PDF Writer on CPW2:")));
    WritePdfWriterRecord(pdf, "1");
    word.call("PrintOut", {}, PrintOutArguments(false));
    const qint64 firstMs = clock.elapsed();
    EXPECT_TRUE(QFile::exists(pdf));
    // What the check asked: LibreOffice's version, as soffice states it ("7.4").
    EXPECT_TRUE(word.get("Version").toString().contains(u'.'))
        << word.get("Version").toString().toStdString();
    EXPECT_EQ(pool.processIds(), servers) << "the same server process";
    EXPECT_EQ(test::ChildrenOf(servers.front()), office) << "the same soffice";
    word.call("Quit");
    std::printf("check: %lld ms; first document opened and printed to PDF: %lld ms\n",
                static_cast<long long>(checkMs), static_cast<long long>(firstMs));
    pool.terminateAll();
}

}  // namespace
}  // namespace qn
