// What a command-line run prints (per document, on a terminal, quiet, verbose), its status
// line and summary, and the --report file.

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "cli_printer.h"
#include "cli_report.h"
#include "cli_status_line.h"

namespace qn::cli {
namespace {

DocumentResult Result(DocumentStatus status, const QString& source, const QString& reason = {},
                      int index = 0) {
    DocumentResult r;
    r.index = index;
    r.source = source;
    r.djvu = "/out/" + QFileInfo(source).completeBaseName() + ".djvu";
    r.status = status;
    r.pages = status == DocumentStatus::Failed ? 0 : 3;
    r.seconds = 2.24;
    r.reason = reason;
    return r;
}

// A stream whose text the test reads back.
class Captured {
  public:
    Captured() : file_(open_memstream(&buffer_, &size_)) {}
    ~Captured() {
        std::fclose(file_);
        std::free(buffer_);
    }
    FILE* file() { return file_; }
    QString text() {
        std::fflush(file_);
        return QString::fromUtf8(buffer_, qsizetype(size_));
    }

  private:
    char* buffer_ = nullptr;
    size_t size_ = 0;
    FILE* file_;
};

struct Printed {
    QString out;
    QString err;
};

Printed Print(PrinterSettings settings, const QList<DocumentResult>& results) {
    Captured out, err;
    RunTally tally;
    RunPrinter printer(
        settings, tally, int(results.size()) + 1, [] { return qint64(60000); }, out.file(),
        err.file());
    for (const DocumentResult& r : results) {
        tally.add(r);
        printer.documentDone(r);
    }
    return {out.text(), err.text()};
}

DocumentResult WithOutput(DocumentResult r, const QByteArray& output) {
    r.converterOutput = output;
    return r;
}

const QList<DocumentResult> kMixed = {
    Result(DocumentStatus::Converted, "/in/a.doc"),
    Result(DocumentStatus::Skipped, "/in/b.doc"),
    Result(DocumentStatus::Failed, "/in/c.doc", "password-protected"),
    Result(DocumentStatus::Skipped, QString("/in/d") + QChar(0xDCFF) + ".doc",
           "the name is not valid UTF-8", -1),
    Result(DocumentStatus::Converted, "/in/e.docx", "e.djvu is the result of /in/e.doc"),
};

TEST(CliPrinter, OffATerminalEachDocumentHasOneLineAndFailuresGoToStderr) {
    const Printed p = Print({}, kMixed);
    EXPECT_EQ(p.out,
              "converted /in/a.doc -> /out/a.djvu\n"
              "skipped /in/b.doc\n"
              "skipped /in/d\\xff.doc: the name is not valid UTF-8\n"
              "converted /in/e.docx -> /out/e.djvu (e.djvu is the result of /in/e.doc)\n");
    EXPECT_EQ(p.err, "FAILED /in/c.doc: password-protected\n");
}

TEST(CliPrinter, QuietPrintsOnlyFailures) {
    for (const bool terminal : {false, true}) {
        const Printed p = Print({terminal, true, false}, kMixed);
        EXPECT_EQ(p.out, "") << "terminal: " << terminal;
        EXPECT_EQ(p.err, "FAILED /in/c.doc: password-protected\n");
    }
}

TEST(CliPrinter, OnATerminalOneStatusLineIsRedrawnAndAFailureLineIsPrintedAboveIt) {
    const Printed p = Print({true, false, false}, kMixed.mid(0, 3));
    EXPECT_FALSE(p.out.contains("converted ")) << "the status line stands for them";
    EXPECT_FALSE(p.out.contains('\n')) << "the line stays where it is";
    EXPECT_TRUE(p.out.endsWith("3/4 done, 1 failed, 3.0 documents/min, less than a minute left"))
        << p.out.toStdString();
    // The line is cleared before stderr prints on the same terminal.
    EXPECT_TRUE(
        p.out.contains("2/4 done, 0 failed, 2.0 documents/min, 1 min left"
                       "\r\x1b[K"))
        << p.out.toStdString();
    EXPECT_EQ(p.err, "FAILED /in/c.doc: password-protected\n");
}

TEST(CliPrinter, ConverterOutputIsShownForAFailureOrWithVerbose) {
    const QList<DocumentResult> results = {
        WithOutput(Result(DocumentStatus::Converted, "/in/a.doc"), "page 1\npage 2\n"),
        WithOutput(Result(DocumentStatus::Failed, "/in/c.doc", "pdf2djvu failed: exit code 1"),
                   "Bad PDF\r\nSyntax error\n"),
    };
    const Printed plain = Print({}, results);
    EXPECT_EQ(plain.out, "converted /in/a.doc -> /out/a.djvu\n");
    EXPECT_EQ(plain.err,
              "FAILED /in/c.doc: pdf2djvu failed: exit code 1\n"
              "    Bad PDF\n"
              "    Syntax error\n");

    const Printed verbose = Print({true, false, true}, results);
    EXPECT_TRUE(
        verbose.out.contains("converted /in/a.doc -> /out/a.djvu\n"
                             "    3 pages, 2.2 s\n"
                             "    page 1\n"
                             "    page 2\n"))
        << verbose.out.toStdString();
    EXPECT_TRUE(verbose.err.contains("    Syntax error\n"));
}

TEST(CliPrinter, AReasonWithLineBreaksStaysOnTheDocumentsLine) {
    const Printed p =
        Print({}, {Result(DocumentStatus::Failed, "/in/c.doc", "pdf2djvu failed:\nline\ttwo")});
    EXPECT_EQ(p.err, "FAILED /in/c.doc: pdf2djvu failed: line two\n");
}

TEST(CliSummary, CountsEveryFailureWithItsReasonAndEveryInvalidName) {
    RunTally tally;
    for (const DocumentResult& r : kMixed) tally.add(r);
    tally.add(Result(DocumentStatus::Failed, "/in/gone.doc", "does not exist", -1));
    EXPECT_EQ(SummaryText(tally, 12.34),
              "2 converted, 2 failed, 2 skipped, 12.3 s\n"
              "failed:\n"
              "  /in/gone.doc: does not exist\n"
              "  /in/c.doc: password-protected\n"
              "skipped, the name is not valid UTF-8:\n"
              "  /in/d\\xff.doc\n");
    EXPECT_EQ(tally.exitStatus(), 1);
    EXPECT_TRUE(SummaryText(tally, 1, "stopped by SIGINT: 3 document(s) not converted")
                    .endsWith("\nstopped by SIGINT: 3 document(s) not converted\n"));
}

TEST(CliSummary, SkippedDocumentsDoNotFailTheRun) {
    RunTally tally;
    tally.add(Result(DocumentStatus::Converted, "/in/a.doc"));
    tally.add(Result(DocumentStatus::Skipped, "/in/b.doc"));
    EXPECT_EQ(tally.exitStatus(), 0);
    EXPECT_EQ(SummaryText(tally, 0), "1 converted, 0 failed, 1 skipped, 0.0 s\n");
}

TEST(CliStatusLine, RateAndTimeLeftComeFromTheDocumentsTheEngineDid) {
    const struct {
        RunProgress progress;
        const char* text;
    } cases[] = {
        {{0, 10, 0, 0, 0}, "0/10 done, 0 failed, -- documents/min, -- left"},
        {{3, 10, 0, 0, 5000}, "3/10 done, 0 failed, -- documents/min, -- left"},
        {{2, 10, 1, 2, 60000}, "2/10 done, 1 failed, 2.0 documents/min, 4 min left"},
        {{5, 10, 0, 3, 60000}, "5/10 done, 0 failed, 3.0 documents/min, 2 min left"},
        {{1, 200, 0, 1, 60000}, "1/200 done, 0 failed, 1.0 documents/min, 3 h 19 min left"},
        {{10, 10, 0, 10, 1000},
         "10/10 done, 0 failed, 600.0 documents/min, less than a "
         "minute left"},
    };
    for (const auto& c : cases) EXPECT_EQ(StatusLineText(c.progress), c.text);
    EXPECT_EQ(DurationText(59), "less than a minute");
    EXPECT_EQ(DurationText(89), "1 min");
    EXPECT_EQ(DurationText(90), "2 min");
    EXPECT_EQ(DurationText(3600), "1 h 00 min");
    EXPECT_EQ(DurationText(7500), "2 h 05 min");
}

TEST(CliReport, OneLineOfSixTabSeparatedFieldsPerDocument) {
    const struct {
        DocumentResult result;
        const char* line;
    } cases[] = {
        {Result(DocumentStatus::Converted, "/in/a.doc"),
         "/in/a.doc\tconverted\t/out/a.djvu\t3\t2.2\t\n"},
        {Result(DocumentStatus::Skipped, "/in/b.doc"),
         "/in/b.doc\tskipped\t/out/b.djvu\t3\t2.2\t\n"},
        {Result(DocumentStatus::Failed, "/in/c.doc", "password-protected"),
         "/in/c.doc\tfailed\t/out/c.djvu\t0\t2.2\tpassword-protected\n"},
        {Result(DocumentStatus::Failed, "/in/t\tab\nnl.doc", "pdf2djvu failed:\r\nBad\tPDF"),
         "/in/t ab nl.doc\tfailed\t/out/t ab nl.djvu\t0\t2.2\tpdf2djvu failed:  Bad PDF\n"},
        {Result(DocumentStatus::Skipped, QString("/in/x") + QChar(0xDCE9),
                "the name is not "
                "valid UTF-8"),
         "/in/x\\xe9\tskipped\t/out/x\\xe9.djvu\t3\t2.2\tthe name is not valid UTF-8\n"},
    };
    for (const auto& c : cases) {
        const QString line = ReportLine(c.result);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(line.count('\t'), 5);
        EXPECT_EQ(line.count('\n'), 1);
    }
}

TEST(CliReport, TheFileIsReplacedWholeAndNothingIsLeftBeside) {
    QTemporaryDir dir;
    const QString path = dir.filePath("report.tsv");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(10000, 'x'));
    old.close();

    QString error;
    ASSERT_TRUE(WriteReport(path, kMixed.mid(0, 2), &error)) << error.toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()), ReportLine(kMixed[0]) + ReportLine(kMixed[1]));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.tsv"});
}

TEST(CliReport, AReportThatCannotBeWrittenSaysWhy) {
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(WriteReport(dir.filePath("missing/report.tsv"), kMixed, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

}  // namespace
}  // namespace qn::cli
