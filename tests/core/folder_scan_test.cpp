/*
 * Tests GetSubDirectories2016, which expands a list of start folders in place into a breadth-first
 * list of the folders below them, and also tests HasBadCharacters and ListFolderFiles. Each test
 * builds a real tree in a temporary folder through Tree::make and scans it through a
 * ScanFileSystem. SteeredFileSystem uses the real disk but lets a test cut a listing short with an
 * error, make an attribute read throw, or replace a folder's attributes. Failures show up either
 * as folders removed from the list or, for the failures the scan reports, as message boxes
 * collected by the scripted prompts.
 */
#include "fs/folder_scan.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <map>

#include "base/error_report.h"
#include "platform/runtime_error.h"
#include "scoped_env.h"
#include "scripted_prompts.h"
#include "unprivileged_rerun.h"

namespace qn {
namespace {

// A real folder tree in a temporary folder. Entries ending in "/" are folders, the others
// files; "name -> target" makes a symbolic link.
class Tree : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        // root ends in "/" so that entries can be appended to it directly and scan can strip it
        // off whole.
        root = tmp_.path() + "/";
    }

    // Entries are made in the order given, so a link's folder must appear earlier in the list. A
    // link target is used unchanged, so a relative target resolves against the link's own folder.
    void make(std::initializer_list<QString> entries) {
        for (const QString& entry : entries) {
            if (entry.contains(" -> ")) {
                const QStringList parts = entry.split(" -> ");
                ASSERT_EQ(
                    ::symlink(QFile::encodeName(parts[1]), QFile::encodeName(root + parts[0])), 0);
            } else if (entry.endsWith('/')) {
                ASSERT_TRUE(QDir(root).mkpath(entry));
            } else {
                QDir(root).mkpath(QFileInfo(root + entry).path());
                QFile file(root + entry);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            }
        }
    }

    // The scan's result for one start folder, relative to the tree.
    QStringList scan(const QString& start, ScanFileSystem& fs, bool recurse = true) {
        // The list starts as the single start folder, and GetSubDirectories2016 appends to that
        // same list. Stripping the root prefix afterwards keeps the expectations short and
        // relative.
        QStringList folders{root + start};
        GetSubDirectories2016(folders, recurse, prompts, fs);
        for (QString& folder : folders) folder.remove(0, root.size());
        return folders;
    }
    QStringList scan(const QString& start) { return scan(start, RealScanFileSystem()); }

    QTemporaryDir tmp_;
    QString root;
    test::ScriptedPrompts prompts;
};

// The disk, except for listings and attributes that a test decides.
class SteeredFileSystem : public PosixScanFileSystem {
  public:
    // A folder in refusedListings reports only its first `partial` subfolders and then throws the
    // mapped error.
    std::map<QString, RuntimeError> refusedListings;  // folder -> error, after `partial` entries
    int partial = 0;
    // failingStatus is checked before statusOverride, so a path listed in both throws.
    std::map<QString, RuntimeError> failingStatus;
    std::map<QString, PathStatus> statusOverride;

    PathStatus status(const QString& path) override {
        if (failingStatus.contains(path)) throw failingStatus.at(path);
        if (statusOverride.contains(path)) return statusOverride.at(path);
        return PosixScanFileSystem::status(path);
    }
    // Folders that are not refused go straight to the disk listing.
    void listSubFolders(const QString& folder,
                        const std::function<void(const SubFolder&)>& found) override {
        if (!refusedListings.contains(folder))
            return PosixScanFileSystem::listSubFolders(folder, found);
        int reported = 0;
        // For a refused folder the whole disk listing still runs, but only the first `partial`
        // entries reach the scan before the throw. With partial at 0, the scan sees nothing at
        // all.
        PosixScanFileSystem::listSubFolders(folder, [&](const SubFolder& sub) {
            if (reported++ < partial) found(sub);
        });
        throw refusedListings.at(folder);
    }
};

// Every child of A comes before any grandchild, and grandchildren follow their parents' order: C
// and E (under B) before F (under D), then G. Files never appear.
TEST_F(Tree, BreadthFirstInTheParentsOrder) {
    make({"A/B/C/", "A/D/", "A/B/E/G/", "A/D/F/", "A/B/file.doc"});
    EXPECT_EQ(scan("A/"),
              (QStringList{"A/", "A/B/", "A/D/", "A/B/C/", "A/B/E/", "A/D/F/", "A/B/E/G/"}));
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(Tree, ThreeLevels) {
    make({"A/B/C/", "A/D/"});
    EXPECT_EQ(scan("A/"), (QStringList{"A/", "A/B/", "A/D/", "A/B/C/"}));
}

TEST_F(Tree, WithoutRecursionOneLevel) {
    make({"A/B/C/", "A/D/"});
    // Without recursion, only A's direct children are added.
    EXPECT_EQ(scan("A/", RealScanFileSystem(), false), (QStringList{"A/", "A/B/", "A/D/"}));
}

TEST_F(Tree, AStartFolderWithoutSubFoldersStaysAsItWas) {
    make({"A/a.doc", "A/.hidden.doc"});
    // Files, hidden ones included, never enter the list, so a folder without subfolders leaves
    // just the start folder.
    EXPECT_EQ(scan("A/"), QStringList{"A/"});
}

TEST_F(Tree, SiblingsInNameOrderWithoutRegardToCase) {
    make({"A/b/", "A/C/", "A/a/", "A/B2/"});
    // Sorting ignores case: a, b, B2, C.
    EXPECT_EQ(scan("A/"), (QStringList{"A/", "A/a/", "A/b/", "A/B2/", "A/C/"}));
}

TEST_F(Tree, HiddenFoldersAreScanned) {
    make({"A/.git/objects/", "A/~$tmp/"});
    // Names starting with "." or "~$" do not stop a folder from being scanned.
    EXPECT_EQ(scan("A/"), (QStringList{"A/", "A/.git/", "A/~$tmp/", "A/.git/objects/"}));
}

TEST_F(Tree, BadNamesAreSkippedWithEverythingBelow) {
    const QString en = QString::fromUtf8("en\u2013dash");  // fine in UTF-8
    const QStringList bad = {"ask?",
                             QString("ctl") + QChar(1),
                             QString("del") + QChar(127),
                             QString("c1") + QChar(0x85),
                             QString("c1") + QChar(159),
                             QString("tab") + QChar(9)};
    make({"A/" + en + "/deep/", "A/ok/"});
    // Each bad-named folder gets a child, to show that the whole subtree is skipped along with it.
    for (const QString& name : bad) make({"A/" + name + "/deeper/"});
    // Bytes that are no UTF-8 cannot be named again once read: skipped too.
    const QByteArray raw = QFile::encodeName(root + "A/").append("raw\xff");
    ASSERT_EQ(::mkdir(raw.constData(), 0755), 0);
    EXPECT_EQ(scan("A/"), (QStringList{"A/", "A/" + en + "/", "A/ok/", "A/" + en + "/deep/"}));
    ::rmdir(raw.constData());  // Qt cannot name it to clean up
}

TEST_F(Tree, LinkLoopsEndAndNoFolderIsEnteredTwice) {
    // The loop, back, up and dangling links add nothing, and neither does root. sib and sib2 reach
    // the same folder X, so only the first in name order, sib, is kept. X/Y is reached first as
    // A/X2 on the first level, so it is not entered again as sib's Y on the second.
    make({"A/B/", "X/Y/", "A/loop -> .", "A/B/back -> ..", "A/B/up -> ../..", "A/root -> /",
          "A/sib -> ../X", "A/sib2 -> ../X", "A/X2 -> ../X/Y", "A/dangling -> nowhere",
          "A/file-link -> ../X/f.doc", "X/f.doc", "X/Y/g.doc"});
    const QStringList folders = scan("A/");
    EXPECT_EQ(folders, (QStringList{"A/", "A/B/", "A/sib/", "A/X2/"}));

    // So every file turns up once.
    QStringList files;
    for (const QString& folder : folders)
        for (const QString& name : ListFolderFiles(root + folder, "*.*")) files << folder + name;
    EXPECT_EQ(files, (QStringList{"A/file-link", "A/sib/f.doc", "A/X2/g.doc"}));
}

TEST_F(Tree, ARefusedListingRemovesTheFolderAndSiblingsGoOn) {
    make({"A/B/C/", "A/D/E/", "A/F/"});
    SteeredFileSystem fs;
    // A listing refused for lack of permission or a missing path removes that folder and
    // everything below it without a box. Here B (with C) and F go, while D and E stay.
    fs.refusedListings.insert({root + "A/B/", err::permissionDenied()});
    fs.refusedListings.insert({root + "A/F/", err::pathNotFound()});
    EXPECT_EQ(scan("A/", fs), (QStringList{"A/", "A/D/", "A/D/E/"}));
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(Tree, ARefusedStartFolderLeavesTheListEmpty) {
    make({"A/B/"});
    SteeredFileSystem fs;
    fs.refusedListings.insert({root + "A/", err::permissionDenied()});
    // The rule applies to the start folder too, which leaves the list empty.
    EXPECT_EQ(scan("A/", fs), QStringList{});
}

TEST_F(Tree, OtherListingFailuresEndTheListingAndKeepWhatWasFound) {
    make({"A/B/", "A/C/", "A/D/"});
    SteeredFileSystem fs;
    // Any other listing error keeps the folder and whatever was reported before the failure. With
    // partial at 1, only B arrives, and C and D are lost.
    fs.refusedListings.insert({root + "A/", RuntimeError(57, "Device I/O error")});
    fs.partial = 1;
    EXPECT_EQ(scan("A/", fs), (QStringList{"A/", "A/B/"}));
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(Tree, AnUnreadableFolderOnDiskIsRemoved) {
    // Permissions do not stop root: as root, the check runs again as an unprivileged user.
    if (test::RerunUnprivilegedWhenRoot()) return;
    make({"A/B/C/", "A/D/"});
    ::chmod(QFile::encodeName(root + "A/B"), 0);
    const QStringList folders = scan("A/");
    ::chmod(QFile::encodeName(root + "A/B"), 0755);
    EXPECT_EQ(folders, (QStringList{"A/", "A/D/"}));
}

// Only attributes of exactly 22 or 1046 exclude a folder and its subtree. 54 contains every bit of
// 22 and is still kept, so the check compares the whole value rather than testing bits.
TEST_F(Tree, HiddenSystemFoldersAreLeftOutByExactValue) {
    make({"A/H22/below/", "A/H1046/below/", "A/H54/below/", "A/H23/"});
    SteeredFileSystem fs;
    fs.statusOverride.insert({root + "A/H22/", {22, {}, false}});
    fs.statusOverride.insert({root + "A/H1046/", {1046, {}, false}});
    fs.statusOverride.insert({root + "A/H54/", {54, {}, false}});
    fs.statusOverride.insert({root + "A/H23/", {23, {}, false}});
    EXPECT_EQ(scan("A/", fs), (QStringList{"A/", "A/H23/", "A/H54/", "A/H54/below/"}));
}

// The Trash is Linux's Recycle Bin: the user's own and a volume's trash folders carry the
// hidden and system attributes, so the scan leaves them out with everything deleted in them.
TEST_F(Tree, TrashFoldersAreHiddenSystemFoldersAndAreLeftOut) {
    make({"home/.local/share/Trash/files/deleted/", "home/.local/share/Trash/files/gone.doc",
          "home/Documents/", "home/to-bin -> .local/share/Trash", "vol/.Trash-1000/files/",
          "vol/.Trash-0/files/", "vol/.Trash/1000/files/", "vol/Trash/", "vol/.Trash-/",
          "vol/.Trash-1000x/", "vol/.trash/", "vol/other/Trash/"});
    // Points the user's data folder into the tree, so that home/.local/share/Trash counts as the
    // user's own trash.
    test::ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(root + "home/.local/share"));
    const struct {
        const char* folder;
        int attributes;
    } cases[] = {
        {"home/.local/share/Trash", 22},  // the user's own
        {"home/.local/share/Trash/files", 16},
        {"home/to-bin", 1046},  // a link to it
        {"home/.local/share", 16},
        {"vol/.Trash-1000", 22},  // a volume's, per user
        {"vol/.Trash-0", 22},
        {"vol/.Trash", 22},  // a volume's, shared
        {"vol/Trash", 16},   // only a name
        {"vol/other/Trash", 16},
        {"vol/.Trash-", 18},
        {"vol/.Trash-1000x", 18},
        {"vol/.trash", 18},
    };
    // Only the user's trash, a link to it, and a volume's ".Trash" or ".Trash-" followed by digits
    // get the excluding values. Near-miss names and a plain "Trash" do not.
    for (const auto& c : cases)
        EXPECT_EQ(FileAttributes(root + c.folder), c.attributes) << c.folder;

    // The Trash folder and the to-bin link are both left out of the home scan, while every
    // near-miss name under vol is scanned.
    EXPECT_EQ(scan("home/"),
              (QStringList{"home/", "home/.local/", "home/Documents/", "home/.local/share/"}));
    EXPECT_EQ(scan("vol/"), (QStringList{"vol/", "vol/.trash/", "vol/.Trash-/", "vol/.Trash-1000x/",
                                         "vol/other/", "vol/Trash/", "vol/other/Trash/"}));
    // Without XDG_DATA_HOME the user's trash is the one under the home folder.
    test::ScopedEnv noData("XDG_DATA_HOME", {});
    // With XDG_DATA_HOME unset, HOME alone decides where the user's trash is.
    test::ScopedEnv home("HOME", QFile::encodeName(root + "home"));
    EXPECT_EQ(FileAttributes(root + "home/.local/share/Trash"), 22);
}

TEST_F(Tree, TheRootIsListedWhateverItsAttributes) {
    make({"A/B/"});
    SteeredFileSystem fs;
    // The third field marks the folder as a root. Being a root lets its listing go ahead even
    // though its attribute value would otherwise exclude it.
    fs.statusOverride[root + "A/"] = {22, {}, true};
    EXPECT_EQ(scan("A/", fs), (QStringList{"A/", "A/B/"}));

    fs.statusOverride[root + "A/"] = {22, {}, false};  // not the root: not listed
    // Without the root mark, the start folder stays in the list but nothing below it is listed.
    EXPECT_EQ(scan("A/", fs), QStringList{"A/"});
}

TEST_F(Tree, AttributeFailuresOutsideAListingAreReportedAndTheScanGoesOn) {
    make({"A/B/C/", "A/D/"});
    SteeredFileSystem fs;
    // Reading B's attributes fails. The failure is reported at two steps but drops nothing: B and
    // its child C are still listed.
    fs.failingStatus.insert({root + "A/B/", err::typeMismatch()});
    EXPECT_EQ(scan("A/", fs), (QStringList{"A/", "A/B/", "A/D/", "A/B/C/"}));
    ASSERT_EQ(prompts.boxes.size(), 2);
    // Reading B's attributes before its own listing, then before appending it.
    EXPECT_EQ(prompts.boxes[0].text, ErrorBoxText("Type mismatch", where::kScanFolders, 112));
    EXPECT_EQ(prompts.boxes[1].text, ErrorBoxText("Type mismatch", where::kScanFolders, 158));
    EXPECT_EQ(prompts.boxes[0].caption, "Application Error");
    // Each reported failure is an exclamation box with the fixed "Application Error" caption.
    EXPECT_EQ(prompts.boxes[0].icon, Icon::Exclamation);
    EXPECT_TRUE(prompts.boxes[0].text.contains(
        "in Pellorvanith2021/08/31.AddFolder.GetSubDirectories2016 at line 112"));
}

TEST_F(Tree, OnceAListingHasBegunAttributeFailuresDropTheFolderSilently) {
    make({"A/B/", "Z/Y/"});
    SteeredFileSystem fs;
    fs.failingStatus.insert({root + "Z/", err::pathNotFound()});
    QStringList folders{root + "A/", root + "Z/"};
    // The failing attribute read on the second start folder Z removes Z from the list and shows no
    // box, while A is still expanded.
    GetSubDirectories2016(folders, true, prompts, fs);
    EXPECT_EQ(folders, (QStringList{root + "A/", root + "A/B/"}));
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(Tree, EntriesThatAreNoFoldersAreSkipped) {
    make({"A/B/", "f.doc"});
    QStringList folders{root + "missing/", root + "f.doc", root + "A/"};
    // This overload uses the default file system.
    GetSubDirectories2016(folders, true, prompts);
    // A missing path and a plain file stay in the list where they were but are not expanded, and
    // scanning goes on to A.
    EXPECT_EQ(folders,
              (QStringList{root + "missing/", root + "f.doc", root + "A/", root + "A/B/"}));
}

TEST_F(Tree, AStartFolderWithoutTrailingSlashStillGivesSeparatedPaths) {
    make({"A/B/"});
    // The start folder keeps its form without a slash, yet its child is joined with a separator,
    // giving "A/B/".
    EXPECT_EQ(scan("A"), (QStringList{"A", "A/B/"}));
}

TEST(HasBadCharacters, ControlCharactersC1AndQuestionMark) {
    // Names count as bad if they contain "?", a character below 0x20, DEL, 0x80 to 0x9F, or a lone
    // surrogate. 0xA0 and anything else with a UTF-8 form are accepted.
    const std::initializer_list<std::pair<QString, bool>> cases = {
        {"", false},
        {"report 2021", false},
        {"a?b", true},
        {QString("a") + QChar(0x1f), true},
        {QString("a") + QChar(9), true},
        {QString(QChar(127)), true},
        {QString(QChar(0x80)), true},
        {QString(QChar(0x96)), true},
        {QString(QChar(159)), true},
        {QString(QChar(160)), false},                   // no-break space
        {QString::fromUtf8("en\u2013dash"), false},     // representable in UTF-8
        {QString::fromUtf8("\U0001F4C4 docs"), false},  // beyond the BMP
        {QString("x") + QChar(0xD800), true},           // a lone surrogate has no UTF-8 form
        {QString::fromUtf8("Äpfel ~$x"), false},
    };
    for (const auto& [name, bad] : cases)
        EXPECT_EQ(HasBadCharacters(name), bad) << name.toStdString();
}

TEST_F(Tree, ListFolderFilesMatchesFilesOnlyInNameOrder) {
    // Patterns match regardless of case, and "*.doc" also takes .docx and .docm but not .do or
    // .doc.bak. Folders, subfolder contents, dangling links and the FIFO are excluded, while
    // hidden files and a link to a file are included.
    make({"F/a.doc", "F/b.DOC", "F/c.docx", "F/d.docm", "F/e.do", "F/f.doc.bak", "F/noext",
          "F/.hidden.doc", "F/~$a.doc", "F/g.doc/", "F/h.doc -> a.doc", "F/i.doc -> nowhere",
          "F/sub/deep.doc"});
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "F/j.doc"), 0644), 0);
    const QStringList docs = {".hidden.doc", "a.doc", "b.DOC",  "c.docx",
                              "d.docm",      "h.doc", "~$a.doc"};
    EXPECT_EQ(ListFolderFiles(root + "F", "*.doc"), docs);
    EXPECT_EQ(ListFolderFiles(root + "F/", "*.DOC"), docs);
    EXPECT_EQ(ListFolderFiles(root + "F", "*.*"),
              (QStringList{".hidden.doc", "a.doc", "b.DOC", "c.docx", "d.docm", "e.do", "f.doc.bak",
                           "h.doc", "noext", "~$a.doc"}));
    EXPECT_EQ(ListFolderFiles(root + "F", "*.docx"), QStringList{"c.docx"});
    EXPECT_EQ(ListFolderFiles(root + "F", "*.txt"), QStringList{});
    // A missing folder gives an empty list rather than an error.
    EXPECT_EQ(ListFolderFiles(root + "missing", "*.*"), QStringList{});
    // The empty folder is the one before the root's own slash.
    EXPECT_EQ(ListFolderFiles("", "*.*"), ListFolderFiles("/", "*.*"));
}

// All 150 matches must come back, in name order.
TEST_F(Tree, ListFolderFilesGivesEveryMatchOfALargeFolder) {
    QStringList expected;
    for (int i = 0; i < 150; ++i) {
        // Zero-padding to three digits (7 becomes "n007.doc") makes name order the same as numeric
        // order.
        const QString name = QString("n%1.doc").arg(i, 3, 10, QChar('0'));
        make({"F/" + name});
        expected << name;
    }
    make({"F/other.txt"});
    EXPECT_EQ(ListFolderFiles(root + "F", "*.doc"), expected);
}

TEST_F(Tree, ListFolderFilesOfTheRootFolderPrefix) {
    // "/" plus "/" as the add-folder command builds it for a chosen root: names come back bare.
    make({"F/a.doc"});
    // A doubled trailing slash is accepted, and the names still come back without any folder
    // prefix.
    EXPECT_EQ(ListFolderFiles(root + "F//", "*.doc"), QStringList{"a.doc"});
}

}  // namespace
}  // namespace qn
