// The pipelined engine for real: the automation server on LibreOffice, the virtual printer and
// pdf2djvu on two workers, over good, encrypted and damaged documents, on one word-processor
// instance and on two at once.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "convert/batch_engine.h"
#include "convert/djvu_structure.h"
#include "convert/pdf_writer_record.h"
#include "djvu_text.h"
#include "platform/printer_list.h"
#include "platform/registry.h"
#include "platform/server_pool.h"
#include "temp_registry.h"
#include "word_server_setup.h"

using namespace qn;

namespace {

// Paths are built from folders fixed at compile time.
QString corpus(const char* name) {
    return QStringLiteral(QN_CORPUS_DIR "/") + name;
}
QString sample(const char* name) {
    return QStringLiteral(QN_PROGRAM_DIR "/Samples/") + name;
}

// The options the tests vary. Everything else keeps BatchOptions' defaults.
BatchOptions options(int jobs, bool skipExisting = false, int renderJobs = 1) {
    BatchOptions o;
    o.jobs = jobs;
    o.skipExisting = skipExisting;
    o.renderJobs = renderJobs;
    return o;
}

// Runs the real engine over real documents and checks the results, the output folder and the state
// left behind.
class BatchEngineTest : public ::testing::Test {
  protected:
    // One QCoreApplication serves the whole suite. Its argc and argv are static because Qt
    // requires them to stay valid for the application object's lifetime.
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "batch_engine_test";
        static char* argv[] = {name, nullptr};
        app_ = new QCoreApplication(argc, argv);
    }

    // Each test registers the word server and adds the virtual printer on port "CPW2:" in its own
    // temporary registry.
    void SetUp() override {
        test::RegisterWordServer();
        AddPrinter("Velmarist PDF Writer", "CPW2:");
    }
    // Ends every server process the pool started, so no instance carries over into the next test.
    void TearDown() override { ServerPool::instance().terminateAll(); }

    // Runs the engine to its end (or stops it after `stopAfterStarts` documents began) and
    // gives the results in document order.
    QList<DocumentResult> run(const QList<BatchDocument>& documents, BatchOptions options,
                              int stopAfterStarts = 0) {
        // Results arrive in the order workers finish, so they are sorted by index at the end. With
        // stopAfterStarts at 0 the counter, which starts at 1, never matches and the run is never
        // stopped. With 3, the stop comes 300 ms after the third document begins.
        options.programFolder = QN_PROGRAM_DIR;
        BatchEngine engine(documents, options);
        QList<DocumentResult> results;
        QEventLoop loop;
        int started = 0;
        QObject::connect(&engine, &BatchEngine::documentStarted, [&] {
            if (++started == stopAfterStarts) QTimer::singleShot(300, [&] { engine.stop(); });
        });
        QObject::connect(&engine, &BatchEngine::documentDone,
                         [&](const DocumentResult& r) { results.append(r); });
        QObject::connect(&engine, &BatchEngine::finished, &loop, &QEventLoop::quit);
        engine.start();
        loop.exec();
        // Checked after every run, including a stopped one.
        EXPECT_EQ(QDir::temp().entryList({"quennivar-pdf2djvu-*"}, QDir::Dirs), QStringList())
            << "pdf2djvu's temporary folders are gone once the run has ended";
        std::sort(
            results.begin(), results.end(),
            [](const DocumentResult& a, const DocumentResult& b) { return a.index < b.index; });
        return results;
    }

    // Hidden and system files are listed too, so a leftover temporary file cannot escape the
    // check.
    QStringList leftovers() const {
        return QDir(out_.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    QString out(const QString& name) const { return out_.filePath(name); }

    void expectMixedSetResults(int renderJobs);

    static QCoreApplication* app_;
    test::TempRegistry registry_;
    QTemporaryDir out_;
};
QCoreApplication* BatchEngineTest::app_ = nullptr;

// Seven documents: four that must convert, with known page counts, and three that must fail:
// encrypted, truncated and nonexistent.
void BatchEngineTest::expectMixedSetResults(int renderJobs) {
    struct Case {
        QString source;
        QString djvu;
        // A page count of 0 marks a document that must fail. Its reason is checked by substring
        // and its output must not exist.
        int pages;           // 0: must fail
        const char* reason;  // part of the reason
        const char* word;    // in the text layer
    };
    const QList<Case> cases = {
        {sample("Annual Report 2023.docx"), "report.djvu", 5, "", "Annual"},
        {corpus("msoffcrypto__rc4cryptoapi_password.doc"), "enc.djvu", 0, "password-protected", ""},
        {sample("Greetings in Many Languages.doc"), "greet.djvu", 1, "", "Καλημέρα"},
        {corpus("poi__truncated62886.docx"), "trunc.djvu", 0, "damaged or not a Word document", ""},
        {corpus("poi__Bug33519.doc"), "bug.djvu", 3, "", ""},
        {"/nonexistent/missing.doc", "missing.djvu", 0, "does not exist", ""},
        {corpus("poi__stress009.docx"), "stress.djvu", 2, "", ""},
    };
    QList<BatchDocument> documents;
    for (const Case& c : cases) documents.append({c.source, out(c.djvu)});

    const QList<DocumentResult> results = run(documents, options(2, false, renderJobs));

    ASSERT_EQ(results.size(), cases.size());
    QStringList expected;
    for (int i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const DocumentResult& r = results[i];
        SCOPED_TRACE(c.djvu.toStdString());
        if (c.pages == 0) {
            EXPECT_EQ(r.status, DocumentStatus::Failed);
            EXPECT_TRUE(r.reason.contains(c.reason)) << r.reason.toStdString();
            EXPECT_FALSE(QFile::exists(out(c.djvu)));
            continue;
        }
        expected << c.djvu;
        EXPECT_EQ(r.status, DocumentStatus::Converted) << r.reason.toStdString();
        EXPECT_EQ(r.pages, c.pages);
        EXPECT_EQ(DjvuPageCount(out(c.djvu)), c.pages);
        // An empty word means the text layer is not checked.
        if (*c.word) {
            EXPECT_TRUE(test::DjvuText(out(c.djvu)).contains(QString::fromUtf8(c.word)));
        }
    }
    // Sorted to match the directory listing's name order. Exactly the four good results may
    // remain: report, greet, bug and stress.
    expected.sort();
    EXPECT_EQ(leftovers(), expected);  // no intermediate PDF, no temporary DjVu
    // The pool starts a process only when none is idle: so many instances were live at once.
    EXPECT_GE(ServerPool::instance().processIds().size(), renderJobs);
    // Each print named its own PDF: the per-user record is the window run's alone.
    EXPECT_FALSE(Registry().queryValue(PdfWriterKeyPath(), "OutputFile").has_value());
}

TEST_F(BatchEngineTest, MixedSetOnTwoWorkersGivesEveryResultOrItsReason) {
    expectMixedSetResults(1);
}

TEST_F(BatchEngineTest, MixedSetRenderedOnTwoInstancesAtOnceGivesEveryResultOrItsReason) {
    expectMixedSetResults(2);
}

// The first run converts both. Then b.djvu is cut to half its size. With skipExisting, the
// complete a.djvu is skipped and left untouched (same modification time), while the truncated
// b.djvu is converted again and reads as valid.
TEST_F(BatchEngineTest, SkipExistingLeavesACompleteResultAndRedoesATruncatedOne) {
    const QList<BatchDocument> documents = {{sample("Meeting Minutes.doc"), out("a.djvu")},
                                            {sample("Illustrated Memo.docx"), out("b.djvu")}};
    ASSERT_EQ(run(documents, options(1)).size(), 2);
    const QDateTime kept = QFileInfo(out("a.djvu")).lastModified();
    QFile b(out("b.djvu"));
    ASSERT_TRUE(b.open(QIODevice::ReadWrite));
    b.resize(b.size() / 2);
    b.close();

    const QList<DocumentResult> results = run(documents, options(1, true));

    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].status, DocumentStatus::Skipped);
    EXPECT_EQ(QFileInfo(out("a.djvu")).lastModified(), kept);
    EXPECT_EQ(results[1].status, DocumentStatus::Converted);
    EXPECT_TRUE(DjvuPageCount(out("b.djvu")).has_value());
}

// Both sources want x.djvu. The first keeps it; the second is written to x.docx.djvu and its
// reason names that file. Default options are used.
TEST_F(BatchEngineTest, SameNamedSourcesKeepBothResults) {
    QTemporaryDir in;
    QFile::copy(sample("Meeting Minutes.doc"), in.filePath("x.doc"));
    QFile::copy(sample("Illustrated Memo.docx"), in.filePath("x.docx"));

    const QList<DocumentResult> results =
        run({{in.filePath("x.doc"), out("x.djvu")}, {in.filePath("x.docx"), out("x.djvu")}}, {});

    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].djvu, out("x.djvu"));
    EXPECT_EQ(results[1].djvu, out("x.docx.djvu"));
    EXPECT_TRUE(results[1].reason.contains("x.docx.djvu"));
    EXPECT_EQ(leftovers(), (QStringList{"x.djvu", "x.docx.djvu"}));
}

// Six copies of the same document go to r0–r5. A first run creates r5 alone. The second run, on
// two workers, is stopped 300 ms after the third start. It must give fewer than six results, leave
// only complete r*.djvu files, and leave r5's earlier bytes unchanged.
TEST_F(BatchEngineTest, AStopLeavesNothingButCompleteResultsAndAnOldResultUntouched) {
    // An earlier good result under the name of a document that the stop interrupts.
    QList<BatchDocument> documents;
    for (int i = 0; i < 6; ++i)
        documents.append({sample("Annual Report 2023.docx"), out(QString("r%1.djvu").arg(i))});
    ASSERT_EQ(run({documents.last()}, options(1)).size(), 1);
    const QByteArray old = [&] {
        QFile f(out("r5.djvu"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    const QList<DocumentResult> results = run(documents, options(2), 3);

    EXPECT_LT(results.size(), documents.size());
    for (const QString& name : leftovers()) {
        EXPECT_TRUE(name.startsWith('r') && name.endsWith(".djvu")) << name.toStdString();
        EXPECT_TRUE(DjvuPageCount(out(name)).has_value()) << name.toStdString();
    }
    QFile f(out("r5.djvu"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
}

}  // namespace
