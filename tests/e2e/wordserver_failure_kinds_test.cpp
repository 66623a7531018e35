// How a failure ends, end to end on the real server and LibreOffice: a document that cannot be
// opened or printed fails with its reason and leaves LibreOffice running for the next document
// (same server, same soffice); a LibreOffice that hangs or crashes is replaced, and the client
// does not reuse that server. Full and read-only folders are tmpfs mounts in a mount namespace of
// this test's own; without the right to make them those cases are skipped.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <optional>

#include "convert/pdf_writer_record.h"
#include "convert/word1.h"
#include "platform/automation_client.h"
#include "platform/printer_list.h"
#include "platform/runtime_error.h"
#include "platform/server_pool.h"
#include "process_probe.h"
#include "temp_registry.h"
#include "word_server_setup.h"

namespace qn {
namespace {

const QString kVirtual = QStringLiteral("Velmarist PDF Writer on CPW2:");

QString corpus(const char* name) {
    return QStringLiteral(QN_CORPUS_DIR "/") + QString::fromLatin1(name);
}

// Mounts stay in this process's own mount namespace: nobody else sees them, and they go with it.
bool MountTmpfs(const QString& folder, const char* options, bool readOnly) {
    static const bool ownNamespace =
        unshare(CLONE_NEWNS) == 0 &&
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    if (!ownNamespace) return false;
    return mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs",
                 MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0), options) == 0;
}

// Fills the file system of `folder` to the last byte.
void FillUp(const QString& folder) {
    QFile filler(folder + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    for (qint64 chunk = 1 << 20; chunk > 0; chunk /= 2) {
        const QByteArray block(chunk, 'x');
        while (filler.write(block) == chunk && filler.flush()) {
        }
    }
}

// What goes wrong, and how: the ones from PrintToReadOnlyFolder on fail a print.
enum class Failure {
    OpenPasswordProtected,
    OpenEmptyFile,
    OpenUnreadable,
    PrintToReadOnlyFolder,
    PrintToFullFolder,
    LibreOfficeWritesIntoAFullFolder,
    LibreOfficeHangs,
    LibreOfficeCrashes,
};

struct Kind {
    const char* name;
    Failure failure;
    const char* prefix;  // how the error text begins
    const char* reason;  // a part of it; "%1" is the folder or document concerned
    bool keepsOffice;    // the next document is served by the same server and soffice
    FailureKind kind;    // as the client gets it
};

void PrintTo(const Kind& kind, std::ostream* os) {
    *os << kind.name;
}

class WordServerFailureKindTest : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override {
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
        test::RegisterWordServer();
        AddPrinter(QStringLiteral("Velmarist PDF Writer"), QStringLiteral("CPW2:"));
        ServerPool::instance().terminateAll();  // a server started with this test's settings
    }
    void TearDown() override {
        ServerPool::instance().terminateAll();
        qunsetenv("QN_WORDSERVER_CALL_TIMEOUT_MS");
        if (cache_ && cache_->isNull())
            qunsetenv("XDG_CACHE_HOME");
        else if (cache_)
            qputenv("XDG_CACHE_HOME", *cache_);
        umount2(QFile::encodeName(mounted_.path()).constData(), MNT_DETACH);
    }

    Dispatch openGood() {
        Dispatch word = CreateObject(QStringLiteral("Word.Application"));
        word.put("DisplayAlerts", Variant(false));
        word.get("Documents").toObject().call("Open", {Variant(good_)});
        word.put("ActivePrinter", Variant(kVirtual));
        return word;
    }

    // The server in service and its soffice (processes being retired are listed after it).
    static std::pair<pid_t, pid_t> processes() {
        const QList<pid_t> servers = ServerPool::instance().processIds();
        if (ServerPool::instance().activeCount() != 1) return {0, 0};
        return {servers.front(), test::OfficeOf(servers.front())};
    }

    void mountOrSkip(const char* options, bool readOnly) {
        if (!MountTmpfs(mounted_.path(), options, readOnly))
            GTEST_SKIP() << "no tmpfs can be mounted here: " << strerror(errno);
    }

    test::TempRegistry registry_;
    QTemporaryDir runtime_;
    QTemporaryDir out_;
    QTemporaryDir scratch_;
    QTemporaryDir mounted_;
    std::optional<QByteArray> cache_;
    const QString good_ = corpus("pandoc__tables.docx");
};

TEST_P(WordServerFailureKindTest, FailsWithItsReasonAndKeepsLibreOfficeOnlyWhenItIsFine) {
    const Kind& kind = GetParam();
    QString concerned;  // the folder or document the reason names
    switch (kind.failure) {
        case Failure::PrintToReadOnlyFolder:
            mountOrSkip("size=1m", true);
            concerned = mounted_.path();
            break;
        case Failure::PrintToFullFolder:
            mountOrSkip("size=4k", false);
            concerned = mounted_.path();
            break;
        case Failure::LibreOfficeWritesIntoAFullFolder:
            // The server's private folder, where LibreOffice writes, on a file system to fill.
            mountOrSkip("size=256m", false);
            cache_ = qEnvironmentVariableIsSet("XDG_CACHE_HOME") ? qgetenv("XDG_CACHE_HOME")
                                                                 : QByteArray();
            qputenv("XDG_CACHE_HOME", mounted_.path().toLocal8Bit());
            concerned = mounted_.path();
            break;
        case Failure::LibreOfficeHangs:
            qputenv("QN_WORDSERVER_CALL_TIMEOUT_MS", "3000");
            concerned = good_;
            break;
        case Failure::LibreOfficeCrashes:
            concerned = good_;
            break;
        default:
            break;
    }
    if (IsSkipped()) return;

    const QString empty = scratch_.filePath(QStringLiteral("empty.doc"));
    QFile(empty).open(QIODevice::WriteOnly);
    QString error;
    FailureKind errorKind = FailureKind::None;
    pid_t server = 0, office = 0;
    {
        Dispatch word = openGood();
        std::tie(server, office) = processes();
        ASSERT_GT(office, 0);
        if (kind.failure < Failure::PrintToReadOnlyFolder) {
            // One document per instance, as the run opens them.
            word.call("Quit");
            word = CreateObject(QStringLiteral("Word.Application"));
        }
        const auto open = [&](const QString& path) {
            try {
                word.get("Documents").toObject().call("Open", {Variant(path)});
            } catch (const RuntimeError& e) {
                error = e.description();
                errorKind = e.kind();
            }
        };
        const auto print = [&](const QString& pdf) {
            WritePdfWriterRecord(pdf, "1");
            try {
                word.call("PrintOut", {}, PrintOutArguments(false));
            } catch (const RuntimeError& e) {
                error = e.description();
                errorKind = e.kind();
            }
        };
        switch (kind.failure) {
            case Failure::OpenPasswordProtected:
                open(corpus("poi__PasswordProtected.doc"));
                break;
            case Failure::OpenEmptyFile:
                open(empty);
                break;
            case Failure::OpenUnreadable:
                open(corpus("poi__truncated62886.docx"));
                break;
            case Failure::PrintToReadOnlyFolder:
            case Failure::PrintToFullFolder:
                print(mounted_.filePath(QStringLiteral("x.pdf")));
                EXPECT_EQ(QDir(mounted_.path()).entryList(QDir::Files | QDir::Hidden),
                          QStringList{});
                break;
            case Failure::LibreOfficeWritesIntoAFullFolder:
                FillUp(mounted_.path());
                print(out_.filePath(QStringLiteral("x.pdf")));
                QFile::remove(mounted_.filePath(QStringLiteral("filler")));
                break;
            case Failure::LibreOfficeHangs:
                ASSERT_EQ(kill(office, SIGSTOP), 0);
                print(out_.filePath(QStringLiteral("x.pdf")));
                break;
            case Failure::LibreOfficeCrashes:
                ASSERT_EQ(kill(office, SIGKILL), 0);
                ASSERT_TRUE(test::WaitUntilEnded(office, 10000));
                print(out_.filePath(QStringLiteral("x.pdf")));
                break;
        }
        // A failed Open drops the instance, as the run does; after a failed print it quits.
        if (kind.failure >= Failure::PrintToReadOnlyFolder) word.call("Quit");
    }
    EXPECT_TRUE(error.startsWith(QString::fromUtf8(kind.prefix))) << error.toStdString();
    QString reason = QString::fromUtf8(kind.reason);
    reason.replace(QStringLiteral("%1"), concerned);
    EXPECT_TRUE(error.contains(reason)) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("Code:"))) << error.toStdString();
    EXPECT_EQ(errorKind, kind.kind) << FailureKindToken(errorKind).toStdString();
    EXPECT_TRUE(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // The next document prints, on the same soffice only after a failure that left it fine.
    Dispatch next = openGood();
    const auto [nextServer, nextOffice] = processes();
    const QString pdf = out_.filePath(QStringLiteral("next.pdf"));
    WritePdfWriterRecord(pdf, "1");
    next.call("PrintOut", {}, PrintOutArguments(false));
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("next.pdf")});
    EXPECT_GT(nextOffice, 0);
    if (kind.keepsOffice) {
        EXPECT_EQ(nextServer, server);
        EXPECT_EQ(nextOffice, office);
    } else {
        EXPECT_NE(nextServer, server);
        EXPECT_NE(nextOffice, office);
    }
    next.call("Quit");
}

constexpr char kOpenPrefix[] = "The document could not be opened: ";
constexpr char kPrintPrefix[] = "The virtual printer could not write the PDF: ";

INSTANTIATE_TEST_SUITE_P(
    Kinds, WordServerFailureKindTest,
    ::testing::Values(
        Kind{"PasswordProtected", Failure::OpenPasswordProtected, kOpenPrefix,
             "the document is password-protected", true, FailureKind::PasswordProtected},
        Kind{"EmptyFile", Failure::OpenEmptyFile, kOpenPrefix, "the file is empty", true,
             FailureKind::Empty},
        Kind{"Unreadable", Failure::OpenUnreadable, kOpenPrefix, "LibreOffice cannot read it", true,
             FailureKind::Damaged},
        Kind{"ReadOnlyFolder", Failure::PrintToReadOnlyFolder, kPrintPrefix, "cannot write %1",
             true, FailureKind::OutputFolderNotWritable},
        Kind{"FullFolder", Failure::PrintToFullFolder, kPrintPrefix, "no space left in %1", true,
             FailureKind::NoSpace},
        Kind{"LibreOfficeFindsNoSpace", Failure::LibreOfficeWritesIntoAFullFolder, kPrintPrefix,
             "no space left in %1/", true, FailureKind::NoSpace},
        Kind{"Hang", Failure::LibreOfficeHangs, "LibreOffice did not answer within 3 seconds",
             "while writing the PDF of %1; it was stopped.", false, FailureKind::TimedOut},
        Kind{"Crash", Failure::LibreOfficeCrashes, "LibreOffice ended unexpectedly",
             "LibreOffice ended unexpectedly while writing the PDF of %1.", false,
             FailureKind::WordProcessorCrashed}),
    [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qn
