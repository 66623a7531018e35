// LibreOffice's bounds on one document, on the real server and LibreOffice. Time: a frozen
// (SIGSTOP) LibreOffice ends by its stall time, by the setting RenderTimeout and by a run's
// --render-timeout, each saying which bound it was; the next document gets a fresh one.
// Memory: a document that inflates past RenderMemoryLimit fails as out of memory, naming the
// limit, and the next one converts. Bounds are made short through the environment and the
// settings; nothing is timed.

#include <signal.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include "convert/batch_engine.h"
#include "convert/djvu_structure.h"
#include "convert/pdf_writer_record.h"
#include "convert/word1.h"
#include "inflating_docx.h"
#include "platform/automation_client.h"
#include "platform/printer_list.h"
#include "platform/render_bounds.h"
#include "platform/runtime_error.h"
#include "platform/server_pool.h"
#include "platform/settings_store.h"
#include "process_probe.h"
#include "scoped_env.h"
#include "temp_registry.h"
#include "word_server_setup.h"

namespace qn {
namespace {

const QString kDocument = QStringLiteral(QN_CORPUS_DIR "/pandoc__notes.docx");
// The printer the automation object is told to use; SetUp registers the printer of that name on
// that port with AddPrinter.
const QString kPrinter = QStringLiteral("Velmarist PDF Writer on CPW2:");

class LibreOfficeBoundsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "render_bounds_test";
        static char* argv[] = {name, nullptr};
        // Built once for the suite and kept until the program exits.
        static QCoreApplication app(argc, argv);
    }
    void SetUp() override {
        test::RegisterWordServer();
        AddPrinter(QStringLiteral("Velmarist PDF Writer"), QStringLiteral("CPW2:"));
        // Ending every pooled server before each test means the test starts its own server, with
        // the environment it sets.
        ServerPool::instance().terminateAll();
    }
    // Also ends the servers after the test, so an office process still frozen by SIGSTOP does not
    // outlive it.
    void TearDown() override { ServerPool::instance().terminateAll(); }

    test::TempRegistry registry_;
    QTemporaryDir out_;
};

TEST_F(LibreOfficeBoundsTest, AFrozenLibreOfficeEndsByTheBoundGivenAndTheNextDocumentConverts) {
    // variable and value go into the environment through ScopedEnv, setting is written to
    // RenderTimeout, and told is the text the error description must contain.
    struct Row {
        const char* bound;
        const char* variable;  // for the server's environment
        const char* value;
        const char* setting;  // RenderTimeout
        const char* told;
    };
    // The third row sets RenderTimeout to 600 but QN_RENDER_TIMEOUT to 3, and expects 3 in the
    // message, so the environment value takes precedence over the setting.
    const Row rows[] = {
        {"no progress", "QN_WORDSERVER_STALL_MS", "2000", nullptr,
         "LibreOffice made no progress for 2 seconds while writing the PDF of"},
        {"the setting", nullptr, nullptr, "2",
         "LibreOffice did not answer within 2 seconds (RenderTimeout) while writing the PDF of"},
        // What quennivar-convert --render-timeout hands to the servers it starts.
        {"the run's option", "QN_RENDER_TIMEOUT", "3", "600",
         "LibreOffice did not answer within 3 seconds (RenderTimeout) while writing the PDF of"},
    };
    const QString pdf = out_.filePath(QStringLiteral("out.pdf"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bound);
        // No server may survive from the last row, so the CreateObject below starts one that sees
        // this row's environment.
        ServerPool::instance().terminateAll();
        // Rows without a variable set an unused name instead, so that ScopedEnv is constructed the
        // same way on every row.
        test::ScopedEnv env(row.variable ? row.variable : "QN_UNUSED_BOUND",
                            row.value ? row.value : "");
        // Rows without a setting write an empty RenderTimeout.
        WriteSetting(QStringLiteral("RenderTimeout"), row.setting ? row.setting : "");
        RedirectPdfWriter(pdf);
        {
            Dispatch word = CreateObject(QStringLiteral("Word.Application"));
            word.get("Documents").toObject().call("Open", {Variant(kDocument)});
            word.put("ActivePrinter", Variant(kPrinter));
            // Exactly one server must be running. Its office process is found and stopped with
            // SIGSTOP, so PrintOut can only end by a bound.
            const QList<pid_t> servers = ServerPool::instance().processIds();
            ASSERT_EQ(servers.size(), 1);
            const pid_t office = test::OfficeOf(servers.front());
            ASSERT_GT(office, 0);
            ASSERT_EQ(::kill(office, SIGSTOP), 0);

            // If PrintOut returns instead of throwing, error keeps this empty value and the checks
            // below fail.
            RuntimeError error(0, QString());
            try {
                word.call("PrintOut", {}, PrintOutArguments(false));
            } catch (const RuntimeError& e) {
                error = e;
            }
            EXPECT_EQ(FailureKindToken(error.kind()), "timed-out");
            EXPECT_TRUE(error.description().contains(QLatin1String(row.told)))
                << error.description().toStdString();
            // The frozen office must be ended within 5 seconds, and no partial PDF or other file
            // may be left in out_.
            EXPECT_TRUE(test::WaitUntilEnded(office, 5000));
            EXPECT_TRUE(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
        // A second document on a new object must print normally, which shows that the frozen
        // process is not reused.
        Dispatch next = CreateObject(QStringLiteral("Word.Application"));
        next.get("Documents").toObject().call("Open", {Variant(kDocument)});
        next.put("ActivePrinter", Variant(kPrinter));
        next.call("PrintOut", {}, PrintOutArguments(false));
        EXPECT_TRUE(QFile::exists(pdf));
        // Quitting and removing the PDF leave out_ empty for the next row's emptiness check.
        next.call("Quit");
        QFile::remove(pdf);
    }
}

TEST_F(LibreOfficeBoundsTest, ADocumentOverTheMemoryLimitFailsAsOutOfMemoryAndTheNextConverts) {
    // The limit is in megabytes; the expected reason below reads "600 MB".
    WriteSetting(QStringLiteral("RenderMemoryLimit"), QStringLiteral("600"));
    QTemporaryDir in;
    const QString inflating = in.filePath(QStringLiteral("inflating.docx"));
    // The file stays under 4 MB on disk, so it can only cross the 600 MB limit by inflating once
    // LibreOffice loads it.
    ASSERT_TRUE(test::WriteInflatingDocx(inflating, 200));
    ASSERT_LT(QFileInfo(inflating).size(), 4 * 1024 * 1024);
    BatchOptions options;
    options.programFolder = QN_PROGRAM_DIR;
    // Both documents go into one batch, the inflating one first, to show that the batch goes on
    // after an out-of-memory failure.
    BatchEngine engine({{inflating, out_.filePath(QStringLiteral("inflating.djvu"))},
                        {kDocument, out_.filePath(QStringLiteral("next.djvu"))}},
                       options);
    QList<DocumentResult> results;
    QEventLoop loop;
    QObject::connect(&engine, &BatchEngine::documentDone,
                     [&](const DocumentResult& r) { results.append(r); });
    QObject::connect(&engine, &BatchEngine::finished, &loop, &QEventLoop::quit);
    engine.start();
    loop.exec();
    // The results are sorted by index so that results[0] is always the inflating document,
    // whatever order documentDone reported them in.
    std::sort(results.begin(), results.end(),
              [](const DocumentResult& a, const DocumentResult& b) { return a.index < b.index; });

    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].status, DocumentStatus::Failed);
    EXPECT_EQ(FailureKindToken(results[0].kind), "out-of-memory")
        << results[0].reason.toStdString();
    EXPECT_EQ(results[0].reason.toStdString(),
              "the document needs more memory than allowed (600 MB)");
    EXPECT_EQ(results[1].status, DocumentStatus::Converted) << results[1].reason.toStdString();
    EXPECT_TRUE(DjvuPageCount(results[1].djvu).has_value());
    // Only next.djvu remains, so the failed document left neither a result nor a temporary file.
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"next.djvu"});
}

}  // namespace
}  // namespace qn
