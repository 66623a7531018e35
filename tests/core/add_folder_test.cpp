/*
 * Tests the command that asks for a file extension, then a folder, and adds each matching file of
 * that folder's whole tree to an in-memory file list. The fixture builds a small tree in a
 * temporary directory and answers the prompts from the scripted queues of `ScriptedPrompts`, which
 * also records every request. Each run records the busy-pointer modes the command sets, with the
 * list's count at each one. The stored extension and last folder are read back through the
 * settings calls while the fixture holds a `test::TempRegistry`.
 */
#include "filelist/add_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/app_title.h"
#include "fs/browse_for_folder.h"
#include "platform/settings_store.h"
#include "scripted_prompts.h"
#include "temp_registry.h"

using namespace qn;

namespace {

// tree/        a.doc  b.DOC  c.docx  d.doc.bak  ~$a.doc  .h.doc (34)  .ro.doc (35)  README
// tree/sub/    e.doc  f.txt
class AddFolderTest : public ::testing::Test {
  protected:
    // Each name is created empty just by opening it for writing. A failed step aborts the test
    // before any run.
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir(tmp.path()).mkpath("tree/sub"));
        for (const char* file : {"a.doc", "b.DOC", "c.docx", "d.doc.bak", "~$a.doc", ".h.doc",
                                 ".ro.doc", "README", "sub/e.doc", "sub/f.txt"}) {
            QFile f(tree() + "/" + file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // The read-only mode is set only after the file has been created, because the file must
        // first be opened for writing.
        ASSERT_TRUE(QFile::setPermissions(tree() + "/.ro.doc", QFile::ReadOwner));
    }
    QString tree() const { return tmp.path() + "/tree"; }
    QStringList inTree(const QStringList& names) const {
        QStringList result;
        for (const QString& n : names) result.append(tree() + "/" + n);
        return result;
    }
    // Pairing each mode with `list.Count()` at that moment shows whether the pointer changed
    // before or after files were added.
    void run() {
        AddAllWordFilesInFolder(list, prompts, [&](int mode) {
            pointerModes.append(mode);
            countsAtPointer.append(list.Count());
        });
    }

    // Being declared first, the registry is built before the other members and destroyed after
    // them.
    test::TempRegistry registry;
    QTemporaryDir tmp;
    test::ScriptedPrompts prompts;
    MemoryFileList list;
    QList<int> pointerModes;
    QList<int> countsAtPointer;
};

}  // namespace

TEST_F(AddFolderTest, AsksForTheExtensionThenTheFolder) {
    prompts.inputs = {"doc"};
    prompts.folders = {tree()};
    run();
    ASSERT_EQ(prompts.inputRequests.size(), 1);
    EXPECT_EQ(prompts.inputRequests[0],
              QStringList({"Enter file extension to load:\r\r(* for all files, txt for all txt "
                           "files, doc for all doc files, etc.)",
                           AppTitle(), "doc"}));
    ASSERT_EQ(prompts.folderRequests.size(), 1);
    EXPECT_EQ(prompts.folderRequests[0].first, "Please select folder:");
    EXPECT_EQ(prompts.folderRequests[0].second, "");
    // The answers are stored even on the first run, where the folder prompt was offered an empty
    // start folder.
    EXPECT_EQ(ReadSetting("Extension", ""), "doc");
    EXPECT_EQ(ReadSetting("LastFolder", ""), tree());
    EXPECT_EQ(RememberedLastFolder(), tree());

    // The next run offers what was stored and opens the picker where it left off.
    prompts.inputs = {"txt"};
    run();
    // The second run offers the extension stored by the first, "doc", as the input's default, even
    // though it answers "txt".
    EXPECT_EQ(prompts.inputRequests[1][2], "doc");
    EXPECT_EQ(prompts.folderRequests[1].second, tree());
}

TEST_F(AddFolderTest, ListsMatchingFilesOfTheWholeTreeWhileBusy) {
    prompts.inputs = {"doc"};
    prompts.folders = {tree()};
    run();
    // Under "doc", `b.DOC` and `c.docx` match, while `d.doc.bak`, `~$a.doc` and `.h.doc` do not.
    // The read-only `.ro.doc` is listed first, and the subfolder's `e.doc` comes last.
    EXPECT_EQ(ItemTexts(list), inTree({".ro.doc", "a.doc", "b.DOC", "c.docx", "sub/e.doc"}));
    // The first mode is set with 0 files listed and the second with all 5, so no file is added
    // outside the busy span.
    EXPECT_EQ(pointerModes, QList<int>({11, 0}));
    EXPECT_EQ(countsAtPointer, QList<int>({0, 5}));  // hourglass over the whole adding
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

// Even with "*", `~$a.doc` and `.h.doc` stay out. The list is not de-duplicated, so a second
// identical run appends the same 8 paths again.
TEST_F(AddFolderTest, StarListsEveryFileAndTwoRunsListEverythingTwice) {
    prompts.inputs = {"*", "*"};
    prompts.folders = {tree(), tree()};
    run();
    const QStringList once = inTree(
        {".ro.doc", "a.doc", "b.DOC", "c.docx", "d.doc.bak", "README", "sub/e.doc", "sub/f.txt"});
    EXPECT_EQ(ItemTexts(list), once);
    run();
    EXPECT_EQ(ItemTexts(list), once + once);
}

// An empty extension answer ends the command before the folder prompt and leaves the stored
// extension as it was.
TEST_F(AddFolderTest, CancellingStopsQuietly) {
    WriteSetting("Extension", "docx");
    WriteSetting("LastFolder", "/nowhere");
    prompts.inputs = {""};
    run();
    EXPECT_TRUE(prompts.folderRequests.isEmpty());
    EXPECT_EQ(ReadSetting("Extension", ""), "docx");

    // Here the extension is stored as soon as it is entered, but an empty folder answer keeps the
    // old LastFolder and adds nothing.
    prompts.inputs = {"txt"};
    prompts.folders = {""};
    run();
    EXPECT_EQ(ReadSetting("Extension", ""), "txt");
    EXPECT_EQ(ReadSetting("LastFolder", ""), "/nowhere");
    EXPECT_EQ(prompts.folderRequests[0].second, "");  // a vanished start folder is not offered
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(pointerModes.isEmpty());
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(AddFolderTest, AFolderWithoutMatchesAddsNothing) {
    prompts.inputs = {"pdf"};
    prompts.folders = {tree()};
    run();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(pointerModes, QList<int>({11, 0}));
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

// Each answer is normalized: a trailing slash is dropped but "/" is kept, while a file or a
// missing path gives "". The start folder is passed to the prompt unchanged.
TEST(BrowseForFolder, GivesRealFoldersOnly) {
    QTemporaryDir tmp;
    QFile file(tmp.path() + "/file.doc");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    struct Case {
        QString answer;
        QString expected;
    };
    const Case cases[] = {
        {"", ""},   {tmp.path(), tmp.path()},       {tmp.path() + "/", tmp.path()},
        {"/", "/"}, {tmp.path() + "/file.doc", ""}, {tmp.path() + "/gone", ""},
    };
    for (const Case& c : cases) {
        test::ScriptedPrompts prompts;
        prompts.folders = {c.answer};
        EXPECT_EQ(BrowseForFolder(prompts, "Please select folder:", tmp.path()), c.expected)
            << c.answer.toStdString();
        EXPECT_EQ(prompts.folderRequests[0],
                  qMakePair(QString("Please select folder:"), tmp.path()));
    }
}
