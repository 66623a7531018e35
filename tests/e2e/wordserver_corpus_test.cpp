// Every corpus document through the real word server, against plain `soffice --headless
// --convert-to pdf` on the same machine (the layout depends on the fonts installed): the same
// page count for each document, and a clear, quick Open failure for each that MANIFEST.tsv
// marks "-". MANIFEST's own figures, for one font set, are printed beside them. Prints the
// table; bench/corpus_pagecounts.sh runs it.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <thread>

#include "convert/pdf_writer_record.h"
#include "convert/word1.h"
#include "plain_soffice_pages.h"
#include "platform/automation_client.h"
#include "platform/printer_list.h"
#include "platform/runtime_error.h"
#include "platform/server_pool.h"
#include "temp_registry.h"
#include "word_server_setup.h"

namespace qn {
namespace {

struct Entry {
    QString file;
    QString pages;  // with the manifest's font set; "-" when the plain pipeline produced nothing
};

// Returns an empty list when MANIFEST.tsv cannot be opened, which the size assertion then catches.
// The header is skipped. Each row needs at least six tab-separated fields: column 0 is the file
// and column 5 the page count. trimmed() removes the line end.
QList<Entry> manifest() {
    QList<Entry> entries;
    QFile tsv(QStringLiteral(QN_CORPUS_DIR "/MANIFEST.tsv"));
    if (!tsv.open(QIODevice::ReadOnly)) return entries;
    tsv.readLine();  // header
    while (!tsv.atEnd()) {
        const QList<QByteArray> fields = tsv.readLine().trimmed().split('\t');
        if (fields.size() >= 6) entries.append({QString::fromUtf8(fields[0]), fields[5]});
    }
    return entries;
}

TEST(WordServerCorpusTest, PageCountsMatchThePlainConverter) {
    const QList<Entry> entries = manifest();
    // Fewer than 31 rows means the manifest is missing or was misread.
    ASSERT_GT(entries.size(), 30);
    QStringList documents;
    // documents runs parallel to entries, so index i refers to the same file in both.
    for (const Entry& entry : entries) documents << QStringLiteral(QN_CORPUS_DIR "/") + entry.file;
    // Reads the plain converter's counts from the cache file when it is present; otherwise it
    // times a fresh run, reported below.
    const test::PlainPages plain =
        test::PlainSofficePages(documents, QStringLiteral(QN_PLAIN_PAGES_CACHE));
    ASSERT_TRUE(plain.failure.isEmpty()) << plain.failure.toStdString();
    if (plain.fromCache)
        std::printf("plain soffice: page counts cached for this font set in %s\n",
                    QN_PLAIN_PAGES_CACHE);
    else
        std::printf("plain soffice: %.2f seconds for all documents\n", plain.seconds);

    test::TempRegistry registry;
    QTemporaryDir runtime;
    QTemporaryDir out;
    // Gives this run its own running-object table.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    test::RegisterWordServer();
    AddPrinter(QStringLiteral("Velmarist PDF Writer"), QStringLiteral("CPW2:"));

    // The column widths match the row format below.
    std::printf("%-72s %8s %8s %8s %9s  %s\n", "file", "manifest", "soffice", "ours", "seconds",
                "note");
    int mismatches = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& entry = entries[i];
        const QString& document = documents[i];
        // value() gives an empty string for a document the plain run did not list, which can then
        // never equal ours.
        const QString expected = plain.pages.value(document);
        QElapsedTimer timer;
        timer.start();
        const QString pdf =
            out.filePath(QFileInfo(entry.file).completeBaseName() + QStringLiteral(".pdf"));
        // ours stays "-" whenever Open or PrintOut throws, the same form the manifest uses for a
        // document that produced nothing.
        QString ours = QStringLiteral("-");
        QString note;
        // The inner try keeps Quit running after an Open or print failure, and Quit's own errors
        // are ignored. The outer try catches a failure to create or set up the instance.
        try {
            Dispatch word = CreateObject(QStringLiteral("Word.Application"));
            word.put("DisplayAlerts", Variant(false));
            try {
                word.get("Documents").toObject().call("Open", {Variant(document)});
                word.put("ActivePrinter", Variant("Velmarist PDF Writer on CPW2:"));
                RedirectPdfWriter(pdf);
                word.call("PrintOut", {}, PrintOutArguments());
                // Polls every 20 ms with no deadline.
                while (word.get("BackgroundPrintingStatus").toInt32() != 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ours = test::PdfPageCount(pdf);
            } catch (const RuntimeError& e) {
                note = e.description();
            }
            try {
                word.call("Quit", {}, {{"Savechanges", Variant(qint32(0))}});
            } catch (const RuntimeError&) {
            }
        } catch (const RuntimeError& e) {
            note = e.description();
        }
        const bool same = ours == expected;
        if (!same) ++mismatches;
        // A document the manifest marks "-" must fail at Open, with the Open prefix.
        if (entry.pages == QLatin1String("-")) {
            EXPECT_TRUE(note.startsWith(QStringLiteral("The document could not be opened: ")))
                << entry.file.toStdString() << ": " << note.toStdString();
        }
        EXPECT_TRUE(same) << entry.file.toStdString() << ": ours " << ours.toStdString()
                          << ", plain soffice " << expected.toStdString() << " (manifest "
                          << entry.pages.toStdString() << ") " << note.toStdString();
        note.replace(QStringLiteral(" (") + document + QLatin1Char(')'), QString());
        std::printf("%-72s %8s %8s %8s %9.2f  %s%s\n", qPrintable(entry.file),
                    qPrintable(entry.pages), qPrintable(expected), qPrintable(ours),
                    timer.elapsed() / 1000.0, same ? "" : "MISMATCH ", qPrintable(note.left(90)));
        // Flushed after each row, so the table grows visibly during a long run.
        std::fflush(stdout);
    }
    std::printf("%d of %d differ\n", mismatches, int(entries.size()));
    // Ends every pooled server once all documents are done.
    ServerPool::instance().terminateAll();
}

}  // namespace
}  // namespace qn
