// The word-processor server end to end: the real quennivar-wordserver on the real LibreOffice,
// driven through the late-bound client as the conversion run drives it. One server process is
// shared by the whole file where possible (the pool reuses it); LibreOffice starts in seconds.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <chrono>
#include <thread>

#include "convert/pdf_writer_record.h"
#include "convert/word1.h"
#include "param_name.h"
#include "platform/automation_client.h"
#include "platform/printer_list.h"
#include "platform/registry.h"
#include "platform/runtime_error.h"
#include "platform/server_pool.h"
#include "temp_registry.h"
#include "word_server_setup.h"

namespace qn {
namespace {

// The installed printer's name. ActivePrinter uses the "<name> on <port>" form in kVirtual.
const QString kPrinter = QStringLiteral("Velmarist PDF Writer");
const QString kVirtual = QStringLiteral("Velmarist PDF Writer on CPW2:");
// A second installed printer, used to show that printing to anything but the virtual printer is
// refused.
const QString kPaper = QStringLiteral("Office Laser on LPT1:");

QString corpus(const char* name) {
    return QStringLiteral(QN_CORPUS_DIR "/") + QString::fromLatin1(name);
}

// Counts pages with pdfinfo, waiting up to 60 seconds. For example, "Pages:          3" gives
// mid(6) "          3", trimmed to "3", which is 3. It returns -1 on a timeout, a non-zero exit or
// no Pages line, so a missing PDF can never match an expected count.
int pdfPages(const QString& pdf) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!info.waitForFinished(60000) || info.exitCode() != 0) return -1;
    for (const QByteArray& line : info.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
    return -1;
}

// Polls with a pause and a bound, as the run does.
int waitForSpooling(const Dispatch& word) {
    // The deadline is 300 seconds. status starts at 1, so a deadline reached before any read of 0
    // returns non-zero and fails the caller's check.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    int status = 1;
    while (std::chrono::steady_clock::now() < deadline) {
        // Reads the status through the Application object, as the run polls it.
        status = word.get("Application").toObject().get("BackgroundPrintingStatus").toInt32();
        if (status == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return status;
}

// Returns the RuntimeError the action throws. If it throws nothing, it records a non-fatal failure
// and returns an empty error, so the caller's checks still run and fail. Other exception types
// pass through.
RuntimeError errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const RuntimeError& e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return RuntimeError(0, QString());
}

class WordServerTest : public ::testing::Test {
  protected:
    // Runs once per test suite, including each parameterized suite built on this fixture. The
    // objects are heap-allocated because they must live across that suite's tests, and
    // TearDownTestSuite frees them before the next suite allocates again.
    static void SetUpTestSuite() {
        registry_ = new test::TempRegistry;
        runtime_ = new QTemporaryDir;
        // Our running-object table only: other tests' instances stay out of it.
        qputenv("XDG_RUNTIME_DIR", runtime_->path().toLocal8Bit());
        test::RegisterWordServer();
        AddPrinter(kPrinter, QStringLiteral("CPW2:"));
        AddPrinter(QStringLiteral("Office Laser"), QStringLiteral("LPT1:"));
    }
    static void TearDownTestSuite() {
        // The pooled servers end before the runtime folder and the registry they were started with
        // are removed.
        ServerPool::instance().terminateAll();
        delete runtime_;
        delete registry_;
    }

    // Each test gets its own output folder; it fails at once if the folder could not be created.
    void SetUp() override { ASSERT_TRUE(out_.isValid()); }

    // A new instance with the document open, as OpenDocument makes it.
    Dispatch openDocument(const QString& path) {
        Dispatch word = CreateObject(QStringLiteral("Word.Application"));
        // DisplayAlerts is set false both before and after Open, so the returned instance has it
        // false whatever Open did to it.
        word.put("DisplayAlerts", Variant(false));
        word.get("Documents").toObject().call("Open", {Variant(path)});
        word.put("DisplayAlerts", Variant(false));
        return word;
    }

    // Hidden and System entries are included, so a dot-named temporary file left beside the PDF
    // also shows up.
    QStringList outputEntries() const {
        return QDir(out_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    static test::TempRegistry* registry_;
    static QTemporaryDir* runtime_;
    QTemporaryDir out_;
};

// The static members are defined here and start null until SetUpTestSuite runs.
test::TempRegistry* WordServerTest::registry_ = nullptr;
QTemporaryDir* WordServerTest::runtime_ = nullptr;

struct GoodDocument {
    const char* file;
    int pages;  // as the manifest gives them for `soffice --convert-to pdf`
    // Lets gtest name a failing case by its file instead of dumping the struct's bytes.
    friend void PrintTo(const GoodDocument& d, std::ostream* os) { *os << d.file; }
};

class WordServerPrintTest : public WordServerTest,
                            public ::testing::WithParamInterface<GoodDocument> {};

TEST_P(WordServerPrintTest, PrintsThePdfWithTheSamePagesAsTheConverter) {
    const QString pdf = out_.filePath(QStringLiteral("result.pdf"));
    Dispatch word = openDocument(corpus(GetParam().file));
    // The value read back must be exactly the string that was set.
    word.put("ActivePrinter", Variant(kVirtual));
    EXPECT_EQ(word.get("ActivePrinter").toString(), kVirtual);
    // The record names the output PDF. With "0" instead of "1",
    // TheNeutralRecordPrintsNothingAndSaysSo shows nothing is printed.
    WritePdfWriterRecord(pdf, "1");

    // The print is then awaited through the status poll, not through the call's return.
    word.call("PrintOut", {}, PrintOutArguments());
    EXPECT_EQ(waitForSpooling(word), 0);
    // Only the finished PDF is left: no temporary file beside it.
    EXPECT_EQ(outputEntries(), QStringList{QStringLiteral("result.pdf")});
    EXPECT_EQ(pdfPages(pdf), GetParam().pages);
    // Savechanges 0 quits without saving the opened corpus document.
    word.call("Quit", {}, {{"Savechanges", Variant(qint32(0))}});
}

// FileParamName builds each instance's name from the file. The page counts are fixed per document.
INSTANTIATE_TEST_SUITE_P(Corpus, WordServerPrintTest,
                         ::testing::Values(GoodDocument{"pandoc__notes.docx", 2},
                                           GoodDocument{"poi__Bug33519.doc", 3},
                                           // comments: LibreOffice without a GUI must cope
                                           GoodDocument{"poi__footnote.doc", 1},
                                           GoodDocument{"poi__Word95.doc", 1}),
                         test::FileParamName());

TEST_F(WordServerTest, ForegroundPrintReplacesAnExistingFileWhole) {
    // The name has spaces and a non-ASCII letter, to check that such paths reach the PDF intact.
    const QString pdf = out_.filePath(QStringLiteral("a b ü.pdf"));
    {
        QFile old(pdf);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file");
    }
    Dispatch word = openDocument(corpus("pandoc__tables.docx"));
    word.put("ActivePrinter", Variant(kVirtual));
    WritePdfWriterRecord(pdf, "1");
    // With false, the print runs in the foreground: the status is already 0 when the call returns,
    // so no polling is needed.
    word.call("PrintOut", {}, PrintOutArguments(false));
    EXPECT_EQ(word.get("BackgroundPrintingStatus").toInt32(), 0);
    // pdfinfo finding one page shows the older bytes were replaced, not kept or appended to.
    EXPECT_EQ(pdfPages(pdf), 1);
    EXPECT_EQ(outputEntries(), QStringList{QStringLiteral("a b ü.pdf")});
    word.call("Quit");
}

TEST_F(WordServerTest, TheApplicationAnswersAsTheRunExpects) {
    Dispatch word = CreateObject(QStringLiteral("Word.Application"));
    EXPECT_EQ(word.defaultProperty().toString(), QStringLiteral("Microsoft Word"));
    // A new instance starts with DisplayAlerts true and nothing spooling.
    EXPECT_TRUE(word.get("DisplayAlerts").toBool());
    EXPECT_EQ(word.get("BackgroundPrintingStatus").toInt32(), 0);
    EXPECT_EQ(word.get("Application").toObject().defaultProperty().toString(),
              QStringLiteral("Microsoft Word"));

    // The running-object table finds the live instance, and only while it lives.
    Dispatch attached = GetObject(QString(), QStringLiteral("Word.Application"));
    EXPECT_EQ(attached.defaultProperty().toString(), QStringLiteral("Microsoft Word"));
    // Releases the attached reference before Quit, so it cannot keep the instance reachable.
    attached = Dispatch();

    // Nothing carries over to the next instance.
    word.put("DisplayAlerts", Variant(false));
    word.put("ActivePrinter", Variant(kVirtual));
    word.call("Quit");
    // Once the instance has quit, attaching fails with error number 429.
    EXPECT_EQ(errorOf([&] { GetObject(QString(), QStringLiteral("Word.Application")); }).number(),
              429);
    Dispatch next = CreateObject(QStringLiteral("Word.Application"));
    // The fresh instance has DisplayAlerts back at true and no printer chosen, although the
    // previous instance had set both.
    EXPECT_TRUE(next.get("DisplayAlerts").toBool());
    EXPECT_EQ(next.get("ActivePrinter").toString(), QString());
    next.call("Quit");
}

struct BadDocument {
    const char* file;
    // May be empty, in which case contains() always holds and only the prefix and kind are
    // checked.
    const char* reason;  // part of the error text
    FailureKind kind;    // as the client gets it
    friend void PrintTo(const BadDocument& d, std::ostream* os) { *os << d.file; }
};

class WordServerOpenFailureTest : public WordServerTest,
                                  public ::testing::WithParamInterface<BadDocument> {};

TEST_P(WordServerOpenFailureTest, OpenFailsClearlyAndTheNextDocumentStillPrints) {
    Dispatch word = CreateObject(QStringLiteral("Word.Application"));
    word.put("DisplayAlerts", Variant(false));
    // Absolute paths, such as the nonexistent file, are used as they are. Other names are looked
    // up in the corpus.
    const QString path = QString::fromUtf8(GetParam().file).startsWith('/')
                             ? QString::fromUtf8(GetParam().file)
                             : corpus(GetParam().file);
    const RuntimeError error =
        errorOf([&] { word.get("Documents").toObject().call("Open", {Variant(path)}); });
    EXPECT_TRUE(
        error.description().startsWith(QStringLiteral("The document could not be opened: ")))
        << error.description().toStdString();
    EXPECT_TRUE(error.description().contains(QString::fromUtf8(GetParam().reason)))
        << error.description().toStdString();
    EXPECT_EQ(error.kind(), GetParam().kind) << FailureKindToken(error.kind()).toStdString();
    // The failed instance is only released, without Quit. A fresh instance must still open and
    // print afterwards.
    word = Dispatch();

    const QString pdf = out_.filePath(QStringLiteral("next.pdf"));
    Dispatch next = openDocument(corpus("pandoc__tables.docx"));
    next.put("ActivePrinter", Variant(kVirtual));
    WritePdfWriterRecord(pdf, "1");
    next.call("PrintOut", {}, PrintOutArguments());
    EXPECT_EQ(waitForSpooling(next), 0);
    EXPECT_EQ(pdfPages(pdf), 1);
    next.call("Quit");
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, WordServerOpenFailureTest,
    ::testing::Values(
        BadDocument{"poi__PasswordProtected.doc", "password-protected",
                    FailureKind::PasswordProtected},
        BadDocument{"msoffcrypto__ecma376standard_password.docx", "password-protected",
                    FailureKind::PasswordProtected},
        // LibreOffice takes it for a broken package, never asking for a password.
        BadDocument{"poi__bug53475-password-is-pass.docx", "the document is password-protected",
                    FailureKind::PasswordProtected},
        BadDocument{"poi__truncated62886.docx", "cannot read it", FailureKind::Damaged},
        // A workbook under a Word name.
        BadDocument{"poi__TestRobert_Flaherty.doc", "", FailureKind::Damaged},
        BadDocument{"/nonexistent/missing.doc", "does not exist", FailureKind::Missing}),
    test::FileParamName());

TEST_F(WordServerTest, TheNeutralRecordPrintsNothingAndSaysSo) {
    const QString pdf = out_.filePath(QStringLiteral("never.pdf"));
    Dispatch word = openDocument(corpus("pandoc__tables.docx"));
    word.put("ActivePrinter", Variant(kVirtual));
    // An empty output file with "0" is the neutral record. A foreground print must fail with
    // exactly this text and write nothing.
    WritePdfWriterRecord(QString(), "0");

    const RuntimeError now = errorOf([&] { word.call("PrintOut", {}, PrintOutArguments(false)); });
    EXPECT_EQ(now.description(),
              QStringLiteral("The virtual printer has no output file set; nothing was printed."));

    // In the background: the status falls to 0, and the failure is told once.
    WritePdfWriterRecord(pdf, "0");
    // A background print reports its failure on a later call. The loop polls the status every 20
    // ms for up to 60 seconds, until some call throws.
    word.call("PrintOut", {}, PrintOutArguments(true));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    QString told;
    while (told.isEmpty() && std::chrono::steady_clock::now() < deadline) {
        try {
            // Once the status is 0 without an error, one more property read gives the pending
            // failure its chance to be thrown.
            if (word.get("BackgroundPrintingStatus").toInt32() == 0) {
                word.get("DisplayAlerts");
                break;
            }
        } catch (const RuntimeError& e) {
            told = e.description();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(told,
              QStringLiteral("The virtual printer has no output file set; nothing was printed."));
    // This read must not throw again, since the failure is told only once; a second throw would
    // escape and fail the test.
    EXPECT_EQ(word.get("BackgroundPrintingStatus").toInt32(), 0);
    EXPECT_TRUE(outputEntries().isEmpty());
}

TEST_F(WordServerTest, OnlyTheVirtualPrinterPrints) {
    const QString pdf = out_.filePath(QStringLiteral("paper.pdf"));
    Dispatch word = openDocument(corpus("pandoc__tables.docx"));
    WritePdfWriterRecord(pdf, "1");

    // No printer chosen yet, a paper printer, a printer that is not installed.
    EXPECT_TRUE(errorOf([&] { word.call("PrintOut", {}, PrintOutArguments(false)); })
                    .description()
                    .contains(QStringLiteral("nothing was printed")));
    // A paper printer is accepted as ActivePrinter; only the print itself is refused.
    word.put("ActivePrinter", Variant(kPaper));
    EXPECT_EQ(word.get("ActivePrinter").toString(), kPaper);
    const RuntimeError paper =
        errorOf([&] { word.call("PrintOut", {}, PrintOutArguments(false)); });
    EXPECT_TRUE(paper.description().contains(QStringLiteral("only the virtual printer")))
        << paper.description().toStdString();
    // Choosing a printer that is not installed fails with some description and leaves the previous
    // choice, kPaper, in place.
    EXPECT_FALSE(errorOf([&] { word.put("ActivePrinter", Variant("Ghost on LPT9:")); })
                     .description()
                     .isEmpty());
    EXPECT_EQ(word.get("ActivePrinter").toString(), kPaper);
    EXPECT_TRUE(outputEntries().isEmpty());
}

// A print to a file names its own PDF: the per-user record, pointing elsewhere, is neither read
// nor changed, so renders in several processes never depend on it.
TEST_F(WordServerTest, APrintToAFileWritesItsOwnPdfAndLeavesTheRecordAlone) {
    const QString own = out_.filePath(QStringLiteral("own.pdf"));
    const QString recorded = out_.filePath(QStringLiteral("recorded.pdf"));
    Dispatch word = openDocument(corpus("pandoc__tables.docx"));
    word.put("ActivePrinter", Variant(kVirtual));
    WritePdfWriterRecord(recorded, "1");

    word.call("PrintOut", {}, PrintOutToFileArguments(own));
    EXPECT_EQ(waitForSpooling(word), 0);
    EXPECT_EQ(pdfPages(own), 1);
    EXPECT_EQ(outputEntries(), QStringList{QStringLiteral("own.pdf")});
    // The per-user record still holds the path written before the print, in UTF-8.
    EXPECT_EQ(Registry().queryValue(PdfWriterKeyPath(), QStringLiteral("OutputFile"))->data,
              recorded.toUtf8());

    // A print to a file without a name, or a name without a print to a file, prints nothing.
    auto unnamed = PrintOutToFileArguments(QString());
    // This keeps the file name but flips PrintToFile to false.
    auto notToFile = PrintOutToFileArguments(out_.filePath(QStringLiteral("x.pdf")));
    for (NamedArg& argument : notToFile)
        if (argument.name == QLatin1String("PrintToFile")) argument.value = Variant(false);
    for (const auto& arguments : {unnamed, notToFile})
        EXPECT_TRUE(errorOf([&] { word.call("PrintOut", {}, arguments); })
                        .description()
                        .contains(QStringLiteral("nothing was printed")));
    // Neither refused call added a file next to own.pdf.
    EXPECT_EQ(outputEntries(), QStringList{QStringLiteral("own.pdf")});
}

TEST_F(WordServerTest, PrintOutChecksItsArguments) {
    Dispatch word = openDocument(corpus("pandoc__tables.docx"));
    word.put("ActivePrinter", Variant(kVirtual));
    WritePdfWriterRecord(out_.filePath(QStringLiteral("typed.pdf")), "1");
    auto args = PrintOutArguments(false);
    args[3].value = Variant(qint32(1));  // Copies as a Long instead of an Integer
    // The type check fails with err::kTypeMismatch before anything is written.
    EXPECT_EQ(errorOf([&] { word.call("PrintOut", {}, args); }).number(), err::kTypeMismatch);
    EXPECT_TRUE(outputEntries().isEmpty());
}

TEST_F(WordServerTest, AMissingTargetFolderFailsTheJobAndLeavesNothing) {
    Dispatch word = openDocument(corpus("pandoc__tables.docx"));
    word.put("ActivePrinter", Variant(kVirtual));
    // The "gone" subfolder is never created, so the target folder is missing.
    WritePdfWriterRecord(out_.filePath(QStringLiteral("gone/x.pdf")), "1");
    const RuntimeError error =
        errorOf([&] { word.call("PrintOut", {}, PrintOutArguments(false)); });
    EXPECT_TRUE(error.description().contains(QStringLiteral("folder does not exist")))
        << error.description().toStdString();
    EXPECT_EQ(error.kind(), FailureKind::OutputFolderMissing);

    // A read-only folder: the job fails and no partial file stays.
    QDir(out_.path()).mkdir(QStringLiteral("ro"));
    const QString ro = out_.filePath(QStringLiteral("ro"));
    // Leaves only read and search rights for the owner.
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner);
    WritePdfWriterRecord(ro + QStringLiteral("/x.pdf"), "1");
    // The check is made after the change, so a failure is expected only where the lack of write
    // permission takes effect.
    if (access(QFile::encodeName(ro).constData(), W_OK) != 0) {  // root writes anyway
        EXPECT_FALSE(errorOf([&] { word.call("PrintOut", {}, PrintOutArguments(false)); })
                         .description()
                         .isEmpty());
        EXPECT_TRUE(QDir(ro).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
    // Restores write permission so the temporary directory's cleanup can remove anything inside
    // "ro".
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
}  // namespace qn
