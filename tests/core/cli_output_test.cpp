// What a command-line run prints (per document, on a terminal, quiet, verbose), its status
// line and summary, and the --report file.

#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "cli_printer.h"
#include "cli_status_line.h"
#include "convert/run_report.h"
#include "fs/name_bytes.h"

namespace qn::cli {
namespace {

// Builds a result whose djvu path is /out/ plus the source's complete base name, so "/in/e.docx"
// gives "/out/e.djvu"; a failed result gets 0 pages and any other gets 3, and every result takes
// 2.24 seconds, which prints as "2.2".
DocumentResult Result(DocumentStatus status, const QString& source, const QString& reason = {},
                      int index = 0, FailureKind kind = FailureKind::None) {
    DocumentResult r;
    r.index = index;
    r.source = source;
    r.djvu = "/out/" + QFileInfo(source).completeBaseName() + ".djvu";
    r.status = status;
    r.pages = status == DocumentStatus::Failed ? 0 : 3;
    r.seconds = 2.24;
    r.reason = reason;
    r.kind = kind;
    return r;
}

// A stream whose text the test reads back.
class Captured {
  public:
    // open_memstream allocates buffer_ itself and updates buffer_ and size_ as the stream is
    // flushed or closed.
    Captured() : file_(open_memstream(&buffer_, &size_)) {}
    // The stream is closed before the buffer is freed, because until fclose the buffer still
    // belongs to the stream.
    ~Captured() {
        std::fclose(file_);
        std::free(buffer_);
    }
    FILE* file() { return file_; }
    QString text() {
        // buffer_ and size_ only hold what has been written after a flush, so the text is read
        // only after one.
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

// Runs a printer over the results as a run would, then returns what it wrote to its two streams.
Printed Print(PrinterSettings settings, const QList<DocumentResult>& results) {
    Captured out, err;
    RunTally tally;
    // The total is one more than the results given, so the run never reaches its end (three
    // results show "3/4"), and the clock always reports 60000 ms, so every pace is counted over
    // one minute.
    RunPrinter printer(
        settings, tally, int(results.size()) + 1, [] { return qint64(60000); }, out.file(),
        err.file());
    for (const DocumentResult& r : results) {
        // The tally is updated before documentDone, so the line drawn for a document already
        // counts that document.
        tally.add(r);
        printer.documentDone(r);
    }
    return {out.text(), err.text()};
}

DocumentResult WithOutput(DocumentResult r, const QByteArray& output) {
    r.converterOutput = output;
    return r;
}

// Covers each status once: a failure with a reason, a skip whose name holds a code unit that is
// printed as \xff, and a conversion that carries a note.
const QList<DocumentResult> kMixed = {
    Result(DocumentStatus::Converted, "/in/a.doc"),
    Result(DocumentStatus::Skipped, "/in/b.doc"),
    Result(DocumentStatus::Failed, "/in/c.doc", "password-protected"),
    Result(DocumentStatus::Skipped, QString("/in/d") + QChar(0xDCFF) + ".doc",
           "the name is not valid UTF-8", -1),
    Result(DocumentStatus::Converted, "/in/e.docx", "e.djvu is the result of /in/e.doc"),
};

TEST(CliPrinter, OffATerminalEachDocumentHasOneLineAndFailuresGoToStderr) {
    // Default settings are off a terminal, neither quiet nor verbose; the failure goes to stderr
    // and every other document gets its own line on stdout.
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
        // The settings read as terminal, quiet, verbose, as in the other tests; quiet empties
        // stdout both on and off a terminal.
        const Printed p = Print({terminal, true, false}, kMixed);
        EXPECT_EQ(p.out, "") << "terminal: " << terminal;
        EXPECT_EQ(p.err, "FAILED /in/c.doc: password-protected\n");
    }
}

TEST(CliPrinter, OnATerminalOneStatusLineIsRedrawnAndAFailureLineIsPrintedAboveIt) {
    // Trace with a total of 4 and one minute: after b, 2/4 are done, the engine did 1 (1.0 a
    // minute), and 2 are left, so "2 min"; after c, the engine did a and c (2.0 a minute), and 1
    // is left, 30 s, so "less than a minute".
    const Printed p = Print({true, false, false}, kMixed.mid(0, 3));
    EXPECT_FALSE(p.out.contains("converted ")) << "the status line stands for them";
    EXPECT_FALSE(p.out.contains('\n')) << "the line stays where it is";
    // The skipped document does not count in the pace: two done by the engine in a minute.
    EXPECT_TRUE(p.out.endsWith("3/4 done, 1 failed, 2.0 documents/min, less than a minute left"))
        << p.out.toStdString();
    // The line is cleared before stderr prints on the same terminal.
    EXPECT_TRUE(
        p.out.contains("2/4 done, 0 failed, 1.0 documents/min, 2 min left"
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
    // Without verbose, only the failure shows the converter's output, indented four spaces and
    // with its "\r\n" ending trimmed like "\n".
    const Printed plain = Print({}, results);
    EXPECT_EQ(plain.out, "converted /in/a.doc -> /out/a.djvu\n");
    EXPECT_EQ(plain.err,
              "FAILED /in/c.doc: pdf2djvu failed: exit code 1\n"
              "    Bad PDF\n"
              "    Syntax error\n");

    // On a terminal with verbose, a converted document still gets its line, then its pages and
    // time, then its converter output.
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
    // Each line break and tab in the reason becomes one space, so the failure keeps to a single
    // line.
    EXPECT_EQ(p.err, "FAILED /in/c.doc: pdf2djvu failed: line two\n");
}

// A name holding a line break would split its line in two: names are escaped as the report
// escapes them, so every line is one document and parses back to the real name.
TEST(CliPrinter, ANameWithALineBreakTabOrBackslashStaysOnItsLine) {
    const QString name = "/in/two\nlines\r\ttab\\back.doc";
    // Line break, carriage return and tab become \n, \r and \t, and a backslash is doubled, so an
    // escape in the shown text cannot be read as part of the name.
    const QString shown = "/in/two\\nlines\\r\\ttab\\\\back.doc";
    EXPECT_EQ(EscapedName(name), shown);
    EXPECT_EQ(EscapedName(name), ReportField(name)) << "the report's escapes, not a copy";
    DocumentResult converted = Result(DocumentStatus::Converted, name);
    converted.djvu = "/out/two\nlines.djvu";
    const Printed p =
        Print({}, {converted, Result(DocumentStatus::Failed, name, "password-protected")});
    EXPECT_EQ(p.out, "converted " + shown + " -> /out/two\\nlines.djvu\n");
    EXPECT_EQ(p.err, "FAILED " + shown + ": password-protected\n");
    RunTally tally;
    tally.add(Result(DocumentStatus::Failed, name, "password-protected"));
    // The summary's failed list uses the same escaped name.
    EXPECT_EQ(SummaryText(tally, 0), "0 converted, 1 failed, 0 skipped, 0.0 s\nfailed:\n  " +
                                         shown + ": password-protected\n");
}

TEST(CliSummary, CountsEveryFailureWithItsReasonAndEveryInvalidName) {
    RunTally tally;
    for (const DocumentResult& r : kMixed) tally.add(r);
    // Added last with index -1, yet the expected summary lists it before c.doc.
    tally.add(Result(DocumentStatus::Failed, "/in/gone.doc", "does not exist", -1));
    // 12.34 seconds prints as "12.3 s"; the skip with a reason is listed under its reason, while
    // the plain skip of b.doc is only counted.
    EXPECT_EQ(SummaryText(tally, 12.34),
              "2 converted, 2 failed, 2 skipped, 12.3 s\n"
              "failed:\n"
              "  /in/gone.doc: does not exist\n"
              "  /in/c.doc: password-protected\n"
              "skipped, the name is not valid UTF-8:\n"
              "  /in/d\\xff.doc\n");
    EXPECT_EQ(tally.exitStatus(), 1);
    // A stop message passed to SummaryText is appended as the summary's last line.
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
    // The cases show RunProgress as done, total, failed, documents the engine did and
    // milliseconds; with no document done by the engine, the pace and time left are shown as "--".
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
    // Under a minute has its own wording; otherwise minutes are rounded to nearest (89 s gives 1,
    // 90 s gives 2) and hours carry two-digit minutes (7500 s is 125 min, "2 h 05 min").
    EXPECT_EQ(DurationText(59), "less than a minute");
    EXPECT_EQ(DurationText(89), "1 min");
    EXPECT_EQ(DurationText(90), "2 min");
    EXPECT_EQ(DurationText(3600), "1 h 00 min");
    EXPECT_EQ(DurationText(7500), "2 h 05 min");
}

// A field of the report read back into the bytes of the name it stands for.
QByteArray Unescaped(const QString& field) {
    // Reverses the report's escapes on UTF-8 bytes: \t, \n and \r give the control character, \xHH
    // gives the byte with that hex value, and any other escaped character is kept as it is, so
    // "\\" gives one backslash.
    const QByteArray text = field.toUtf8();
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A backslash that ends the field has nothing to escape and is kept.
        if (text[i] != '\\' || i + 1 == text.size()) {
            bytes += text[i];
            continue;
        }
        const char next = text[++i];
        if (next == 'x') {
            bytes += char(text.mid(i + 1, 2).toInt(nullptr, 16));
            i += 2;
        } else {
            bytes += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
        }
    }
    return bytes;
}

TEST(CliReport, OneLineOfSevenTabSeparatedFieldsPerDocumentThatParsesBack) {
    const struct {
        DocumentResult result;
        const char* line;
    } cases[] = {
        {Result(DocumentStatus::Converted, "/in/a.doc"),
         "/in/a.doc\tconverted\t/out/a.djvu\t3\t2.2\t\t\n"},
        {Result(DocumentStatus::Skipped, "/in/b.doc"),
         "/in/b.doc\tskipped\t/out/b.djvu\t3\t2.2\t\t\n"},
        {Result(DocumentStatus::Failed, "/in/c.doc", "password-protected", 0,
                FailureKind::PasswordProtected),
         "/in/c.doc\tfailed\t\t0\t2.2\tpassword-protected\tpassword-protected\n"},
        {Result(DocumentStatus::Failed, "/in/t\tab\nnl.doc", "pdf2djvu failed:\r\nBad\tPDF", 0,
                FailureKind::ConverterFailed),
         "/in/t\\tab\\nnl.doc\tfailed\t\t0\t2.2\tpdf2djvu failed:\\r\\nBad\\tPDF\t"
         "converter-failed\n"},
        {Result(DocumentStatus::Converted, "/in/back\\slash\\x41.doc"),
         "/in/back\\\\slash\\\\x41.doc\tconverted\t/out/back\\\\slash\\\\x41.djvu\t3\t2.2\t\t\n"},
        {Result(DocumentStatus::Skipped, QString("/in/x") + QChar(0xDCE9),
                "the name is not "
                "valid UTF-8"),
         "/in/x\\xe9\tskipped\t/out/x\\xe9.djvu\t3\t2.2\tthe name is not valid UTF-8\t\n"},
        {Result(DocumentStatus::Failed, "/in/gone.doc", "does not exist", -1),
         "/in/gone.doc\tfailed\t\t0\t2.2\tdoes not exist\tother\n"},
    };
    // The backslash case shows why backslashes are doubled: "\x41" in the name is written "\\x41",
    // so it parses back to a backslash and "x41" rather than to a single byte.
    for (const auto& c : cases) {
        const QString line = ReportLine(c.result);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(line.count('\n'), 1);
        // The trailing newline is dropped before splitting, so empty reason and kind fields still
        // count and every line yields seven fields.
        const QStringList fields = line.chopped(1).split('\t');
        ASSERT_EQ(fields.size(), 7) << line.toStdString();
        EXPECT_EQ(Unescaped(fields[0]), NameBytes(c.result.source)) << line.toStdString();
        // Failed rows leave the djvu field empty, so the djvu field is only read back for the
        // other rows.
        if (c.result.status != DocumentStatus::Failed) {
            EXPECT_EQ(Unescaped(fields[2]), NameBytes(c.result.djvu)) << line.toStdString();
        }
    }
    EXPECT_EQ(QString(kReportHeader).split('\t'),
              (QStringList{"source", "status", "djvu", "pages", "seconds", "reason", "kind"}));
}

TEST(CliReport, TheFileIsReplacedWholeAndNothingIsLeftBeside) {
    QTemporaryDir dir;
    const QString path = dir.filePath("report.tsv");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // A long old file checks that the new report replaces it whole and that no old bytes remain
    // after the shorter content.
    old.write(QByteArray(10000, 'x'));
    old.close();

    QString error;
    ASSERT_TRUE(WriteReport(path, kMixed.mid(0, 2), &error)) << error.toStdString();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(written.readAll()),
              QString(kReportHeader) + "\n" + ReportLine(kMixed[0]) + ReportLine(kMixed[1]));
    // Hidden files are listed too, so a temporary file left beside the report, even a dot file,
    // would fail the test.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.tsv"});
}

TEST(CliReport, AReportThatCannotBeWrittenSaysWhy) {
    QTemporaryDir dir;
    QString error;
    // A folder that does not exist makes the write fail; the error must say why, and nothing may
    // be created in its place.
    EXPECT_FALSE(WriteReport(dir.filePath("missing/report.tsv"), kMixed, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(CliReport, AnExistingFileIsReplacedOnlyWhenItIsAReportOfOursAndNoDocument) {
    QTemporaryDir dir;
    // The QFile closes when the lambda returns, so the bytes are on disk before any check reads
    // them.
    const auto make = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QByteArray ours = QByteArray(kReportHeader) + "\n/in/a.doc\tconverted\t\n";
    const QString report = make("old.tsv", ours);
    const QString document = make("b.docx", "PK\x03\x04 a document");
    QDir(dir.path()).mkdir("folder");
    // The link's target is relative, so it resolves to old.tsv in the same folder.
    ASSERT_EQ(::symlink("old.tsv", QFile::encodeName(dir.filePath("link.tsv")).constData()), 0);
    const struct {
        QString path;
        QStringList sources;
        const char* problem;  // empty: may be written
    } cases[] = {
        {dir.filePath("new.tsv"), {}, ""},
        {report, {}, ""},
        {dir.filePath("link.tsv"), {}, ""},
        {make("header-only.tsv", kReportHeader), {}, ""},
        {document, {}, "exists and is not a report of quennivar-convert"},
        {make("empty.tsv", ""), {}, "exists and is not a report of quennivar-convert"},
        {make("other.tsv", "source\tstatus\n"), {}, "is not a report of quennivar-convert"},
        {make("longer.tsv", QByteArray(kReportHeader) + "\textra\n"), {}, "is not a report"},
        {dir.filePath("folder"), {}, "exists and is not a file"},
        {report, {report}, "is one of the documents given"},
        {dir.filePath("link.tsv"), {report}, "is one of the documents given"},
    };
    for (const auto& c : cases) {
        // A non-empty problem must contain the expected words; the link case listed with the
        // report as a source shows that a path is compared with the sources after the link is
        // followed.
        const QString problem = ReportPathProblem(c.path, SourceFiles(c.sources));
        if (QString(c.problem).isEmpty()) {
            EXPECT_TRUE(problem.isEmpty()) << c.path.toStdString() << ": " << problem.toStdString();
        } else {
            EXPECT_TRUE(problem.contains(c.problem))
                << c.path.toStdString() << ": " << problem.toStdString();
        }
    }
    QFile kept(document);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The checks only read the document and leave its bytes unchanged.
    EXPECT_EQ(kept.readAll(), "PK\x03\x04 a document") << "only looked at";
}

TEST(CliPrinter, TheCpuLineComesOnlyWithVerbose) {
    for (const bool verbose : {false, true}) {
        Captured out, err;
        RunTally tally;
        // With a total of 0 and no documents, only the summary is printed; verbose alone decides
        // whether the cpu line appears.
        RunPrinter printer(
            {false, false, verbose}, tally, 0, [] { return qint64(0); }, out.file(), err.file());
        printer.summary(1.0);
        EXPECT_EQ(out.text().contains("cpu: "), verbose) << out.text().toStdString();
    }
}

TEST(CliPrinter, SkippedDocumentsDoNotCountInThePace) {
    // Two left as they were, then one converted, in a minute: one document a minute.
    const Printed p =
        Print({true, false, false}, {Result(DocumentStatus::Skipped, "/in/a.doc", {}, 0),
                                     Result(DocumentStatus::Skipped, "/in/b.doc", {}, 1),
                                     Result(DocumentStatus::Converted, "/in/c.doc", {}, 2)});
    // With a total of 4, the two skips count as done but not in the pace: 1 converted in a minute,
    // 1 left, "1 min left".
    EXPECT_TRUE(p.out.endsWith("3/4 done, 0 failed, 1.0 documents/min, 1 min left"))
        << p.out.toStdString();
}

}  // namespace
}  // namespace qn::cli
