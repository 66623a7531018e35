// The documents a command-line run takes from the paths it is given, on real folders.

#include "cli_documents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <filesystem>

#include "fs/name_bytes.h"
#include "scripted_prompts.h"
#include "unprivileged_rerun.h"

namespace qn::cli {
namespace {

// Fixture over a QTemporaryDir: make builds a tree of one-byte files, collect runs
// CollectDocuments with the scripted prompts, and sources and leftOut turn the results into paths
// relative to the root for comparison.
class CliDocuments : public ::testing::Test {
  protected:
    // Creates files below the root, and folders for entries ending in "/"; names are bytes,
    // not always UTF-8.
    void make(std::initializer_list<QByteArray> entries) {
        for (const QByteArray& entry : entries) {
            const QByteArray path = QFile::encodeName(root()) + "/" + entry;
            // Starting the search at index 1 skips the leading slash of the absolute root. mkdir
            // runs for every parent prefix, and its failure on folders that already exist is
            // ignored; for an entry such as "sub/", the last slash makes sub itself.
            for (qsizetype slash = path.indexOf('/', 1); slash > 0;
                 slash = path.indexOf('/', slash + 1))
                ::mkdir(path.left(slash).constData(), 0755);
            if (entry.endsWith('/')) continue;
            FILE* file = std::fopen(path.constData(), "w");
            ASSERT_NE(file, nullptr) << path.constData();
            std::fputs("x", file);
            std::fclose(file);
        }
    }

    // QTemporaryDir cannot remove names that are not UTF-8.
    void TearDown() override {
        std::filesystem::remove_all(QFile::encodeName(root()).toStdString());
    }

    QString root() const { return dir.path(); }
    QString at(const QString& relative) const { return root() + "/" + relative; }

    QStringList sources(const CollectedDocuments& c) const {
        QStringList out;
        // mid(root().size() + 1) drops the root and the slash after it, so a source reads like
        // "sub/e.doc".
        for (const BatchDocument& d : c.documents) out.append(d.source.mid(root().size() + 1));
        return out;
    }

    // "REASON PATH" for each file left out, the path below the root, sorted.
    QStringList leftOut(const CollectedDocuments& c) const {
        QStringList out;
        for (const LeftOutFile& file : c.leftOut) {
            // Every reason that is neither Filter nor Hidden prints as "lock".
            const char* reason = file.reason == LeftOutReason::Filter   ? "filter"
                                 : file.reason == LeftOutReason::Hidden ? "hidden"
                                                                        : "lock";
            // ShownName escapes invalid bytes, so names that are not UTF-8 can be compared as
            // plain text.
            out.append(QString(reason) + " " + ShownName(file.path).mid(root().size() + 1));
        }
        out.sort();
        return out;
    }

    // Defaults to no extension (the Word document types) and /out as the output folder.
    CollectedDocuments collect(const QStringList& paths, const QString& extension = {},
                               const QString& outputFolder = "/out") {
        return CollectDocuments(paths, extension, outputFolder, prompts);
    }

    QTemporaryDir dir;
    test::ScriptedPrompts prompts;
};

TEST_F(CliDocuments, AFolderYieldsItsWordDocumentsAsTheOpenDialogShowsThem) {
    make({"README.md", "notes.txt", "a.docx", "B.DOC", "c.dot", "d.docm", "~$a.docx",
          ".hidden.docx", "sub/e.doc", "sub/deeper/f.docx", "sub/g.pdf", "no-extension"});
    const CollectedDocuments c = collect({root()});
    // The expected order puts B.DOC between a.docx and c.dot, so names sort without regard to
    // case, and a folder's own files come before those of its subfolders. README.md, notes.txt,
    // the PDF, the name without an extension, the lock file and the hidden file are not taken.
    EXPECT_EQ(sources(c), (QStringList{"a.docx", "B.DOC", "c.dot", "d.docm", "sub/e.doc",
                                       "sub/deeper/f.docx"}));
    // Nothing is refused and no prompt box is shown.
    EXPECT_TRUE(c.refused.isEmpty());
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(CliDocuments, AnExtensionTakesItsFilesAndAStarTakesEveryFile) {
    make({"README.md", "notes.txt", "a.docx", "sub/more.txt", "no-extension"});
    EXPECT_EQ(sources(collect({root()}, "txt")), (QStringList{"notes.txt", "sub/more.txt"}));
    // With "*", even the file without an extension is taken, again sorted without regard to case.
    EXPECT_EQ(sources(collect({root()}, "*")),
              (QStringList{"a.docx", "no-extension", "notes.txt", "README.md", "sub/more.txt"}));
}

TEST_F(CliDocuments, AFileGivenIsTakenAsItIsWhateverItsExtension) {
    make({"README.md", "a.docx"});
    // Files given by path pass by the "txt" filter, keep their given order and still get an output
    // name.
    const CollectedDocuments c = collect({at("README.md"), at("a.docx")}, "txt");
    EXPECT_EQ(sources(c), (QStringList{"README.md", "a.docx"}));
    // The djvu name replaces the source's extension inside the output folder.
    EXPECT_EQ(c.documents[0].djvu, "/out/README.djvu");
}

TEST_F(CliDocuments, RelativePathsBecomeAbsoluteAndEachSourceIsTakenOnce) {
    make({"a.docx", "sub/b.doc"});
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(root()));
    // These four paths name a.docx twice and reach sub/b.doc through both "." and "sub/"; each
    // source still appears once, with its absolute path.
    const CollectedDocuments c = collect({"a.docx", "./sub/../a.docx", ".", "sub/"});
    // The working directory is put back before any check, so a failing expectation cannot leave it
    // changed for later tests.
    QDir::setCurrent(previous);
    EXPECT_EQ(sources(c), (QStringList{"a.docx", "sub/b.doc"}));
    for (const BatchDocument& d : c.documents) EXPECT_TRUE(d.source.startsWith(root()));
}

TEST_F(CliDocuments, AMissingPathFailsAsMissing) {
    // Neither path exists. The folder's reported source loses its trailing slash, and the refused
    // entry gets index -1.
    const CollectedDocuments c = collect({at("gone.docx"), at("gone-folder/")});
    ASSERT_EQ(c.refused.size(), 2);
    EXPECT_EQ(c.refused[0].source, at("gone.docx"));
    EXPECT_EQ(c.refused[0].status, DocumentStatus::Failed);
    EXPECT_EQ(c.refused[0].reason, "does not exist");
    EXPECT_EQ(c.refused[0].index, -1);
    EXPECT_EQ(c.refused[1].source, at("gone-folder"));
    EXPECT_TRUE(c.documents.isEmpty());
}

TEST_F(CliDocuments, ANameThatIsNotUtf8IsSkippedNotMissing) {
    // Given on the command line (whether or not it exists), and met in a scanned folder: a
    // matching file is skipped; a file the pattern does not take is not reported. A folder is a
    // failure (below).
    make({"x\xff.docx", "in/ok.docx", "in/bad\xfe.doc", "in/other\xfe.txt", "in/dir\xfd/"});
    const CollectedDocuments c =
        collect({NameFromBytes(QFile::encodeName(root()) + "/x\xff.docx"),
                 NameFromBytes(QFile::encodeName(root()) + "/never\xff.docx"), at("in")});
    // Only the valid name is taken. The refused list also holds the Failed entry for the non-UTF-8
    // folder, which the loop skips.
    EXPECT_EQ(sources(c), (QStringList{"in/ok.docx"}));
    QStringList shown;
    for (const DocumentResult& r : c.refused) {
        if (r.status == DocumentStatus::Failed) continue;
        EXPECT_EQ(r.status, DocumentStatus::Skipped) << r.source.toStdString();
        EXPECT_EQ(r.reason, "the name is not valid UTF-8");
        shown.append(ShownName(r.source).mid(root().size() + 1));
    }
    // The name that does not exist is still Skipped for its bytes rather than reported missing,
    // and the .txt file with a bad byte, which the default filter does not take, is absent.
    EXPECT_EQ(shown, (QStringList{"x\\xff.docx", "never\\xff.docx", "in/bad\\xfe.doc"}));
}

// Each of these the window's scan passes over without a word; the command line fails it, so
// that a run never says success over documents it did not see.
TEST_F(CliDocuments, WhatAFolderWalkCannotReadFailsWithItsCause) {
    make({"in/ok.docx", "in/dir\xfd/lost.docx", "in/why?/lost.doc", "top\xfe/lost.doc"});
    const QByteArray bytes = QFile::encodeName(root());
    // A given folder whose name is not UTF-8 fails in the same way as one met inside the walk.
    const CollectedDocuments c = collect({at("in"), NameFromBytes(bytes + "/top\xfe")});
    EXPECT_EQ(sources(c), QStringList{"in/ok.docx"});
    QStringList failed;
    for (const DocumentResult& r : c.refused) {
        ASSERT_EQ(r.status, DocumentStatus::Failed) << r.source.toStdString();
        EXPECT_EQ(r.kind, FailureKind::Other);
        failed.append(ShownName(r.source).mid(root().size() + 1) + ": " + r.reason);
    }
    // Each entry names the folder, not the document lost inside it.
    EXPECT_EQ(failed, (QStringList{
                          "in/why?: the folder's name holds \"?\" or a control character, which "
                          "the folder scan passes over",
                          "in/dir\\xfd: the folder's name is not valid UTF-8, so the documents in "
                          "it cannot be named",
                          "top\\xfe: the folder's name is not valid UTF-8, so the documents in it "
                          "cannot be named",
                      }));
    // A failed folder adds no "holds no documents" warning of its own.
    EXPECT_TRUE(c.warnings.isEmpty()) << c.warnings.join('\n').toStdString();
}

TEST_F(CliDocuments, AnUnreadableSubFolderFailsWithTheSystemsWords) {
    // Root is not stopped by mode 0, so when this returns true the test checks nothing further
    // here.
    if (test::RerunUnprivilegedWhenRoot()) return;
    make({"in/ok.docx", "in/locked/hidden.docx"});
    ASSERT_EQ(::chmod(QFile::encodeName(at("in/locked")).constData(), 0), 0);
    const CollectedDocuments c = collect({at("in")});
    ::chmod(QFile::encodeName(at("in/locked")).constData(), 0755);
    EXPECT_EQ(sources(c), QStringList{"in/ok.docx"});
    ASSERT_EQ(c.refused.size(), 1);
    EXPECT_EQ(c.refused[0].source, at("in/locked"));
    EXPECT_EQ(c.refused[0].status, DocumentStatus::Failed);
    EXPECT_EQ(c.refused[0].kind, FailureKind::Unreadable);
    // The reason ends with the system's error text in parentheses.
    EXPECT_EQ(c.refused[0].reason, "the folder cannot be read (Permission denied)");
}

TEST_F(CliDocuments, APathLongerThanPathMaxFailsAsTooLong) {
    // Built from the inside with *at calls: no path call can name the deep end.
    const QString segment(200, u'd');
    int fd = ::open(QFile::encodeName(root()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    QString deep = root();
    // Each step adds a 200-byte segment through mkdirat and openat, relative to the deepest
    // folder's descriptor. The loop stops once the path reaches PATH_MAX - 250 bytes: with
    // PATH_MAX at 4096 it stops at 3846 bytes or more, so "/" plus the 255-byte file name or the
    // 250-byte folder name goes past 4096.
    while (QFile::encodeName(deep).size() < PATH_MAX - 250) {
        ASSERT_EQ(::mkdirat(fd, QFile::encodeName(segment).constData(), 0755), 0);
        const int next = ::openat(fd, QFile::encodeName(segment).constData(), O_RDONLY);
        ::close(fd);
        fd = next;
        deep += "/" + segment;
    }
    // A document whose own path is too long, and a folder that is.
    const QByteArray longName = QFile::encodeName(QString(250, u'f') + ".docx");
    const QByteArray longFolder = QFile::encodeName(QString(250, u'e'));
    const int file = ::openat(fd, longName.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ASSERT_EQ(::mkdirat(fd, longFolder.constData(), 0755), 0);
    // short.docx sits at the root, beside the deep chain.
    make({"short.docx"});

    const CollectedDocuments c = collect({root()});
    // Gone before the fixture's clean-up, which goes by path.
    ::unlinkat(fd, longName.constData(), 0);
    ::unlinkat(fd, longFolder.constData(), AT_REMOVEDIR);
    ::close(fd);
    EXPECT_EQ(sources(c), QStringList{"short.docx"});
    QStringList tooLong;
    for (const DocumentResult& r : c.refused) {
        EXPECT_EQ(r.status, DocumentStatus::Failed);
        EXPECT_EQ(r.reason,
                  QString("the path is longer than the system allows (%1 bytes)").arg(PATH_MAX));
        tooLong.append(r.source);
    }
    // Both carry PATH_MAX in their reason, and the too-long folder is listed before the too-long
    // file.
    EXPECT_EQ(tooLong, (QStringList{deep + "/" + QFile::decodeName(longFolder),
                                    deep + "/" + QFile::decodeName(longName)}));
}

TEST_F(CliDocuments, FilesTheFilterLeavesOutAreListedAndAnEmptyFolderIsAWarning) {
    make({"in/a.docx", "in/README.md", "in/sub/notes.txt", "in/.hidden", "in/~$a.docx",
          "empty/sub/", "texts/only.txt"});
    // texts holds only a text file and empty holds only an empty folder; each counts as a folder
    // without documents.
    const CollectedDocuments c = collect({at("in"), at("empty"), at("texts")});
    EXPECT_EQ(sources(c), QStringList{"in/a.docx"});
    // Every file not taken is listed with its reason, including those in subfolders of a walked
    // folder.
    EXPECT_EQ(leftOut(c),
              (QStringList{"filter in/README.md", "filter in/sub/notes.txt",
                           "filter texts/only.txt", "hidden in/.hidden", "lock in/~$a.docx"}))
        << "every file not taken, with its reason";
    EXPECT_EQ(c.warnings,
              (QStringList{
                  "the folder " + at("empty") +
                      " holds no Word documents (.doc, .docx, .docm, .dot, .dotx, .dotm, .rtf)",
                  "the folder " + at("texts") +
                      " holds no Word documents (.doc, .docx, .docm, .dot, .dotx, .dotm, .rtf)"}));
    // With "*" the filter leaves nothing out, but hidden and lock files stay out.
    EXPECT_EQ(leftOut(collect({at("in")}, "*")),
              (QStringList{"hidden in/.hidden", "lock in/~$a.docx"}))
        << "every file passes the filter; the rule for hidden and lock files stays";
    // With an extension given, the warning names that extension instead of the Word types.
    EXPECT_EQ(collect({at("texts")}, "md").warnings,
              QStringList{"the folder " + at("texts") + " holds no files ending in .md"});
}

// Writable or read-only, a hidden file of a walked folder is left out by the same rule, and so
// is every file in a hidden folder below it; a hidden file or folder given by name is taken.
TEST_F(CliDocuments, HiddenFilesAreLeftOutByOneRuleAndTakenWhenGivenByName) {
    make({"in/a.docx", "in/.hidden.docx", "in/.hiddenro.docx", "in/.cache/b.docx",
          "in/.cache/deeper/c.doc", "in/sub/.d.doc", ".given/e.doc"});
    // A read-only mode does not change the rule.
    ASSERT_EQ(::chmod(QFile::encodeName(at("in/.hiddenro.docx")).constData(), 0444), 0);
    const CollectedDocuments c = collect({at("in")});
    EXPECT_EQ(sources(c), QStringList{"in/a.docx"});
    // The files under .cache count as hidden because a folder on their way is hidden, even though
    // their own names are not.
    EXPECT_EQ(leftOut(c), (QStringList{"hidden in/.cache/b.docx", "hidden in/.cache/deeper/c.doc",
                                       "hidden in/.hidden.docx", "hidden in/.hiddenro.docx",
                                       "hidden in/sub/.d.doc"}));
    EXPECT_TRUE(c.refused.isEmpty());
    // Given by name, a hidden file is taken, and so are the documents of a hidden folder.
    EXPECT_EQ(sources(collect({at("in/.hidden.docx"), at(".given")})),
              (QStringList{"in/.hidden.docx", ".given/e.doc"}));
}

TEST_F(CliDocuments, AnEntryThatIsNoFileFailsInsteadOfBeingPassedOver) {
    make({"in/a.docx"});
    // A FIFO and a dangling link with .doc names pass the default filter and then fail. A FIFO
    // named .txt never gets that far and is only left out by the filter.
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("in/pipe.doc")).constData(), 0644), 0);
    ASSERT_EQ(::symlink("nowhere.doc", QFile::encodeName(at("in/dangling.doc")).constData()), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("in/pipe.txt")).constData(), 0644), 0);
    const CollectedDocuments c = collect({at("in")});
    EXPECT_EQ(sources(c), QStringList{"in/a.docx"});
    QStringList failed;
    for (const DocumentResult& r : c.refused) {
        EXPECT_EQ(r.status, DocumentStatus::Failed);
        failed.append(r.source.mid(root().size() + 1) + ": " + r.reason + " (" +
                      FailureKindToken(r.kind) + ")");
    }
    // The dangling link fails as missing with a note and the FIFO as not-a-file, the tokens coming
    // from FailureKindToken.
    EXPECT_EQ(failed, (QStringList{"in/dangling.doc: does not exist (a link to nothing) (missing)",
                                   "in/pipe.doc: not a file (not-a-file)"}));
    EXPECT_EQ(leftOut(c), QStringList{"filter in/pipe.txt"});
}

TEST(CliLeftOutText, SaysHowManyAndWhichWhenAsked) {
    const QList<LeftOutFile> two{{"/in/README.md", LeftOutReason::Filter},
                                 {"/in/notes.txt", LeftOutReason::Filter}};
    // The third argument lists each path, indented by two spaces; with no files the text is empty.
    EXPECT_EQ(LeftOutText({}, "", true), "");
    EXPECT_EQ(LeftOutText(two, "", false),
              "2 files in the folders are not Word documents (.doc, .docx, .docm, .dot, .dotx, "
              ".dotm, .rtf) and were left out; "
              "--extension '*' takes them\n");
    // With one file, every word switches to the singular.
    EXPECT_EQ(LeftOutText(two.mid(0, 1), "", false),
              "1 file in the folders is not a Word document (.doc, .docx, .docm, .dot, .dotx, "
              ".dotm, .rtf) and was left out; "
              "--extension '*' takes it\n");
    // An extension replaces the list of Word types in the sentence.
    EXPECT_EQ(LeftOutText(two, "rtf", true),
              "2 files in the folders do not end in .rtf and were left out; --extension '*' "
              "takes them\n"
              "  /in/README.md\n"
              "  /in/notes.txt\n");
    const QList<LeftOutFile> mixed{{"/in/.a.doc", LeftOutReason::Hidden},
                                   {"/in/x.txt", LeftOutReason::Filter},
                                   {"/in/.git/", LeftOutReason::Hidden},
                                   {"/in/~$a.doc", LeftOutReason::LockFile}};
    // Groups come out as filter, hidden, then lock whatever the input order, each with its own
    // count; the folder entry "/in/.git/" counts as a hidden file.
    EXPECT_EQ(LeftOutText(mixed, "", true),
              "1 file in the folders is not a Word document (.doc, .docx, .docm, .dot, .dotx, "
              ".dotm, .rtf) and was left out; "
              "--extension '*' takes it\n"
              "  /in/x.txt\n"
              "2 hidden files were left out (their names, or a folder's on their way, start "
              "with \".\"); a hidden file given by name is converted\n"
              "  /in/.a.doc\n"
              "  /in/.git/\n"
              "1 file was left out as the word processor's lock file (its name starts with "
              "\"~\")\n"
              "  /in/~$a.doc\n");
}

TEST_F(CliDocuments, TheDjvuGoesToTheOutputFolderOrBesideTheSource) {
    const struct {
        const char* source;
        const char* folder;
        const char* djvu;
    } cases[] = {
        {"/in/a.docx", "/out", "/out/a.djvu"},
        {"/in/a.b.doc", "/out", "/out/a.b.djvu"},
        {"/in/noext", "/out", "/out/noext.djvu"},
        {"/in/.profile", "/out", "/out/.profile.djvu"},
        {"/in/a.docx", "/", "/a.djvu"},
        {"/in/sub/a.docx", "", "/in/sub/a.djvu"},
        {"/a.doc", "", "/a.djvu"},
    };
    // The last extension becomes .djvu, or .djvu is appended when there is none, and a name
    // starting with a dot is kept whole. An empty folder puts the result beside the source, and
    // "/" as the folder gives "/a.djvu" without a doubled slash.
    for (const auto& c : cases) EXPECT_EQ(DjvuPathFor(c.source, c.folder), c.djvu) << c.source;
}

TEST(CliRelative, KeepsThePathAsGivenWithoutALeadingSlashOrDotDotParts) {
    const struct {
        const char* given;
        const char* kept;
    } cases[] = {
        {"src1/report.docx", "src1/report.docx"},
        {"./src1//report.docx", "src1/report.docx"},
        {"/srv/docs/a.doc", "srv/docs/a.doc"},
        {"../../up/a.doc", "up/a.doc"},
        {"a/../../b.doc", "b.doc"},
        {"src1/../src2/a.doc", "src2/a.doc"},
        {".", ""},
        {"/", ""},
        {"docs/", "docs"},
    };
    // Leading slashes, "." parts, doubled slashes and a trailing slash go away. ".." removes the
    // part before it and is dropped where nothing is left to remove, so "a/../../b.doc" gives
    // "b.doc".
    for (const auto& c : cases) EXPECT_EQ(KeptRelativePath(c.given), c.kept) << c.given;
    EXPECT_EQ(RelativeDjvuPath("src1/report.docx", "/out"), "/out/src1/report.djvu");
    EXPECT_EQ(RelativeDjvuPath("a.b.doc", "/out"), "/out/a.b.djvu");
    // RelativeDjvuPath joins the kept path to the folder and swaps the extension; "/" as the
    // folder gives no doubled slash.
    EXPECT_EQ(RelativeDjvuPath("x/a.doc", "/"), "/x/a.djvu");
}

TEST_F(CliDocuments, RelativeResultsKeepTheGivenPathsAndSameNamesStayApart) {
    make(
        {"src1/report.docx", "src2/report.docx", "src3/report.docx", "docs/a/b.doc", "docs/c.doc"});
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(at("docs/a")));
    // The fifth argument turns on relative results; the run starts from docs/a.
    const CollectedDocuments c = CollectDocuments(
        {at("src1/report.docx"), "../../src2/report.docx", "../../src3/report.docx", "..", "."}, {},
        "/out", prompts, true);
    QDir::setCurrent(previous);
    QStringList results;
    for (const BatchDocument& d : c.documents) {
        results.append(d.djvu);
        EXPECT_EQ(d.madeBelow, "/out") << "the folders below the output folder are made";
    }
    // Traced: the absolute first path is kept whole under /out, and "../../src2/report.docx" keeps
    // "src2/report.docx". ".." keeps nothing, so docs/c.doc gives /out/c.djvu and docs/a/b.doc
    // gives /out/a/b.djvu; "." would give b.doc again and adds nothing.
    EXPECT_EQ(results, (QStringList{"/out" + root() + "/src1/report.djvu", "/out/src2/report.djvu",
                                    "/out/src3/report.djvu", "/out/c.djvu", "/out/a/b.djvu"}))
        << "a folder's files keep the folder's given path, then theirs; each source once";
    // Without the fifth argument, madeBelow stays empty.
    EXPECT_TRUE(collect({at("docs")}).documents.value(0).madeBelow.isEmpty())
        << "without --relative nothing is made";
}

TEST(CliFolderPattern, TheDefaultIsEveryTypeConverted) {
    // Empty means the seven Word types, "*" means "*.*", and any other extension gets "*." before
    // it.
    EXPECT_EQ(FolderPatterns(""),
              (QStringList{"*.doc", "*.docx", "*.docm", "*.dot", "*.dotx", "*.dotm", "*.rtf"}));
    EXPECT_EQ(FolderPatterns("*"), QStringList{"*.*"});
    EXPECT_EQ(FolderPatterns("rtf"), QStringList{"*.rtf"});
}

// A folder yields every type the program converts, in any case of letters, and nothing else
// unless --extension says so.
TEST_F(CliDocuments, AFolderYieldsEveryConvertedTypeByDefault) {
    // i.do, j.dox and a file named just rtf must be left out, because the match is on the whole
    // extension after a dot; H.RTF must be taken.
    make({"in/a.doc", "in/b.docx", "in/c.docm", "in/d.dot", "in/e.dotx", "in/f.dotm", "in/g.rtf",
          "in/H.RTF", "in/i.do", "in/j.dox", "in/k.txt", "in/l.odt", "in/rtf"});
    const CollectedDocuments c = collect({at("in")});
    QStringList taken = sources(c);
    // sort() is case-sensitive, so H.RTF comes first in the expected list.
    taken.sort();
    EXPECT_EQ(taken, (QStringList{"in/H.RTF", "in/a.doc", "in/b.docx", "in/c.docm", "in/d.dot",
                                  "in/e.dotx", "in/f.dotm", "in/g.rtf"}));
    EXPECT_EQ(leftOut(c), (QStringList{"filter in/i.do", "filter in/j.dox", "filter in/k.txt",
                                       "filter in/l.odt", "filter in/rtf"}));
    QStringList rtfOnly = sources(collect({at("in")}, "rtf"));
    rtfOnly.sort();
    EXPECT_EQ(rtfOnly, (QStringList{"in/H.RTF", "in/g.rtf"})) << "--extension narrows it";
}

}  // namespace
}  // namespace qn::cli
