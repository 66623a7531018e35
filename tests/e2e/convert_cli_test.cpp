// quennivar-convert as scripts use it: its options, the documents it takes, its lines, its
// report, its summary and its exit status.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <filesystem>

#include "inflating_docx.h"
#include "platform/printer_list.h"
#include "platform/registry.h"
#include "run_tool.h"
#include "temp_registry.h"
#include "word_server_setup.h"

using namespace qn;

namespace {

using test::ToolResult;

// The bound, in milliseconds, for each run of the tool. 300000 ms is five minutes. Tests that
// drive a QProcess themselves reuse it for their own waits.
constexpr int kRunMs = 300000;

// Runs the tool by name and waits at most kRunMs. Every test below checks the exit code, standard
// output and standard error that ToolResult carries.
ToolResult convert(const QStringList& args) {
    return test::RunTool(QStringLiteral("quennivar-convert"), args, kRunMs);
}

// Runs quennivar-convert with `args` followed by what the shell's `glob` expands to: the only
// way to hand it a name whose bytes are not UTF-8 (QProcess encodes every argument as UTF-8).
// The glob is matched byte by byte, whatever the locale.
ToolResult convertWithGlob(const QStringList& args, const QString& glob) {
    // With sh -c, the word after the script becomes $0 (the tool's path) and the args become $1
    // onward. The glob is appended unquoted, so it expands under LC_ALL=C, and LC_ALL is unset
    // again before exec hands the expanded list to the tool. Callers must quote the folder part
    // themselves and leave only the wildcard bare, as in "'<dir>'/?dir".
    const QString script =
        "export LC_ALL=C; set -- \"$@\" " + glob + "; unset LC_ALL; exec \"$0\" \"$@\"";
    QProcess process;
    process.start("/bin/sh", QStringList{"-c", script, QN_PROGRAM_DIR "/quennivar-convert"} + args);
    // The tool gets end of file on standard input at once, rather than a pipe that stays open
    // while the test waits.
    process.closeWriteChannel();
    // A run that outlasts kRunMs yields a default ToolResult. A crash reports -1 as its exit code,
    // so it never matches any status a test expects.
    if (!process.waitForFinished(kRunMs)) return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

// True when djvulibre decodes every page of the file.
bool DjvuDecodes(const QString& path) {
    // Decodes the file to TIFF at 10 percent scale. A timeout or a nonzero exit both count as not
    // decoded.
    QProcess process;
    process.start("ddjvu", {"-format=tiff", "-scale=10", path, path + ".tif"});
    const bool decoded = process.waitForFinished(60000) && process.exitCode() == 0;
    // The TIFF lands beside the DjVu file, often in out/. Removing it either way keeps
    // outputFiles() showing only the tool's own files.
    QFile::remove(path + ".tif");
    return decoded;
}

QByteArray ReadAll(const QString& path) {
    // A file that cannot be opened reads as an empty array. Comparing it with real content then
    // fails instead of throwing.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A file named by raw bytes, which need not be UTF-8.
void MakeRawFile(const QByteArray& path, const QByteArray& bytes) {
    // fopen takes the bytes of the path as they are, so a byte such as 0xff reaches the file
    // system unchanged. A failed ASSERT here returns from this helper only, and the test goes on.
    FILE* file = std::fopen(path.constData(), "w");
    ASSERT_NE(file, nullptr) << path.constData();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
    std::fclose(file);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    // The file is closed when QFile leaves scope, so its bytes are on disk before any run that
    // follows.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

class ConvertCliTest : public ::testing::Test {
  protected:
    // Every test starts from the same in/ tree: the sample a.doc at the top and a damaged .docx in
    // in/sub/. Scanning in/ therefore gives one conversion and one failure unless a test removes
    // the damaged file.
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
        // TearDown runs before the members are destroyed, so this byte-path removal empties the
        // folder before QTemporaryDir's own cleanup runs.
        std::filesystem::remove_all(QFile::encodeName(dir.path()).toStdString());
    }

    // With an empty name, in("") and out("") give the folder path with a trailing slash. Tests
    // pass that as a folder argument and compare it inside messages.
    QString in(const QString& name) const { return dir.filePath("in/" + name); }
    QString out(const QString& name) const { return dir.filePath("out/" + name); }
    QStringList outputFiles() const {
        // Lists only files directly in out/, hidden ones included, sorted by name. A dot-prefixed
        // temporary left behind shows up, and lists compare in a fixed order. Subfolders and their
        // contents do not appear.
        return QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    test::TempRegistry registry;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(ConvertCliTest, FoldersAreScannedAndAFailureSetsTheExitStatus) {
    // A missing output folder stops the run before anything else, with status 3.
    const ToolResult missing = convert({"--output-folder", dir.filePath("nowhere"), in("")});
    EXPECT_EQ(missing.exitCode, 3) << "the output folder does not exist";
    EXPECT_TRUE(
        missing.err.contains("the output folder " + dir.filePath("nowhere") + " does not exist"))
        << missing.err.toStdString();

    // Scanning in/ converts a.doc and fails on sub/broken.docx, so the status is 1. The failure
    // appears both as a FAILED line on standard error and in the summary's failed list.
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
    // --beside-source writes the result next to its document, so no output folder is given.
    const ToolResult r = convert({"--beside-source", in("a.doc")});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(QFile::exists(in("a.djvu")));
    // sub/ is a folder and is not counted under QDir::Files, so 2 means exactly a.doc and a.djvu.
    EXPECT_EQ(QDir(in("")).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "only the source and its DjVu file";
}

TEST_F(ConvertCliTest, BadUsageIsRefused) {
    const QString doc = in("a.doc");
    // Each list is a usage error. In order: no arguments, a folder with no destination, both
    // destinations, an unknown option, no documents, zero jobs, a non-numeric job count, -q with
    // -v, a zero timeout, a value given to a flag, an empty extension, and --report without its
    // value.
    for (const QStringList& args : {
             QStringList{},
             QStringList{in("")},
             QStringList{"--beside-source", "--output-folder", "/tmp", "x"},
             QStringList{"--bogus", "x"},
             QStringList{"--beside-source"},
             QStringList{"--beside-source", "-j", "0", doc},
             QStringList{"--beside-source", "--jobs", "many", doc},
             QStringList{"--beside-source", "-q", "-v", doc},
             QStringList{"--beside-source", "--timeout", "0", doc},
             QStringList{"--beside-source", "--quiet=yes", doc},
             QStringList{"--beside-source", "--extension", "", doc},
             QStringList{"--beside-source", "--report"},
         }) {
        // Every refusal gives status 2, one prefixed message ending with the --help hint, and
        // nothing on standard output.
        const ToolResult r = convert(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith("quennivar-convert: ")) << r.err.toStdString();
        EXPECT_TRUE(r.err.endsWith("\nTry 'quennivar-convert --help' for more information.\n"))
            << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // The checks after the loop confirm that not one of these argument lists wrote a result
    // anywhere.
    EXPECT_EQ(outputFiles(), QStringList{}) << "nothing ran";
    EXPECT_FALSE(QFile::exists(in("a.djvu")));
}

TEST_F(ConvertCliTest, HelpAndVersion) {
    // The short and long forms must print the same usage text, naming each option listed below.
    for (const char* option : {"--help", "-h"}) {
        const ToolResult help = convert({option});
        EXPECT_EQ(help.exitCode, 0) << option;
        EXPECT_TRUE(help.out.startsWith("Usage: quennivar-convert (-o DIR | --beside-source)"));
        for (const char* named :
             {"--jobs", "--output-folder", "--beside-source", "--extension", "--skip-existing",
              "--report", "--quiet", "--verbose", "--force", "--version", "--timeout"})
            EXPECT_TRUE(help.out.contains(named)) << named;
        EXPECT_TRUE(help.out.endsWith("Report bugs to: support@quennivar.example.com\n"));
    }
    // The version is the project's, as CMake declares it.
    const QString cmake = QString::fromUtf8(ReadAll(QN_SOURCE_DIR "/CMakeLists.txt"));
    // Takes the version from the project() line of CMakeLists.txt. If the line is not found,
    // captured(1) is empty and the ASSERT stops the test.
    const QString version =
        QRegularExpression("project\\(Quennivar VERSION ([0-9.]+)").match(cmake).captured(1);
    ASSERT_FALSE(version.isEmpty());
    const ToolResult r = convert({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    // The whole version text is compared exactly, so any change to its wording must be made here
    // as well.
    EXPECT_EQ(r.out, "quennivar-convert " + version +
                         "\nCopyright (C) 2026 the Quennivar developers"
                         "\nLicense GPLv3+: GNU GPL version 3 or later "
                         "<https://gnu.org/licenses/gpl.html>\n"
                         "This is free software: you are free to change and redistribute it.\n"
                         "There is NO WARRANTY, to the extent permitted by law.\n");
}

TEST_F(ConvertCliTest, TheRunDoesNotStartWithoutTheVirtualPrinter) {
    // Without the virtual printer the start check fails with status 3, and no file is written.
    ASSERT_TRUE(RemovePrinter("Velmarist PDF Writer"));
    const ToolResult r = convert({"-o", out(""), in("a.doc")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.err.contains("\"Velmarist PDF Writer\" is not installed")) << r.err.toStdString();
    EXPECT_EQ(outputFiles(), QStringList{});
}

TEST_F(ConvertCliTest, TheRunDoesNotStartWhenTheWordProcessorCannotBeCreated) {
    // Points the server's LocalServer registry value at a path that does not exist, so the word
    // processor cannot be created. The run then refuses once, with status 3, instead of failing
    // every document.
    Registry().setValue("Software\\Classes\\Word.Application\\LocalServer", QString(), REG_SZ,
                        "/nowhere/quennivar-wordserver");
    const ToolResult r = convert({"-o", out(""), in("a.doc")});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.err.contains("the word processor does not answer: ")) << r.err.toStdString();
    EXPECT_EQ(r.err.count("FAILED"), 0) << "not one failure per document";
    EXPECT_EQ(outputFiles(), QStringList{});
}

TEST_F(ConvertCliTest, AFolderGivesItsWordDocumentsOnly) {
    // With the damaged file gone, every document left converts. The added README.md and notes.txt
    // test the folder filter, and the .rtf and .docx test the types it accepts.
    QFile::remove(in("sub/broken.docx"));
    WriteFile(in("README.md"), "# not a document\n");
    WriteFile(in("sub/notes.txt"), "plain text\n");
    WriteFile(in("sub/letter.rtf"), "{\\rtf1\\ansi A letter.\\par}\n");
    QFile::copy(QN_PROGRAM_DIR "/Samples/Illustrated Memo.docx", in("sub/memo.docx"));

    const ToolResult r = convert({"-o", out(""), in("")});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.toStdString();
    // The three results come from a.doc, sub/letter.rtf and sub/memo.docx. Because sub/ results
    // land flat in out/, the names must not collide.
    EXPECT_EQ(outputFiles(), (QStringList{"a.djvu", "letter.djvu", "memo.djvu"}))
        << "an .rtf is one of the types a folder yields";
    EXPECT_FALSE(r.out.contains("README")) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains("notes")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("3 converted, 0 failed, 0 skipped"));

    // Another extension takes its files instead.
    const ToolResult txt = convert({"-o", out(""), "--extension", "txt", in("")});
    // This only checks which names the run mentions on either stream. Whether notes.txt converts
    // or fails does not matter here.
    EXPECT_TRUE((txt.out + txt.err).contains(in("sub/notes.txt"))) << txt.out.toStdString();
    EXPECT_FALSE((txt.out + txt.err).contains(in("a.doc"))) << "only .txt files";
    EXPECT_FALSE((txt.out + txt.err).contains("README"));
}

TEST_F(ConvertCliTest, AMissingPathFailsAndANonUtf8NameIsSkippedWithItsBytesShown) {
    // Removing the damaged file leaves only the missing path and the non-UTF-8 folder as failures.
    QFile::remove(in("sub/broken.docx"));
    // A document, a text file and a folder whose names are not UTF-8.
    const QByteArray root = QFile::encodeName(dir.path());
    // This copy of a.doc is named with the byte 0xff, so the folder scan reaches it and must skip
    // it. The .txt is left out by the filter and does not appear in any count.
    MakeRawFile(root + "/in/sub/bad\xff.doc", ReadAll(in("a.doc")));
    MakeRawFile(root + "/in/sub/other\xff.txt", "not taken: not a Word document");
    ASSERT_EQ(::mkdir((root + "/\xfe"
                              "dir")
                          .constData(),
                      0755),
              0);

    // The tool gets in/, the missing gone.docx, and whatever '<dir>'/?dir expands to. Under
    // LC_ALL=C, ? matches the single byte 0xfe, which gives the raw folder's real name.
    const ToolResult r = convertWithGlob({"-o", out(""), in(""), dir.filePath("gone.docx")},
                                         "'" + dir.path() + "'/?dir");
    // The expected counts trace as follows: a.doc is converted; gone.docx and the 0xfe folder are
    // failed; bad\xff.doc is skipped. Names that are not UTF-8 are printed with a \xNN escape.
    EXPECT_EQ(r.exitCode, 1) << "a missing path fails the run";
    EXPECT_TRUE(r.err.contains("FAILED " + dir.filePath("gone.docx") + ": does not exist\n"))
        << r.err.toStdString();
    EXPECT_TRUE(
        r.out.contains("skipped " + in("sub/bad\\xff.doc") + ": the name is not valid UTF-8\n"))
        << r.out.toStdString();
    // A folder hides a whole tree: it is a failure, not a skipped name.
    EXPECT_TRUE(r.err.contains("FAILED " + dir.path() +
                               "/\\xfedir: the folder's name is not valid UTF-8, so the documents "
                               "in it cannot be named\n"))
        << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("xfedir: does not exist")) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("1 converted, 2 failed, 1 skipped, ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("failed:\n  " + dir.filePath("gone.docx") + ": does not exist\n"));
    EXPECT_TRUE(
        r.out.contains("skipped, the name is not valid UTF-8:\n  " + in("sub/bad\\xff.doc") + "\n"))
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
    // Splitting on '\n' gives the header, three records and an empty string after the final line
    // break, so 5 items in all.
    QStringList lines = QString::fromUtf8(ReadAll(report)).split('\n');
    ASSERT_EQ(lines.size(), 5) << "the header, three lines and the final line break";
    EXPECT_EQ(lines.takeFirst(), "source\tstatus\tdjvu\tpages\tseconds\treason\tkind");
    EXPECT_EQ(lines[3], "");
    // After takeFirst(), the records sit in this order: gone.docx, a.doc, broken.docx. A missing
    // document reports 0 pages, 0.0 seconds and the kind "missing".
    EXPECT_EQ(lines[0], dir.filePath("gone.docx") + "\tfailed\t\t0\t0.0\tdoes not exist\tmissing");

    // A converted record has an empty reason and kind, a page count of at least 1, and a positive
    // number of seconds.
    const QStringList converted = lines[1].split('\t');
    ASSERT_EQ(converted.size(), 7) << lines[1].toStdString();
    EXPECT_EQ(converted[0], in("a.doc"));
    EXPECT_EQ(converted[1], "converted");
    EXPECT_EQ(converted[2], out("a.djvu"));
    EXPECT_GE(converted[3].toInt(), 1) << "pages";
    bool numeric = false;
    EXPECT_GT(converted[4].toDouble(&numeric), 0.0);
    EXPECT_TRUE(numeric) << converted[4].toStdString();
    EXPECT_EQ(converted[5], "");
    EXPECT_EQ(converted[6], "");

    const QStringList failed = lines[2].split('\t');
    ASSERT_EQ(failed.size(), 7) << lines[2].toStdString();
    EXPECT_EQ(failed[0], in("sub/broken.docx"));
    EXPECT_EQ(failed[1], "failed");
    EXPECT_EQ(failed[2], "") << "a failed document has no DjVu file";
    EXPECT_EQ(failed[5], "damaged or not a Word document");
    EXPECT_EQ(failed[6], "damaged");
    // Listing only files at the root of the temporary folder skips in/ and out/, so any leftover
    // temporary report would show here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"report.tsv"})
        << "no temporary file is left beside the report";

    // A report in a folder that does not exist stops the run at start with status 3.
    const ToolResult noFolder =
        convert({"-o", out(""), "--report", dir.filePath("none/r.tsv"), in("a.doc")});
    EXPECT_EQ(noFolder.exitCode, 3) << "the report could never be written";

    // A report of ours is replaced by the next run's.
    const ToolResult again =
        convert({"-o", out(""), "--report", report, "--skip-existing", in("a.doc")});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(ReadAll(report)).count('\n'), 2) << "the header and one line";
}

TEST_F(ConvertCliTest, AReportNeverReplacesAFileThatIsNotOneNorADocument) {
    // The bytes of a.doc are kept so the test can show that no case wrote into the document.
    const QByteArray letter = ReadAll(in("a.doc"));
    // listed.doc holds only a report header, so it looks like a report while also being given as a
    // document.
    WriteFile(in("listed.doc"), "source\tstatus\tdjvu\tpages\tseconds\treason\tkind\n");
    const struct {
        QString report;
        QStringList documents;
        const char* said;
    } cases[] = {
        // A slip of the shell: the next document taken as the report's name.
        {in("a.doc"), {in("sub/broken.docx")}, "is not a report of quennivar-convert"},
        // Shaped like a report, but one of the documents of the run.
        {in("listed.doc"), {in("listed.doc")}, "is one of the documents given"},
        {in("sub"), {in("a.doc")}, "exists and is not a file"},
    };
    // Each case is refused with status 2 and exactly one line that starts with the report's path
    // and gives the cause. Nothing is converted.
    for (const auto& c : cases) {
        const ToolResult r =
            convert(QStringList{"-o", out(""), "--report", c.report} + c.documents);
        EXPECT_EQ(r.exitCode, 2) << c.report.toStdString();
        EXPECT_TRUE(r.err.startsWith("quennivar-convert: the report " + c.report))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.said)) << r.err.toStdString();
        EXPECT_EQ(r.err.count('\n'), 1) << "one plain line: " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << "nothing was converted: " << r.out.toStdString();
    }
    EXPECT_EQ(ReadAll(in("a.doc")), letter) << "the document is as it was";
    EXPECT_EQ(outputFiles(), QStringList{});
}

TEST_F(ConvertCliTest, AResultThatWouldReplaceItsDocumentFailsAndLeavesItAsItWas) {
    // A Word document named .djvu, converted beside itself; and a result name in the output
    // folder that is another name (a hard link) for a document of the run.
    QFile::copy(in("a.doc"), in("trap.djvu"));
    QFile::copy(in("a.doc"), in("hard.doc"));
    ASSERT_EQ(::link(QFile::encodeName(in("hard.doc")).constData(),
                     QFile::encodeName(out("hard.djvu")).constData()),
              0);
    const QByteArray letter = ReadAll(in("a.doc"));
    const QString report = dir.filePath("r.tsv");
    const struct {
        QStringList where;
        QString document;
    } cases[] = {
        {{"--beside-source"}, in("trap.djvu")},
        {{"-o", out("")}, in("hard.doc")},
    };
    // In each case the chosen document fails with the kind "replaces-source" and a.doc still
    // converts. value(1) reads the second line of the report and gives an empty string if that
    // line is missing.
    for (const auto& c : cases) {
        const ToolResult r =
            convert(c.where + QStringList{"--report", report, c.document, in("a.doc")});
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString() << r.err.toStdString();
        EXPECT_EQ(r.err,
                  "FAILED " + c.document + ": its result would replace the document itself\n");
        EXPECT_TRUE(r.out.contains("1 converted, 1 failed, 0 skipped")) << r.out.toStdString();
        EXPECT_EQ(ReadAll(c.document), letter) << c.document.toStdString();
        const QStringList fields =
            QString::fromUtf8(ReadAll(report)).split('\n').value(1).split('\t');
        ASSERT_EQ(fields.size(), 7) << ReadAll(report).toStdString();
        EXPECT_EQ(fields[0], c.document);
        EXPECT_EQ(fields[2], "") << "no DjVu file";
        EXPECT_EQ(fields[5], "its result would replace the document itself");
        EXPECT_EQ(fields[6], "replaces-source");
    }
    // The link still holds a.doc's bytes. Neither folder may keep a temporary file whose name
    // starts with ".quennivar-".
    EXPECT_EQ(ReadAll(out("hard.djvu")), letter) << "the link is untouched";
    for (const QString& folder : {in(""), out("")})
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(name.startsWith(".quennivar-")) << name.toStdString();
}

TEST_F(ConvertCliTest, SkipExistingLeavesACompleteDjvuAndRedoesATruncatedOne) {
    // A first run makes a complete result. Its modification time then shows whether a later run
    // rewrote it.
    ASSERT_EQ(convert({"-o", out(""), in("a.doc")}).exitCode, 0);
    const QByteArray complete = ReadAll(out("a.djvu"));
    ASSERT_GT(complete.size(), 100);
    ASSERT_TRUE(DjvuDecodes(out("a.djvu")));
    const QDateTime written = QFileInfo(out("a.djvu")).lastModified();

    // --skip-existing leaves a result that decodes untouched, and counts the document as skipped.
    const ToolResult second = convert({"-o", out(""), "--skip-existing", in("a.doc")});
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_TRUE(second.out.contains("skipped " + in("a.doc") + "\n")) << second.out.toStdString();
    EXPECT_TRUE(second.out.contains("0 converted, 0 failed, 1 skipped, "));
    EXPECT_EQ(QFileInfo(out("a.djvu")).lastModified(), written) << "left alone";

    // Cutting the file to half its size makes it fail to decode, so --skip-existing must convert
    // the document again.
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
    // With -q, standard output begins with the summary, because no per-document "converted" line
    // comes before it.
    const ToolResult r = convert({"-o", out(""), "-q", in("")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.startsWith("1 converted, 1 failed, 0 skipped, ")) << r.out.toStdString();
    EXPECT_TRUE(r.err.startsWith("FAILED " + in("sub/broken.docx") + ": ")) << r.err.toStdString();
}

TEST_F(ConvertCliTest, OnATerminalOneStatusLineIsUpdatedInPlace) {
    // script(1) gives the run a pseudo-terminal for its standard output.
    QProcess process;
    // The script options are: -q quiet, -e pass on the child's exit status, -f flush, -c run this
    // command. The typescript goes to /dev/null, and the terminal's output arrives on script's
    // standard output. Paths are single-quoted for the shell.
    process.start("script", {"-qefc",
                             QStringLiteral(QN_PROGRAM_DIR "/quennivar-convert -o '%1' '%2' '%3'")
                                 .arg(out(""), in("a.doc"), in("sub/broken.docx")),
                             "/dev/null"});
    ASSERT_TRUE(process.waitForFinished(kRunMs));
    const QString terminal = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_EQ(process.exitCode(), 1) << terminal.toStdString();
    // "\r\x1b[K" is a carriage return followed by the erase-to-end-of-line sequence. It is how the
    // progress line "2/2 done, 1 failed, " is redrawn in place.
    EXPECT_TRUE(terminal.contains("2/2 done, 1 failed, ")) << terminal.toStdString();
    EXPECT_TRUE(terminal.contains("\r\x1b[K")) << "redrawn in place";
    EXPECT_FALSE(terminal.contains("converted " + in("a.doc"))) << "no line per document";
    EXPECT_TRUE(terminal.contains("FAILED " + in("sub/broken.docx") + ": "));
    EXPECT_TRUE(terminal.contains("1 converted, 1 failed, 0 skipped, "));
}

TEST_F(ConvertCliTest, AFailureIsOneLineOfPlainWords) {
    // A corpus document encrypted with a password. The whole of standard error must be that one
    // FAILED line.
    const QString locked = QN_CORPUS_DIR "/msoffcrypto__rc4cryptoapi_password.doc";
    const ToolResult r = convert({"-o", out(""), locked});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "FAILED " + locked + ": password-protected\n");
    EXPECT_TRUE(r.out.startsWith("0 converted, 1 failed, 0 skipped, ")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("failed:\n  " + locked + ": password-protected\n"));
}

// Refusals at start name the real cause, in one line, before anything is rendered.
TEST_F(ConvertCliTest, TheRunDoesNotStartWithoutItsFoldersAndSaysWhichAndWhy) {
    // a-file is a regular file, placed where a folder is expected. Every case starts with HOME
    // pointed at the temporary folder.
    WriteFile(dir.filePath("a-file"), "not a folder");
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.insert("HOME", dir.path());
    const struct {
        const char* what;
        QStringList set;  // NAME=value
        QStringList unset;
        const char* said;
    } cases[] = {
        {"no home",
         {},
         {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "QUENNIVAR_REGISTRY"},
         "HOME is not set, nor XDG_CONFIG_HOME (the settings) nor XDG_CACHE_HOME"},
        {"cache under a file",
         {"XDG_CACHE_HOME=" + dir.filePath("a-file")},
         {},
         "the cache folder "},
        {"no temporary folder at all", {"TMPDIR=" + dir.filePath("a-file")}, {}, nullptr},
    };
    for (const auto& c : cases) {
        QProcessEnvironment env = base;
        // section('=', 1) keeps everything after the first '=', so a value that holds '=' would
        // still be kept whole.
        for (const QString& pair : c.set) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
        for (const QString& name : c.unset) env.remove(name);
        const ToolResult r =
            test::RunTool("quennivar-convert", {"-o", out(""), in("a.doc")}, kRunMs, env);
        // A null "said" marks the TMPDIR case, the one case expected to succeed.
        if (!c.said) {
            // An unusable TMPDIR is replaced by /tmp, said once, and the run goes on.
            EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err.toStdString();
            EXPECT_TRUE(r.err.contains("quennivar-convert: warning: the temporary folder TMPDIR=" +
                                       dir.filePath("a-file") + " cannot be used ("))
                << r.err.toStdString();
            EXPECT_TRUE(r.err.contains("); using /tmp\n")) << r.err.toStdString();
            EXPECT_FALSE(r.err.contains("QFile")) << r.err.toStdString();
            // The result is removed so that the final check finds out/ empty after every case.
            QFile::remove(out("a.djvu"));
            continue;
        }
        // The refused cases end with status 3 and one prefixed line naming the folder cause. The
        // printer check is never reached, so "virtual printer" is not mentioned.
        EXPECT_EQ(r.exitCode, 3) << c.what << ": " << r.out.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString("quennivar-convert: ") + c.said))
            << c.what << ": " << r.err.toStdString();
        EXPECT_EQ(r.err.count("quennivar-convert: "), 1) << "one line: " << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("virtual printer")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    EXPECT_EQ(outputFiles(), QStringList{});
}

TEST_F(ConvertCliTest, FilesTheFolderFilterLeftOutAreCountedAndAnEmptyFolderIsAWarning) {
    QFile::remove(in("sub/broken.docx"));
    WriteFile(in("README.md"), "# not a document\n");
    WriteFile(in("sub/notes.txt"), "plain text\n");
    // Hidden documents, writable and read-only: left out alike, and counted.
    QFile::copy(in("a.doc"), in(".hidden.docx"));
    QFile::copy(in("a.doc"), in(".hiddenro.docx"));
    QFile::setPermissions(in(".hiddenro.docx"), QFile::ReadOwner);
    QDir().mkpath(dir.filePath("empty"));
    // This run uses default output, not -q. The counts trace as follows: 2 left out as not
    // documents (README.md and notes.txt), 2 hidden, and a.doc converted. The empty folder's
    // warning is the only prefixed line on standard error.
    const ToolResult quiet = convert({"-o", out(""), in(""), dir.filePath("empty")});
    EXPECT_EQ(quiet.exitCode, 0) << quiet.err.toStdString();
    EXPECT_TRUE(
        quiet.out.contains("\n2 files in the folders are not Word documents (.doc, .docx, .docm, "
                           ".dot, .dotx, .dotm, .rtf) and "
                           "were left out; --extension '*' takes them\n"))
        << quiet.out.toStdString();
    EXPECT_TRUE(
        quiet.out.contains("\n2 hidden files were left out (their names, or a folder's on "
                           "their way, start with \".\"); a hidden file given by name is "
                           "converted\n"))
        << quiet.out.toStdString();
    EXPECT_TRUE(quiet.out.contains("1 converted, 0 failed, 0 skipped")) << quiet.out.toStdString();
    EXPECT_FALSE(quiet.out.contains("notes.txt")) << "named only with -v";
    EXPECT_FALSE(quiet.out.contains("cpu: ")) << "only with -v";
    EXPECT_TRUE(quiet.err.contains(
        "quennivar-convert: warning: the folder " + dir.filePath("empty") +
        " holds no Word documents (.doc, .docx, .docm, .dot, .dotx, .dotm, .rtf)\n"))
        << quiet.err.toStdString();
    EXPECT_EQ(quiet.err.count("quennivar-convert: "), 1) << quiet.err.toStdString();

    // With -v the left-out names are listed under their counts. The two hidden names may come in
    // either order, so both orders are accepted. --skip-existing keeps a.doc from converting
    // again.
    const ToolResult verbose = convert({"-v", "-o", out(""), "--skip-existing", in("")});
    EXPECT_TRUE(verbose.out.contains("left out; --extension '*' takes them\n  " + in("README.md") +
                                     "\n  " + in("sub/notes.txt") + "\n"))
        << verbose.out.toStdString();
    EXPECT_TRUE(
        verbose.out.contains("  " + in(".hidden.docx") + "\n  " + in(".hiddenro.docx") + "\n") ||
        verbose.out.contains("  " + in(".hiddenro.docx") + "\n  " + in(".hidden.docx") + "\n"))
        << verbose.out.toStdString();
    EXPECT_TRUE(verbose.out.contains("\ncpu: ")) << verbose.out.toStdString();
    EXPECT_EQ(outputFiles(), QStringList{"a.djvu"}) << "no hidden document was converted";
}

TEST_F(ConvertCliTest, TimeoutBoundsTheConverterForThisRun) {
    // A program folder whose converter never ends: the run's --timeout stops it, not the stored
    // ConverterTimeout (1800 s by default).
    QTemporaryDir program;
    // The test expects this copy of the tool to run the pdf2djvu/pdf2djvu beside it, here a script
    // that sleeps 600 s. Only --timeout 2 can end the run within kRunMs.
    ASSERT_TRUE(
        QFile::copy(QN_PROGRAM_DIR "/quennivar-convert", program.filePath("quennivar-convert")));
    QFile::setPermissions(program.filePath("quennivar-convert"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(program.path()).mkdir("pdf2djvu");
    WriteFile(program.filePath("pdf2djvu/pdf2djvu"), "#!/bin/sh\nexec sleep 600\n");
    QFile::setPermissions(program.filePath("pdf2djvu/pdf2djvu"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess run;
    run.start(program.filePath("quennivar-convert"),
              {"--timeout", "2", "-o", out(""), in("a.doc")});
    ASSERT_TRUE(run.waitForFinished(kRunMs));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(run.exitCode(), 1) << err.toStdString();
    // The failure must name the document and the limit, as in "after 2 seconds". No result is left
    // in out/.
    EXPECT_TRUE(err.contains("FAILED " + in("a.doc") + ": ") && err.contains(" after 2 seconds"))
        << err.toStdString();
    EXPECT_EQ(outputFiles(), QStringList{});
}

TEST_F(ConvertCliTest, RelativeResultsKeepTheirPathsSoSameNamesDoNotMeet) {
    // Three copies share the name report.doc. With -R, each result keeps its path under out, so
    // the names do not clash.
    for (const char* folder : {"src1", "src2", "src3"}) {
        QDir().mkpath(dir.filePath(folder));
        QFile::copy(in("a.doc"), dir.filePath(QString(folder) + "/report.doc"));
    }
    QProcess run;
    run.setWorkingDirectory(dir.path());
    run.start(QN_PROGRAM_DIR "/quennivar-convert",
              {"-q", "-R", "-o", "out", "src1/report.doc", "./src2/report.doc",
               dir.filePath("src3/../src3")});
    ASSERT_TRUE(run.waitForFinished(kRunMs));
    EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
    EXPECT_TRUE(DjvuDecodes(out("src1/report.djvu")));
    EXPECT_TRUE(DjvuDecodes(out("src2/report.djvu")));
    // An absolute path keeps all of itself but its leading "/".
    EXPECT_TRUE(DjvuDecodes(out(dir.filePath("src3/report.djvu").mid(1))));
    // outputFiles() lists only files directly in out/, so any result written flat, not under its
    // path, would show here.
    EXPECT_EQ(outputFiles(), QStringList{}) << "nothing in the output folder itself";
}

// Two runs aiming at one name: the second's result does not silently replace the first's. The
// converter here writes "another run's" result just before it converts.
TEST_F(ConvertCliTest, AResultAnotherRunWroteMeanwhileIsLeftAndTheDocumentFails) {
    QTemporaryDir program;
    ASSERT_TRUE(
        QFile::copy(QN_PROGRAM_DIR "/quennivar-convert", program.filePath("quennivar-convert")));
    QFile::setPermissions(program.filePath("quennivar-convert"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(program.path()).mkdir("pdf2djvu");
    // The converter script first writes "theirs" to out/a.djvu, then execs the real converter with
    // the same arguments. The tool then finds a result it did not write.
    WriteFile(program.filePath("pdf2djvu/pdf2djvu"),
              ("#!/bin/sh\nprintf theirs > '" + out("a.djvu") +
               "'\nexec " QN_PROGRAM_DIR "/pdf2djvu/pdf2djvu \"$@\"\n")
                  .toUtf8());
    QFile::setPermissions(program.filePath("pdf2djvu/pdf2djvu"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString report = dir.filePath("r.tsv");
    QProcess run;
    run.start(program.filePath("quennivar-convert"),
              {"-o", out(""), "--report", report, in("a.doc")});
    ASSERT_TRUE(run.waitForFinished(kRunMs));
    const QString err = QString::fromUtf8(run.readAllStandardError());
    EXPECT_EQ(run.exitCode(), 1) << err.toStdString();
    EXPECT_TRUE(
        err.startsWith("FAILED " + in("a.doc") + ": another run wrote the same result meanwhile\n"))
        << err.toStdString();
    // The foreign result is kept as it is. The report gives the kind "result-raced", and no hidden
    // temporary is left in out/.
    EXPECT_EQ(ReadAll(out("a.djvu")), "theirs") << "the other run's result stays";
    EXPECT_TRUE(QString::fromUtf8(ReadAll(report)).contains("\tresult-raced\n"));
    EXPECT_EQ(outputFiles(), QStringList{"a.djvu"}) << "no hidden file is left";
}

TEST_F(ConvertCliTest, ANameWithALineBreakStaysOnItsLine) {
    // Messages print the line break as "\n", so each message stays on one line, while the file on
    // disk keeps the real character.
    const QString name = in("two\nlines.doc");
    ASSERT_TRUE(QFile::copy(in("a.doc"), name));
    const ToolResult r = convert({"-o", out(""), name});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("converted " + in("two\\nlines.doc") + " -> " +
                                 out("two\\nlines.djvu") + "\n"))
        << r.out.toStdString();
    EXPECT_TRUE(DjvuDecodes(out("two\nlines.djvu"))) << "the real name on disk";
}

TEST_F(ConvertCliTest, RenderMemoryLimitBoundsLibreOfficeForThisRun) {
    // Through every server the run starts, the one its start check made included.
    ASSERT_TRUE(test::WriteInflatingDocx(in("inflating.docx"), 200));
    // A 600 MB memory limit makes the inflating document fail with its own message while a.doc
    // still converts. The status is therefore 1, and a.djvu is the only result.
    const ToolResult r =
        convert({"--render-memory-limit", "600", "-o", out(""), in("inflating.docx"), in("a.doc")});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("FAILED " + in("inflating.docx") +
                               ": the document needs more memory than allowed (600 MB)\n"))
        << r.err.toStdString();
    EXPECT_EQ(outputFiles(), QStringList{"a.djvu"});
}
