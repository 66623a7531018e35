// The window's run left to itself, on the real server, LibreOffice and pdf2djvu: with the
// setting "ErrorBoxes" at "summary", a mixed set of documents asks exactly one question of the
// user before "Done." (the list of failures), and the setting "ReportFile" gets the report.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/widgets/quennivar_program.h"
#include "convert/run_report.h"
#include "platform/printer_list.h"
#include "platform/server_pool.h"
#include "platform/settings_store.h"
#include "scripted_prompts.h"
#include "temp_registry.h"
#include "word_server_setup.h"

namespace qn {
namespace {

// Builds a path inside the corpus folder by pasting the name after QN_CORPUS_DIR, so that macro
// must expand to a string literal.
QString corpus(const QString& name) {
    return QStringLiteral(QN_CORPUS_DIR "/") + name;
}

TEST(WindowSummaryRun, AMixedSetAsksOneQuestionAndWritesTheReport) {
    // QApplication keeps references to argc and argv for its whole life, so they are static and
    // outlive it.
    static int argc = 1;
    static char name[] = "window_summary_run_test";
    static char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    test::TempRegistry registry;
    test::RegisterWordServer();
    AddPrinter("Velmarist PDF Writer", "CPW2:");
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    const QString report = dir.filePath("report.tsv");
    ASSERT_TRUE(QDir().mkpath(out));
    // Both settings are written before the program is built and its form loaded, so the run sees
    // "summary" and the report path.
    WriteSetting("ErrorBoxes", "summary");
    WriteSetting("ReportFile", report);

    test::ScriptedPrompts prompts;
    {
        QuennivarProgram program(QStringLiteral(QN_PROGRAM_DIR), &prompts);
        Form1& form = program.form();
        form.Form_Load();
        // Drops any boxes Form_Load raised, so the count below covers only the conversion run.
        prompts.boxes.clear();
        // The trailing slash matches the report's expected output path, built as out + "/" + base
        // name + ".djvu".
        form.Text1->setText(out + "/");
        const QStringList documents{corpus("pandoc__tables.docx"),
                                    corpus("msoffcrypto__ecma376standard_password.docx"),
                                    corpus("pandoc__writer.rtf")};
        // The order matters: the report lines and statuses are checked in this order, and
        // documents[1] is the one expected to fail.
        for (const QString& document : documents) form.list().Add(document);

        QStringList captions;
        QTimer watcher;
        // Records each new progress caption. For an empty list, captions.value(-1) gives an empty
        // string, so the first non-empty caption is always taken. The timer can fire only while
        // the click's handler processes events.
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (captions.value(captions.size() - 1) != form.progress().text())
                captions << form.progress().text();
        });
        watcher.start(5);
        QTest::mouseClick(form.PushButton3, Qt::LeftButton);
        watcher.stop();

        QStringList texts;
        for (const MessageBoxRequest& box : prompts.boxes) texts << box.text;
        // Exactly two boxes are expected: the failure summary, then "Done.". On any other count,
        // every box text is printed.
        ASSERT_EQ(prompts.boxes.size(), 2) << texts.join("\n---\n").toStdString();
        const MessageBoxRequest& summary = prompts.boxes[0];
        EXPECT_TRUE(summary.text.startsWith("1 of 3 documents could not be converted:\r\n" +
                                            documents[1] + ": "))
            << summary.text.toStdString();
        // One failed document gives exactly one line of details.
        EXPECT_EQ(summary.details.split("\r\n").size(), 1);
        EXPECT_TRUE(summary.details.contains("password")) << summary.details.toStdString();
        EXPECT_EQ(prompts.boxes[1].text, "Done.");
        // The third document's caption must already show one failure, so the count is updated
        // before the next document starts.
        EXPECT_TRUE(captions.contains("Processing: pandoc__writer.rtf (1 failed)"))
            << captions.join(" | ").toStdString();
        // Hidden files are listed too, so a left-over temporary file would break the match. The
        // failed document leaves no output.
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{"pandoc__tables.djvu", "pandoc__writer.djvu"}));
    }
    // Runs after the scope has destroyed the program, so the servers are ended before the report
    // is read.
    ServerPool::instance().terminateAll();

    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after the final newline.
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // One header line plus one line per document gives 4.
    ASSERT_EQ(lines.size(), 4) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], kReportHeader);
    const QStringList statuses{"converted", "failed", "converted"};
    for (int i = 0; i < 3; ++i) {
        const QStringList fields = lines[i + 1].split('\t');
        ASSERT_EQ(fields.size(), 7) << lines[i + 1].toStdString();
        EXPECT_EQ(fields[1], statuses[i]) << lines[i + 1].toStdString();
        if (statuses[i] == "converted") {
            // For example, field 0 ".../pandoc__tables.docx" expects "<out>/pandoc__tables.djvu"
            // in field 2.
            EXPECT_EQ(fields[2], out + "/" + QFileInfo(fields[0]).completeBaseName() + ".djvu");
            // toInt gives 0 for text that is not a number, so this also rejects a non-numeric
            // field.
            EXPECT_GT(fields[3].toInt(), 0);
        }
    }
    // lines[2] is the password-protected document. Its seventh field holds the failure token.
    EXPECT_EQ(lines[2].split('\t')[6], "password-protected");
}

}  // namespace
}  // namespace qn
