// quennivar-convert as a batch tool: two runs at once through GNU parallel into one folder, a run
// stopped with a signal (also while two documents render at once), a run killed outright that the
// next run cleans up after, and the window's run beside it. Each document carries a word of its
// own, so a swapped PDF shows.

#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>

#include "convert/conversion_run.h"
#include "convert/djvu_structure.h"
#include "convert/pdf_writer_record.h"
#include "djvu_text.h"
#include "platform/printer_list.h"
#include "platform/registry.h"
#include "platform/running_objects.h"
#include "process_probe.h"
#include "temp_registry.h"
#include "test_run_host.h"
#include "word_server_setup.h"

using namespace qn;

namespace {

QString program(const char* name) {
    return QStringLiteral(QN_PROGRAM_DIR "/") + name;
}

class ConvertBatchTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::RegisterWordServer();
        AddPrinter("Velmarist PDF Writer", "CPW2:");
        QDir().mkpath(dir_.filePath("in"));
        QDir().mkpath(dir_.filePath("out"));
        QDir().mkpath(dir_.filePath("tmp"));
    }

    // `count` documents, each a page of text with its own word ("word0", "word1", ...),
    // written as RTF under a .doc name, as Word itself saves RTF when asked to.
    QStringList makeDocuments(int count, int paragraphs = 1) {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const QString path = dir_.filePath(QString("in/doc%1.doc").arg(i));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 ");
            for (int p = 0; p < paragraphs; ++p)
                file.write(QString("Document word%1 paragraph %2.\\par ").arg(i).arg(p).toUtf8());
            file.write("}");
            paths << path;
        }
        return paths;
    }

    QStringList outputEntries() const {
        return QDir(dir_.filePath("out")).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    QStringList tmpEntries() const {
        return QDir(dir_.filePath("tmp"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TMPDIR", dir_.filePath("tmp"));
        env.insert("XDG_CACHE_HOME", dir_.filePath("cache"));  // the servers' private folders
        return env;
    }

    // Starts a run over `documents` into the output folder.
    void startRun(QProcess& convert, const QStringList& documents) const {
        convert.setProcessEnvironment(environment());
        convert.start(program("quennivar-convert"),
                      QStringList{"-q", "-j", "2", "-o", dir_.filePath("out")} + documents);
        ASSERT_TRUE(convert.waitForStarted());
    }

    // Waits (bounded) while `convert` runs until `seen` holds.
    static bool waitWhileRunning(QProcess& convert, const std::function<bool()>& seen) {
        const QDeadlineTimer deadline(300000);
        while (convert.state() == QProcess::Running && !seen() && !deadline.hasExpired())
            convert.waitForReadyRead(20);
        return seen();
    }

    int hiddenPdfsInOutput() const {
        int count = 0;
        for (const QString& name : outputEntries())
            if (name.startsWith('.') && name.endsWith(".pdf")) ++count;
        return count;
    }

    bool hiddenFileInOutput() const {
        for (const QString& name : outputEntries())
            if (name.startsWith('.')) return true;
        return false;
    }

    // Only complete DjVu results, under their own names.
    void expectOnlyCompleteResults(int count) const {
        const QStringList names = outputEntries();
        EXPECT_EQ(names.size(), count) << names.join(' ').toStdString();
        for (const QString& name : names) {
            EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
            EXPECT_TRUE(DjvuPageCount(dir_.filePath("out/" + name)).has_value())
                << name.toStdString();
        }
    }

    test::TempRegistry registry_;
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(ConvertBatchTest, TwoRunsAtOnceThroughGnuParallelNeverSwapDocuments) {
    const QStringList documents = makeDocuments(8);
    QProcess parallel;
    parallel.setProcessEnvironment(environment());
    // Two processes, each given half of the documents, into one output folder.
    parallel.start("parallel",
                   QStringList{"--will-cite", "-j2", "-N4", program("quennivar-convert"), "-q",
                               "-o", dir_.filePath("out"), "{}", ":::"} +
                       documents);
    ASSERT_TRUE(parallel.waitForFinished(600000));
    EXPECT_EQ(parallel.exitCode(), 0) << parallel.readAllStandardError().toStdString();

    for (int i = 0; i < documents.size(); ++i) {
        const QString djvu = dir_.filePath(QString("out/doc%1.djvu").arg(i));
        ASSERT_TRUE(DjvuPageCount(djvu).has_value()) << djvu.toStdString();
        const QString text = test::DjvuText(djvu);
        EXPECT_TRUE(text.contains(QString("word%1 ").arg(i))) << text.toStdString();
        for (int j = 0; j < documents.size(); ++j)
            if (j != i) {
                EXPECT_FALSE(text.contains(QString("word%1 ").arg(j)));
            }
    }
    EXPECT_EQ(outputEntries().size(), documents.size()) << "no intermediate PDF is left";
    EXPECT_EQ(tmpEntries(), QStringList{});
}

// A crash, an OOM kill or kill -9 takes the CLI alone: its children die with it, and the next run
// into the same folder removes what the dead one left there, in TMPDIR and in the runtime folder.
TEST_F(ConvertBatchTest, AfterKillNineTheNextRunLeavesOnlyCompleteResults) {
    const QStringList documents = makeDocuments(6, 400);
    QProcess killed;
    startRun(killed, documents);
    // Killed while a PDF or DjVu of its own is in the output folder and a converter's scratch
    // folder in TMPDIR.
    ASSERT_TRUE(
        waitWhileRunning(killed, [&] { return hiddenFileInOutput() && !tmpEntries().isEmpty(); }));
    QList<pid_t> descendants = test::ChildrenOf(pid_t(killed.processId()));
    for (int i = 0; i < descendants.size(); ++i) descendants += test::ChildrenOf(descendants[i]);
    ASSERT_FALSE(descendants.isEmpty());
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    for (pid_t pid : descendants) EXPECT_TRUE(test::WaitUntilEnded(pid, 30000)) << pid;
    // A server started after the list above was taken ends too; its entry names it.
    for (const RotEntry& entry : RotEntries("Word.Application"))
        EXPECT_TRUE(test::WaitUntilEnded(pid_t(entry.pid), 30000)) << entry.pid;
    EXPECT_TRUE(hiddenFileInOutput() && !tmpEntries().isEmpty()) << "the killed run left its files";

    QProcess next;
    startRun(next, documents);
    ASSERT_TRUE(next.waitForFinished(600000));
    EXPECT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    expectOnlyCompleteResults(documents.size());
    EXPECT_EQ(tmpEntries(), QStringList{});
    EXPECT_EQ(QDir(dir_.filePath("cache/quennivar")).entryList({"wordserver-*"}, QDir::Dirs),
              QStringList{});
    const QStringList rot =
        QDir(RotFolder())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_EQ(rot, QStringList{}) << rot.join(' ').toStdString();
}

// A run that starts while another writes into the same folder removes nothing of the live one's.
TEST_F(ConvertBatchTest, ARunBesideALiveOneSweepsNothingOfIts) {
    const QStringList documents = makeDocuments(8, 400);
    QProcess first;
    startRun(first, documents.mid(0, 4));
    ASSERT_TRUE(waitWhileRunning(first, [&] { return hiddenFileInOutput(); }));
    QProcess second;
    startRun(second, documents.mid(4));
    ASSERT_TRUE(first.waitForFinished(600000));
    ASSERT_TRUE(second.waitForFinished(600000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    expectOnlyCompleteResults(documents.size());
    EXPECT_EQ(tmpEntries(), QStringList{});
}

TEST_F(ConvertBatchTest, SigintSigtermAndSighupStopCleanlyWithTheSummarySoFar) {
    const QStringList documents = makeDocuments(12, 400);
    for (const auto& [signal, status] :
         {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
        SCOPED_TRACE(signal);
        for (const QString& name : outputEntries()) QFile::remove(dir_.filePath("out/" + name));
        QProcess convert;
        convert.setProcessEnvironment(environment());
        convert.start(program("quennivar-convert"),
                      QStringList{"-j", "2", "-o", dir_.filePath("out")} + documents);
        ASSERT_TRUE(convert.waitForStarted());
        // Stop it while it is busy: once the first result is there.
        const auto aResult = [&] {
            for (const QString& name : outputEntries())
                if (!name.startsWith('.') && name.endsWith(".djvu")) return true;
            return false;
        };
        while (convert.state() == QProcess::Running && !aResult()) convert.waitForReadyRead(100);
        ::kill(static_cast<pid_t>(convert.processId()), signal);
        ASSERT_TRUE(convert.waitForFinished(120000));

        EXPECT_EQ(convert.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(convert.exitCode(), status) << convert.readAllStandardError().toStdString();
        EXPECT_TRUE(QString::fromUtf8(convert.readAllStandardOutput()).contains("converted"));
        for (const QString& name : outputEntries()) {
            EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
            EXPECT_TRUE(DjvuPageCount(dir_.filePath("out/" + name)).has_value())
                << name.toStdString();
        }
        EXPECT_EQ(tmpEntries(), QStringList{});
    }
}

TEST_F(ConvertBatchTest, SigtermWhileTwoDocumentsRenderLeavesNothingBehind) {
    const QStringList documents = makeDocuments(6, 400);
    QProcess convert;
    convert.setProcessEnvironment(environment());
    convert.start(
        program("quennivar-convert"),
        QStringList{"-q", "-j", "1", "--render-jobs", "2", "-o", dir_.filePath("out")} + documents);
    ASSERT_TRUE(convert.waitForStarted());
    const auto offices = [&] {
        QList<pid_t> found;
        for (pid_t child : test::ChildrenOf(pid_t(convert.processId())))
            if (const pid_t office = test::OfficeOf(child)) found << office;
        return found;
    };
    // Two renders under way: two PDFs named, each on a LibreOffice of its own.
    ASSERT_TRUE(waitWhileRunning(
        convert, [&] { return hiddenPdfsInOutput() == 2 && offices().size() == 2; }));
    const QList<pid_t> running = offices();
    ::kill(pid_t(convert.processId()), SIGTERM);
    ASSERT_TRUE(convert.waitForFinished(120000));

    EXPECT_EQ(convert.exitCode(), 143) << convert.readAllStandardError().toStdString();
    for (pid_t office : running) EXPECT_TRUE(test::WaitUntilEnded(office, 30000)) << office;
    for (const QString& name : outputEntries()) {
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
        EXPECT_TRUE(DjvuPageCount(dir_.filePath("out/" + name)).has_value()) << name.toStdString();
    }
    EXPECT_EQ(tmpEntries(), QStringList{});
    EXPECT_EQ(QDir(dir_.filePath("cache/quennivar")).entryList({"wordserver-*"}, QDir::Dirs),
              QStringList{});
}

// The window's run keeps the per-user record and lock while quennivar-convert renders on two
// instances that name their own PDFs: no document gets another's PDF.
TEST_F(ConvertBatchTest, AWindowRunBesideAConvertRunSwapsNoPdf) {
    const QStringList documents = makeDocuments(10);
    QProcess convert;
    convert.setProcessEnvironment(environment());
    convert.start(program("quennivar-convert"),
                  QStringList{"-q", "-j", "2", "--render-jobs", "2", "-o", dir_.filePath("out")} +
                      documents.mid(0, 6));
    ASSERT_TRUE(convert.waitForStarted());
    ASSERT_TRUE(waitWhileRunning(convert, [&] { return hiddenPdfsInOutput() > 0; }));

    int argc = 1;
    char name[] = "convert_batch_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QString window = dir_.filePath("window");
    QDir().mkpath(window);
    test::TestRunHost host;
    host.folderText = window + "/";
    for (const QString& document : documents.mid(6)) host.files.Add(document);
    ConversionRun(host).PushButton3_Click();

    ASSERT_TRUE(convert.waitForFinished(600000));
    EXPECT_EQ(convert.exitCode(), 0) << convert.readAllStandardError().toStdString();
    EXPECT_EQ(host.failed_, QStringList{});
    for (int i = 0; i < documents.size(); ++i) {
        const QString djvu =
            QString("%1/doc%2.djvu").arg(i < 6 ? dir_.filePath("out") : window).arg(i);
        EXPECT_TRUE(test::DjvuText(djvu).contains(QString("word%1 ").arg(i))) << djvu.toStdString();
    }
    Registry registry;
    EXPECT_EQ(registry.queryValue(PdfWriterKeyPath(), "OutputFile")->data, QByteArray());
    EXPECT_EQ(registry.queryValue(PdfWriterKeyPath(), "BypassSaveAs")->data, QByteArray("0"));
    EXPECT_EQ(tmpEntries(), QStringList{});
}
