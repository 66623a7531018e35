// Every corpus document through the real word server, against what `soffice --convert-to pdf`
// gives (MANIFEST.tsv): the same page count for each document it converts, and a clear, quick
// Open failure for each it does not ("-"). Prints the table; bench/corpus_pagecounts.sh runs it.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <thread>

#include "convert/pdf_writer_record.h"
#include "convert/word1.h"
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
    QString pages;  // "-" when the plain pipeline produced nothing
};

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

QString pdfPages(const QString& pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(60000) || info.exitCode() != 0) return QStringLiteral("?");
    for (const QByteArray& line : info.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:")) return QString::fromUtf8(line.mid(6).trimmed());
    return QStringLiteral("?");
}

TEST(WordServerCorpusTest, PageCountsMatchThePlainConverter) {
    const QList<Entry> entries = manifest();
    ASSERT_GT(entries.size(), 30);
    test::TempRegistry registry;
    QTemporaryDir runtime;
    QTemporaryDir out;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    test::RegisterWordServer();
    AddPrinter(QStringLiteral("Velmarist PDF Writer"), QStringLiteral("CPW2:"));

    std::printf("%-72s %8s %8s %9s  %s\n", "file", "manifest", "ours", "seconds", "note");
    int mismatches = 0;
    for (const Entry& entry : entries) {
        QElapsedTimer timer;
        timer.start();
        const QString pdf =
            out.filePath(QFileInfo(entry.file).completeBaseName() + QStringLiteral(".pdf"));
        QString ours = QStringLiteral("-");
        QString note;
        try {
            Dispatch word = CreateObject(QStringLiteral("Word.Application"));
            word.put("DisplayAlerts", Variant(false));
            try {
                word.get("Documents")
                    .toObject()
                    .call("Open", {Variant(QStringLiteral(QN_CORPUS_DIR "/") + entry.file)});
                word.put("ActivePrinter", Variant("Velmarist PDF Writer on CPW2:"));
                RedirectPdfWriter(pdf);
                word.call("PrintOut", {}, PrintOutArguments());
                while (word.get("BackgroundPrintingStatus").toInt32() != 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                ours = pdfPages(pdf);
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
        const bool same = ours == entry.pages;
        if (!same) ++mismatches;
        if (entry.pages == QLatin1String("-")) {
            EXPECT_TRUE(note.startsWith(QStringLiteral("The document could not be opened: ")))
                << entry.file.toStdString() << ": " << note.toStdString();
        }
        EXPECT_TRUE(same) << entry.file.toStdString() << ": ours " << ours.toStdString()
                          << ", manifest " << entry.pages.toStdString() << " "
                          << note.toStdString();
        note.replace(QStringLiteral(" (" QN_CORPUS_DIR "/") + entry.file + QLatin1Char(')'),
                     QString());
        std::printf("%-72s %8s %8s %9.2f  %s%s\n", qPrintable(entry.file), qPrintable(entry.pages),
                    qPrintable(ours), timer.elapsed() / 1000.0, same ? "" : "MISMATCH ",
                    qPrintable(note.left(90)));
        std::fflush(stdout);
    }
    std::printf("%d of %d differ\n", mismatches, int(entries.size()));
    ServerPool::instance().terminateAll();
}

}  // namespace
}  // namespace qn
