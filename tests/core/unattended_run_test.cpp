// A run left to itself (the setting "ErrorBoxes" at "summary"): failures open no box, the
// caption counts them, one box at the end lists them; and the setting "ReportFile" gets the
// run's report. With a stand-in word processor and the real pdf2djvu.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "base/app_title.h"
#include "conversion_run_fixture.h"
#include "convert/run_report.h"
#include "convert/unattended_run.h"
#include "platform/settings_store.h"

using namespace qn;

using test::boxTexts;
using test::ConversionRunTest;

namespace {

// Reads the report as UTF-8 and splits it on '\n', dropping empty pieces, so a trailing newline
// adds no line. A report that cannot be opened reads as an empty list, which makes the size
// assertions fail rather than crash.
QStringList reportLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Every test here shares one scripted failure: the word processor's "Open" fails with code 5 and
// the message below for any document whose argument contains "bad". The report path sits under the
// fixture's root folder and contains a space.
class UnattendedRunTest : public ConversionRunTest {
  public:
    void SetUp() override {
        ConversionRunTest::SetUp();
        report = root.filePath("run report.tsv");
        word.failWhen(
            "Open", [](const QString& doc) { return doc.contains("bad"); }, 5,
            "The document could not be opened.");
    }
    QString report;
};

// Five documents, of which the second and fourth fail. The expected counts and captions below
// follow from that order.
TEST_F(UnattendedRunTest, FailuresOpenNoBoxTheCaptionCountsThemAndOneBoxListsThemAtTheEnd) {
    // The value is written capitalised on purpose: the setting is read without regard to case, as
    // ErrorBoxesSetting's own test shows.
    WriteSetting("ErrorBoxes", "Summary");
    WriteSetting("ReportFile", report);
    for (const char* name : {"a.doc", "bad one.doc", "c.doc", "bad two.docx", "e.doc"})
        host.files.Add(source(name));
    run();

    // Only two boxes are expected, the summary first and "Done." second. No box may appear for a
    // single failure. On mismatch every box's text is printed.
    ASSERT_EQ(host.answers.boxes.size(), 2) << boxTexts(host.answers).join("\n").toStdString();
    const MessageBoxRequest& summary = host.answers.boxes[0];
    // Failures are listed in run order as "path: reason", joined by CRLF. The box text is the
    // count heading plus this list; the details carry the same list without the heading.
    const QString listed = sources + "/bad one.doc: The document could not be opened.\r\n" +
                           sources + "/bad two.docx: The document could not be opened.";
    EXPECT_EQ(summary.text, "2 of 5 documents could not be converted:\r\n" + listed);
    EXPECT_EQ(summary.details, listed);
    EXPECT_EQ(summary.icon, Icon::Exclamation);
    EXPECT_EQ(summary.caption, AppTitle());
    EXPECT_EQ(host.answers.boxes[1].text, "Done.");

    // The failed count only appears from the document after a failure. With "bad one.doc" second,
    // the third caption gains "(1 failed)"; with "bad two.docx" fourth, the fifth shows "(2
    // failed)".
    QStringList captions = host.bar.texts.filter("Processing: ");
    captions.removeDuplicates();  // the converter's wait puts the caption back as it ends
    EXPECT_EQ(captions.join(" | ").toStdString(),
              "Processing: a.doc | Processing: bad one.doc | Processing: c.doc (1 failed) | "
              "Processing: bad two.docx (1 failed) | Processing: e.doc (2 failed)");
    EXPECT_EQ(host.converted_,
              (QStringList{sources + "/a.doc", sources + "/c.doc", sources + "/e.doc"}));

    // Six lines: the header plus one row per document, in run order (5 + 1).
    const QStringList lines = reportLines(report);
    ASSERT_EQ(lines.size(), 6) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], kReportHeader);
    // A row has seven tab-separated fields: source, status, output, page count, then further
    // fields up to the reason (index 5) and its category (index 6).
    const QStringList good = lines[1].split('\t');
    ASSERT_EQ(good.size(), 7);
    EXPECT_EQ(good[0], sources + "/a.doc");
    EXPECT_EQ(good[1], "converted");
    EXPECT_EQ(good[2], out + "/a.djvu");
    EXPECT_EQ(good[3], "1");
    // A failed row leaves the output field empty. It keeps the reason apart from the source path
    // and files this failure under "other".
    const QStringList bad = lines[2].split('\t');
    ASSERT_EQ(bad.size(), 7);
    EXPECT_EQ(bad[0], sources + "/bad one.doc");
    EXPECT_EQ(bad[1], "failed");
    EXPECT_EQ(bad[2], "");
    EXPECT_EQ(bad[5], "The document could not be opened.") << "the reason, without the name";
    EXPECT_EQ(bad[6], "other");
    // The fourth document's row, the second failure, compared through ReportField rather than the
    // raw path.
    EXPECT_TRUE(lines[4].startsWith(ReportField(sources + "/bad two.docx") + "\tfailed\t"));
}

// No ErrorBoxes value is written, so the default applies. The failure gets its own "Application
// Error" box, the caption never shows a failed count, and the report is still written, with rows
// in the order the files were added.
TEST_F(UnattendedRunTest, EachBoxStaysTheDefaultAndTheReportIsWrittenThenToo) {
    WriteSetting("ReportFile", report);
    host.files.Add(source("bad.doc"));
    host.files.Add(source("b.doc"));
    run();

    ASSERT_EQ(host.answers.boxes.size(), 2);
    EXPECT_EQ(host.answers.boxes[0].caption, "Application Error");
    EXPECT_EQ(host.answers.boxes[1].text, "Done.");
    EXPECT_EQ(host.bar.texts.filter(" failed)"), QStringList{});
    const QStringList lines = reportLines(report);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith(sources + "/bad.doc\tfailed\t"));
    EXPECT_TRUE(lines[2].startsWith(sources + "/b.doc\tconverted\t"));
}

// The report path already holds a file whose content is not a report. The run must refuse at once,
// leave that content as it was, and convert nothing.
TEST_F(UnattendedRunTest, AReportFileThatIsNotAReportStopsTheRunBeforeItStarts) {
    WriteSetting("ErrorBoxes", "summary");
    WriteSetting("ReportFile", report);
    QFile precious(report);
    ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
    precious.write("notes of the user's\n");
    precious.close();
    host.files.Add(source("a.doc"));
    run();

    // One box and no "Done.": the run never started.
    ASSERT_EQ(host.answers.boxes.size(), 1);
    EXPECT_TRUE(host.answers.boxes[0].text.startsWith("The run's report cannot be written: "))
        << host.answers.boxes[0].text.toStdString();
    EXPECT_EQ(reportLines(report), QStringList{"notes of the user's"});
    EXPECT_EQ(outFiles(), QStringList{});
}

// Three unusable report paths: a relative one, one whose folder does not exist, and one that is
// itself a source document. Each must give exactly one box with the reason ending in a full stop.
TEST_F(UnattendedRunTest, AReportThatCannotBeWrittenIsSaidBeforeTheRunStarts) {
    const QString source = this->source("a.doc");
    const struct {
        QString path;
        QString said;
    } cases[] = {
        {"report.tsv", "the report report.tsv is not an absolute path"},
        {root.filePath("gone/report.tsv"),
         "the report's folder " + root.filePath("gone") + " does not exist"},
        {source, "the report " + source + " is one of the documents given"},
    };
    host.files.Add(source);
    for (const auto& c : cases) {
        WriteSetting("ReportFile", c.path);
        // Boxes are cleared before each run so each case is counted on its own. The same source
        // stays queued across all three.
        host.answers.boxes.clear();
        run();
        ASSERT_EQ(host.answers.boxes.size(), 1) << c.path.toStdString();
        EXPECT_EQ(host.answers.boxes[0].text,
                  "The run's report cannot be written: " + c.said + ".");
    }
    // None of the three refused runs may leave any output.
    EXPECT_EQ(outFiles(), QStringList{});
}

// Twelve failures out of forty documents. The text shows the heading, the first ten failures, and
// one line for the remaining 12 - 10 = 2, making 12 lines. The details list all twelve.
TEST(FailureSummaryBox, ListsTheFirstFewInItsTextAndEveryFailureInItsScrollingDetails) {
    QList<DocumentResult> failures;
    for (int i = 1; i <= 12; ++i) {
        DocumentResult failure;
        failure.source = QString("/d/%1.doc").arg(i);
        failure.reason = i == 12 ? "two\nlines" : "damaged";
        failures.append(failure);
    }
    const MessageBoxRequest box = FailureSummaryBox(failures, 40);
    const QStringList text = box.text.split("\r\n");
    ASSERT_EQ(text.size(), 12);
    EXPECT_EQ(text[0], "12 of 40 documents could not be converted:");
    EXPECT_EQ(text[10], "/d/10.doc: damaged");
    EXPECT_EQ(text[11], "... and 2 more (Show Details...)");
    const QStringList details = box.details.split("\r\n");
    ASSERT_EQ(details.size(), 12);
    // A reason's newline becomes a space, so each failure stays on one details line.
    EXPECT_EQ(details[11], "/d/12.doc: two lines");
}

// The temporary registry scopes these writes to this test. With no value the setting is Each; only
// "summary", trimmed and compared case-insensitively, gives Summary. Anything else, even empty or
// "summaries", falls back to Each.
TEST(ErrorBoxesSetting, SummaryInAnyCaseElseEach) {
    test::TempRegistry registry;
    EXPECT_EQ(ErrorBoxesSetting(), ErrorBoxes::Each);
    const struct {
        const char* value;
        ErrorBoxes expected;
    } cases[] = {{"summary", ErrorBoxes::Summary},
                 {" SUMMARY ", ErrorBoxes::Summary},
                 {"each", ErrorBoxes::Each},
                 {"", ErrorBoxes::Each},
                 {"summaries", ErrorBoxes::Each}};
    for (const auto& c : cases) {
        WriteSetting("ErrorBoxes", c.value);
        EXPECT_EQ(ErrorBoxesSetting(), c.expected) << c.value;
    }
}

}  // namespace
