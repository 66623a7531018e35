// Why a document failed, as the batch engine and quennivar-convert report it on the real server,
// LibreOffice and pdf2djvu: the kind comes from where the failure arose, so a document's name
// never changes it; a word processor that dies mid-document, and an output folder that goes away
// mid-run, are told as exactly that.

#include <signal.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "convert/batch_engine.h"
#include "convert/djvu_structure.h"
#include "pdf_pages.h"
#include "platform/printer_list.h"
#include "platform/server_pool.h"
#include "process_probe.h"
#include "temp_registry.h"
#include "word_server_setup.h"

namespace qn {
namespace {

QString corpus(const char* name) {
    return QStringLiteral(QN_CORPUS_DIR "/") + QString::fromLatin1(name);
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class BatchFailureKindsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "batch_failure_kinds_test";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    void SetUp() override {
        test::RegisterWordServer();
        AddPrinter("Velmarist PDF Writer", "CPW2:");
        ServerPool::instance().terminateAll();
    }
    void TearDown() override { ServerPool::instance().terminateAll(); }

    // Runs the engine to its end; `onStart` is told each document that starts. Results in
    // document order.
    QList<DocumentResult> run(const QList<BatchDocument>& documents,
                              const std::function<void(int)>& onStart = {}) {
        BatchOptions options;
        options.jobs = 2;
        options.programFolder = QN_PROGRAM_DIR;
        BatchEngine engine(documents, options);
        QList<DocumentResult> results;
        QEventLoop loop;
        if (onStart) QObject::connect(&engine, &BatchEngine::documentStarted, onStart);
        QObject::connect(&engine, &BatchEngine::documentDone,
                         [&](const DocumentResult& r) { results.append(r); });
        QObject::connect(&engine, &BatchEngine::finished, &loop, &QEventLoop::quit);
        engine.start();
        loop.exec();
        std::sort(
            results.begin(), results.end(),
            [](const DocumentResult& a, const DocumentResult& b) { return a.index < b.index; });
        return results;
    }

    // Puts `bytes` at in/<folder>/<name>; the folder keeps same-named documents apart.
    QString add(const QString& folder, const QString& name, const QByteArray& bytes) {
        const QString path = in_.filePath(folder + "/" + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    test::TempRegistry registry_;
    QTemporaryDir in_;
    QTemporaryDir out_;
};

TEST_F(BatchFailureKindsTest, ANamesWordsNeverChangeItsReason) {
    struct Row {
        const char* folder;
        const char* name;
        QByteArray bytes;  // null: no such file
        FailureKind kind;  // None: converts
    };
    const QByteArray good = bytesOf(corpus("pandoc__tables.docx"));
    const QByteArray damaged = bytesOf(corpus("poi__truncated62886.docx"));
    const QByteArray encrypted = bytesOf(corpus("msoffcrypto__ecma376standard_password.docx"));
    const QList<Row> rows = {
        {"good", "password notes.docx", good, FailureKind::None},
        {"good", "does not exist.docx", good, FailureKind::None},
        {"good", "damaged.docx", good, FailureKind::None},
        {"damaged", "password notes.docx", damaged, FailureKind::Damaged},
        {"damaged", "does not exist.docx", damaged, FailureKind::Damaged},
        {"pdf", "pdf-Password.docx", test::PdfWithPages(1), FailureKind::UnsupportedFormat},
        {"encrypted", "letter.docx", encrypted, FailureKind::PasswordProtected},
        {"encrypted", "damaged (does not exist).docx", encrypted, FailureKind::PasswordProtected},
        {"missing", "damaged.docx", QByteArray(), FailureKind::Missing},
        {"missing", "password.docx", QByteArray(), FailureKind::Missing},
        {"empty", "password-protected.docx", QByteArray(""), FailureKind::Empty},
    };
    QList<BatchDocument> documents;
    for (const Row& row : rows) {
        const QString source = row.bytes.isNull()
                                   ? in_.filePath(QString(row.folder) + "/" + row.name)
                                   : add(row.folder, row.name, row.bytes);
        documents.append({source, out_.filePath(QString(row.folder) + " " +
                                                QString(row.name).replace(".docx", ".djvu"))});
    }

    const QList<DocumentResult> results = run(documents);

    ASSERT_EQ(results.size(), rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        const DocumentResult& r = results[i];
        SCOPED_TRACE(std::string(row.folder) + "/" + row.name);
        if (row.kind == FailureKind::None) {
            EXPECT_EQ(r.status, DocumentStatus::Converted) << r.reason.toStdString();
            EXPECT_TRUE(DjvuPageCount(r.djvu).has_value());
            continue;
        }
        EXPECT_EQ(r.status, DocumentStatus::Failed);
        EXPECT_EQ(FailureKindToken(r.kind), FailureKindToken(row.kind)) << r.reason.toStdString();
        EXPECT_EQ(r.reason.toStdString(), FailureKindWords(row.kind).toStdString());
        EXPECT_FALSE(QFile::exists(r.djvu));
    }
}

// A word-processor server, or its LibreOffice, killed while a document is in it: that document
// fails with the cause in plain words, and the next one converts on a fresh server.
TEST_F(BatchFailureKindsTest, AWordProcessorKilledMidDocumentIsToldAsSuch) {
    for (const bool killOffice : {false, true}) {
        SCOPED_TRACE(killOffice ? "LibreOffice is killed" : "the server is killed");
        ServerPool::instance().terminateAll();
        const QString first = add("killed", "report.docx", bytesOf(corpus("poi__stress009.docx")));
        const QString second = add("killed", "next.docx", bytesOf(corpus("pandoc__tables.docx")));
        QFile::remove(out_.filePath("report.djvu"));
        QFile::remove(out_.filePath("next.djvu"));

        // Once the first document has started and LibreOffice is there, it is held still, so the
        // document cannot finish; a while later, with the document's call waiting on it, it dies.
        QTimer holder;
        bool killed = false;
        QObject::connect(&holder, &QTimer::timeout, [&] {
            const QList<pid_t> servers = ServerPool::instance().processIds();
            const pid_t office = servers.isEmpty() ? 0 : test::OfficeOf(servers.front());
            if (office <= 0) return;
            holder.stop();
            ::kill(office, SIGSTOP);
            QTimer::singleShot(2000, [&, server = servers.front(), office] {
                killed = ::kill(killOffice ? office : server, SIGKILL) == 0;
                ::kill(office, SIGCONT);
            });
        });
        const QList<DocumentResult> results =
            run({{first, out_.filePath("report.djvu")}, {second, out_.filePath("next.djvu")}},
                [&](int index) {
                    if (index == 0) holder.start(5);
                });

        ASSERT_TRUE(killed);
        ASSERT_EQ(results.size(), 2);
        EXPECT_EQ(results[0].status, DocumentStatus::Failed);
        EXPECT_EQ(FailureKindToken(results[0].kind), "word-processor-crashed");
        EXPECT_EQ(results[0].reason.toStdString(),
                  "the word-processor server stopped unexpectedly while converting report.docx");
        EXPECT_EQ(results[1].status, DocumentStatus::Converted) << results[1].reason.toStdString();
        EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"next.djvu"});
    }
}

// The output folder taken away mid-run: the document it took with it, and every later one, is
// reported with that cause (not rendered into nowhere, not "does not exist"), the run fails, and
// nothing of it is left anywhere.
TEST_F(BatchFailureKindsTest, AnOutputFolderRemovedMidRunFailsTheRestWithThatCause) {
    QStringList documents;
    for (int i = 0; i < 6; ++i) {
        QByteArray rtf = "{\\rtf1\\ansi\\f0\\fs24 ";
        for (int p = 0; p < 200; ++p) rtf += "Document " + QByteArray::number(i) + ".\\par ";
        documents << add("many", QString("doc%1.doc").arg(i), rtf + "}");
    }
    const QString gone = out_.filePath("gone");
    const QString tmp = out_.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(gone) && QDir().mkpath(tmp));
    QProcess convert;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", tmp);
    convert.setProcessEnvironment(environment);
    convert.start(QN_PROGRAM_DIR "/quennivar-convert",
                  QStringList{"-j", "1", "-o", gone} + documents);
    ASSERT_TRUE(convert.waitForStarted());
    const auto aResult = [&] { return !QDir(gone).entryList({"*.djvu"}, QDir::Files).isEmpty(); };
    while (convert.state() == QProcess::Running && !aResult()) convert.waitForReadyRead(100);
    ASSERT_EQ(convert.state(), QProcess::Running) << convert.readAllStandardError().toStdString();
    // The run may add a file while the folder is being emptied: then it is emptied again.
    for (int tries = 0; tries < 100 && QFileInfo::exists(gone); ++tries)
        QDir(gone).removeRecursively();
    ASSERT_FALSE(QFileInfo::exists(gone));
    ASSERT_TRUE(convert.waitForFinished(300000));

    const QString out = QString::fromUtf8(convert.readAllStandardOutput());
    const QString err = QString::fromUtf8(convert.readAllStandardError());
    EXPECT_EQ(convert.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(out.contains("converted " + documents.first())) << out.toStdString();
    int failed = 0;
    for (const QString& line : err.split('\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith("FAILED ")) continue;
        ++failed;
        EXPECT_TRUE(line.endsWith(": the output folder does not exist")) << line.toStdString();
    }
    EXPECT_GE(failed, 1);
    EXPECT_TRUE(err.contains("FAILED " + documents.last() + ": the output folder does not exist"))
        << err.toStdString();
    EXPECT_TRUE(out.contains(QString("%1 failed, 0 skipped").arg(failed))) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(gone)) << "nothing made it again";
    EXPECT_EQ(QDir(tmp).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{});
}

}  // namespace
}  // namespace qn
