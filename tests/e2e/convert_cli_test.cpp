// quennivar-convert as scripts use it: its options, the documents it takes, its lines, its
// report, its summary and its exit status.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>

#include "platform/printer_list.h"
#include "platform/registry.h"
#include "run_tool.h"
#include "temp_registry.h"
#include "word_server_setup.h"

using namespace qn;

namespace {

using test::ToolResult;

constexpr int kRunMs = 300000;

ToolResult convert(const QStringList& args) {
    return test::RunTool(QStringLiteral("quennivar-convert"), args, kRunMs);
}

// Runs quennivar-convert with `args` followed by what the shell's `glob` expands to: the only
// way to hand it a name whose bytes are not UTF-8 (QProcess encodes every argument as UTF-8).
// The glob is matched byte by byte, whatever the locale.
ToolResult convertWithGlob(const QStringList& args, const QString& glob) {
    const QString script =
        "export LC_ALL=C; set -- \"$@\" " + glob + "; unset LC_ALL; exec \"$0\" \"$@\"";
    QProcess process;
    process.start("/bin/sh", QStringList{"-c", script, QN_PROGRAM_DIR "/quennivar-convert"} + args);
    process.closeWriteChannel();
    if (!process.waitForFinished(kRunMs)) return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// True when djvulibre decodes every page of the file.
bool DjvuDecodes(const QString& path) {
    QProcess process;
    process.start("ddjvu", {"-format=tiff", "-scale=10", path, path + ".tif"});
    const bool decoded = process.waitForFinished(60000) && process.exitCode() == 0;
    QFile::remove(path + ".tif");
    return decoded;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file named by raw bytes, which need not be UTF-8.
void MakeRawFile(const QByteArray& path, const QByteArray& bytes) {
    FILE* file = std::fopen(path.constData(), "w");
    ASSERT_NE(file, nullptr) << path.constData();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
    std::fclose(file);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

class ConvertCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::RegisterWordServer();
        AddPrinter("Velmarist PDF Writer", "CPW2:");
        QDir().mkpath(dir.filePath("in/sub"));
        QDir().mkpath(dir.filePath("out"));
        QFile::copy(QN_PROGRAM_DIR "/Samples/Meeting Minutes.doc", dir.filePath("in/a.doc"));
        QFile::copy(QN_CORPUS_DIR "/poi__stress025.docx", dir.filePath("in/sub/broken.docx"));
    }

    // QTemporaryDir cannot remove names that are not UTF-8.
    void TearDown() override {
        std::filesystem::remove_all(QFile::encodeName(dir.path()).toStdString());
    }

    QString in(const QString& name) const { return dir.filePath("in/" + name); }
    QString out(const QString& name) const { return dir.filePath("out/" + name); }
    QStringList outputFiles() const {
        return QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    test::TempRegistry registry;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(ConvertCliTest, FoldersAreScannedAndAFailureSetsTheExitStatus) {
    const ToolResult missing = convert({"--output-folder", dir.filePath("nowhere"), in("")});
    EXPECT_EQ(missing.exitCode, 3) << "the output folder does not exist";
    EXPECT_TRUE(
        missing.err.contains("the output folder " + dir.filePath("nowhere") + " does not exist"))
        << missing.err.toStdString();

    const ToolResult run = convert({"--output-folder", out(""), in("")});
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("converted " + in("a.doc") + " -> " + out("a.djvu") + "\n"))
        << run.out.toStdString();
    EXPECT_TRUE(
        run.err.contains("FAILED " + in("sub/broken.docx") + ": damaged or not a Word document\n"))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("support")) << "plain words, not the error box";
    EXPECT_TRUE(run.out.contains("1 converted, 1 failed, 0 skipped, "));
    EXPECT_TRUE(run.out.contains("failed:\n  " + in("sub/broken.docx") +
                                 ": damaged or not a Word document\n"))
        << run.out.toStdString();
    EXPECT_EQ(outputFiles(), QStringList{"a.djvu"}) << "no PDF or partial file is left";
}

TEST_F(ConvertCliTest, BesideTheSourcesAllConvertAndTheStatusIsZero) {
    const ToolResult r = convert({"--beside-source", in("a.doc")});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(QFile::exists(in("a.djvu")));
    EXPECT_EQ(QDir(in("")).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "only the source and its DjVu file";
}

TEST_F(ConvertCliTest, BadUsageIsRefused) {
    const QString doc = in("a.doc");
    for (const QStringList& args : {
             QStringList{},
             QStringList{in("")},
             QStringList{"--beside-source", "--output-folder", "/tmp", "x"},
             QStringList{"--bogus", "x"},
             QStringList{"--beside-source"},
             QStringList{"--beside-source", "-j", "0", doc},
             QStringList{"--beside-source", "--jobs", "many", doc},
             QStringList{"--beside-source", "-q", "-v", doc},
             QStringList{"-o", "/tmp", "-o", "/var", doc},
             QStringList{"--beside-source", "--extension", "", doc},
             QStringList{"--beside-source", "--report"},
         }) {
        const ToolResult r = convert(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("quennivar-convert: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("quennivar-convert --help")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_EQ(outputFiles(), QStringList{}) << "nothing ran";
    EXPECT_FALSE(QFile::exists(in("a.djvu")));
}

TEST_F(ConvertCliTest, HelpAndVersion) {
    for (const char* option : {"--help", "-h"}) {
        const ToolResult help = convert({option});
        EXPECT_EQ(help.exitCode, 0) << option;
        EXPECT_TRUE(help.out.startsWith("Usage: quennivar-convert (-o DIR | --beside-source)"));
        for (const char* named :
             {"--jobs", "--output-folder", "--beside-source", "--extension", "--skip-existing",
              "--report", "--quiet", "--verbose", "--force", "--version"})
            EXPECT_TRUE(help.out.contains(named)) << named;
    }
    // The version is the project's, as CMake declares it.
    const QString cmake = QString::fromUtf8(ReadAll(QN_SOURCE_DIR "/CMakeLists.txt"));
    const QString version =
        QRegularExpression("project\\(Quennivar VERSION ([0-9.]+)").match(cmake).captured(1);
    ASSERT_FALSE(version.isEmpty());
    const ToolResult r = convert({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "quennivar-convert " + version + "\n");
}

TEST_F(ConvertCliTest, TheRunDoesNotStartWithoutTheVirtualPrinter) {
    ASSERT_TRUE(RemovePrinter("Velmarist PDF Writer"));
    const ToolResult r = convert({"-o", out(""), in("a.doc")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.err.contains("\"Velmarist PDF Writer\" is not installed")) << r.err.toStdString();
    EXPECT_EQ(outputFiles(), QStringList{});
}

TEST_F(ConvertCliTest, TheRunDoesNotStartWhenTheWordProcessorCannotBeCreated) {
    Registry().setValue("Software\\Classes\\Word.Application\\LocalServer", QString(), REG_SZ,
                        "/nowhere/quennivar-wordserver");
    const ToolResult r = convert({"-o", out(""), in("a.doc")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.err.contains("the word processor does not answer: ")) << r.err.toStdString();
    EXPECT_EQ(r.err.count("FAILED"), 0) << "not one failure per document";
    EXPECT_EQ(outputFiles(), QStringList{});
}

TEST_F(ConvertCliTest, AFolderGivesItsWordDocumentsOnly) {
    QFile::remove(in("sub/broken.docx"));
    WriteFile(in("README.md"), "# not a document\n");
    WriteFile(in("sub/notes.txt"), "plain text\n");
    QFile::copy(QN_PROGRAM_DIR "/Samples/Illustrated Memo.docx", in("sub/memo.docx"));

    const ToolResult r = convert({"-o", out(""), in("")});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_EQ(outputFiles(), (QStringList{"a.djvu", "memo.djvu"}));
    EXPECT_FALSE(r.out.contains("README")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("notes")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("2 converted, 0 failed, 0 skipped"));

    // Another extension takes its files instead.
    const ToolResult txt = convert({"-o", out(""), "--extension", "txt", in("")});
    EXPECT_TRUE((txt.out + txt.err).contains(in("sub/notes.txt"))) << txt.out.toStdString();
    EXPECT_FALSE((txt.out + txt.err).contains(in("a.doc"))) << "only .txt files";
    EXPECT_FALSE((txt.out + txt.err).contains("README"));
}

TEST_F(ConvertCliTest, AMissingPathFailsAndANonUtf8NameIsSkippedWithItsBytesShown) {
    QFile::remove(in("sub/broken.docx"));
    // A document, a text file and a folder whose names are not UTF-8.
    const QByteArray root = QFile::encodeName(dir.path());
    MakeRawFile(root + "/in/sub/bad\xff.doc", ReadAll(in("a.doc")));
    MakeRawFile(root + "/in/sub/other\xff.txt", "not taken: not a Word document");
    ASSERT_EQ(::mkdir((root + "/\xfe"
                              "dir")
                          .constData(),
                      0755),
              0);

    const ToolResult r = convertWithGlob({"-o", out(""), in(""), dir.filePath("gone.docx")},
                                         "'" + dir.path() + "'/?dir");
    EXPECT_EQ(r.exitCode, 1) << "a missing path fails the run";
    EXPECT_TRUE(r.err.contains("FAILED " + dir.filePath("gone.docx") + ": does not exist\n"))
        << r.err.toStdString();
    EXPECT_TRUE(
        r.out.contains("skipped " + in("sub/bad\\xff.doc") + ": the name is not valid UTF-8\n"))
        << r.out.toStdString();
    EXPECT_TRUE(
        r.out.contains("skipped " + dir.path() + "/\\xfedir: the name is not valid UTF-8\n"))
        << r.out.toStdString();
    EXPECT_FALSE(r.err.contains("xfe")) << "never reported as missing: " << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("1 converted, 1 failed, 2 skipped, ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("failed:\n  " + dir.filePath("gone.docx") + ": does not exist\n"));
    EXPECT_TRUE(r.out.contains("skipped, the name is not valid UTF-8:\n  " +
                               in("sub/bad\\xff.doc") + "\n  " + dir.path() + "/\\xfedir\n"))
        << r.out.toStdString();

    // Skipped names alone do not fail the run.
    const ToolResult skippedOnly =
        convertWithGlob({"-o", out("")}, "'" + dir.path() + "'/in/sub/bad?.doc");
    EXPECT_EQ(skippedOnly.exitCode, 0) << skippedOnly.out.toStdString();
    EXPECT_TRUE(skippedOnly.out.contains("0 converted, 0 failed, 1 skipped, "));
}

TEST_F(ConvertCliTest, TheReportHasOneTabSeparatedLinePerDocument) {
    const QString report = dir.filePath("report.tsv");
    const ToolResult r =
        convert({"-o", out(""), "--report", report, in(""), dir.filePath("gone.docx")});
    EXPECT_EQ(r.exitCode, 1);
    const QStringList lines = QString::fromUtf8(ReadAll(report)).split('\n');
    ASSERT_EQ(lines.size(), 4) << "three lines and the final line break";
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[0], dir.filePath("gone.docx") + "\tfailed\t\t0\t0.0\tdoes not exist");

    const QStringList converted = lines[1].split('\t');
    ASSERT_EQ(converted.size(), 6) << lines[1].toStdString();
    EXPECT_EQ(converted[0], in("a.doc"));
    EXPECT_EQ(converted[1], "converted");
    EXPECT_EQ(converted[2], out("a.djvu"));
    EXPECT_GE(converted[3].toInt(), 1) << "pages";
    bool numeric = false;
    EXPECT_GT(converted[4].toDouble(&numeric), 0.0);
    EXPECT_TRUE(numeric) << converted[4].toStdString();
    EXPECT_EQ(converted[5], "");

    const QStringList failed = lines[2].split('\t');
    ASSERT_EQ(failed.size(), 6) << lines[2].toStdString();
    EXPECT_EQ(failed[0], in("sub/broken.docx"));
    EXPECT_EQ(failed[1], "failed");
    EXPECT_EQ(failed[5], "damaged or not a Word document");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.tsv"})
        << "no temporary file is left beside the report";

    const ToolResult noFolder =
        convert({"-o", out(""), "--report", dir.filePath("none/r.tsv"), in("a.doc")});
    EXPECT_EQ(noFolder.exitCode, 3) << "the report could never be written";
}

TEST_F(ConvertCliTest, SkipExistingLeavesACompleteDjvuAndRedoesATruncatedOne) {
    ASSERT_EQ(convert({"-o", out(""), in("a.doc")}).exitCode, 0);
    const QByteArray complete = ReadAll(out("a.djvu"));
    ASSERT_GT(complete.size(), 100);
    ASSERT_TRUE(DjvuDecodes(out("a.djvu")));
    const QDateTime written = QFileInfo(out("a.djvu")).lastModified();

    const ToolResult second = convert({"-o", out(""), "--skip-existing", in("a.doc")});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.out.contains("skipped " + in("a.doc") + "\n")) << second.out.toStdString();
    EXPECT_TRUE(second.out.contains("0 converted, 0 failed, 1 skipped, "));
    EXPECT_EQ(QFileInfo(out("a.djvu")).lastModified(), written) << "left alone";

    WriteFile(out("a.djvu"), complete.left(complete.size() / 2));
    ASSERT_FALSE(DjvuDecodes(out("a.djvu"))) << "the cut file is broken";
    const ToolResult third = convert({"-o", out(""), "--skip-existing", in("a.doc")});
    EXPECT_EQ(third.exitCode, 0);
    EXPECT_TRUE(third.out.contains("converted " + in("a.doc") + " -> " + out("a.djvu")))
        << third.out.toStdString();
    EXPECT_TRUE(DjvuDecodes(out("a.djvu"))) << "whole again";

    // Without the option a complete DjVu is converted again.
    const ToolResult again = convert({"-o", out(""), in("a.doc")});
    EXPECT_TRUE(again.out.contains("1 converted, 0 failed, 0 skipped"));
}

TEST_F(ConvertCliTest, QuietPrintsOnlyFailuresAndTheSummary) {
    const ToolResult r = convert({"-o", out(""), "-q", in("")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.startsWith("1 converted, 1 failed, 0 skipped, ")) << r.out.toStdString();
    EXPECT_TRUE(r.err.startsWith("FAILED " + in("sub/broken.docx") + ": ")) << r.err.toStdString();
}

TEST_F(ConvertCliTest, OnATerminalOneStatusLineIsUpdatedInPlace) {
    // script(1) gives the run a pseudo-terminal for its standard output.
    QProcess process;
    process.start("script", {"-qefc",
                             QStringLiteral(QN_PROGRAM_DIR "/quennivar-convert -o '%1' '%2' '%3'")
                                 .arg(out(""), in("a.doc"), in("sub/broken.docx")),
                             "/dev/null"});
    ASSERT_TRUE(process.waitForFinished(kRunMs));
    const QString terminal = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 1) << terminal.toStdString();
    EXPECT_TRUE(terminal.contains("2/2 done, 1 failed, ")) << terminal.toStdString();
    EXPECT_TRUE(terminal.contains("\r\x1b[K")) << "redrawn in place";
    EXPECT_FALSE(terminal.contains("converted " + in("a.doc"))) << "no line per document";
    EXPECT_TRUE(terminal.contains("FAILED " + in("sub/broken.docx") + ": "));
    EXPECT_TRUE(terminal.contains("1 converted, 1 failed, 0 skipped, "));
}

TEST_F(ConvertCliTest, AFailureIsOneLineOfPlainWords) {
    const QString locked = QN_CORPUS_DIR "/msoffcrypto__rc4cryptoapi_password.doc";
    const ToolResult r = convert({"-o", out(""), locked});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "FAILED " + locked + ": password-protected\n");
    EXPECT_TRUE(r.out.startsWith("0 converted, 1 failed, 0 skipped, ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("failed:\n  " + locked + ": password-protected\n"));
}
