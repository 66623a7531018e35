/*
 * Tests DropPaths, which turns dropped paths into list entries. A dropped folder is walked to
 * every file in its tree, with some lock and hidden files skipped, and any other path goes in as
 * given. The fixture builds the tree shown above the class in a temporary folder. drop() passes
 * absolute paths to DropPaths and returns the whole list so far, so repeated drops add up.
 */
#include "filelist/drop_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "scripted_prompts.h"

using namespace qn;

namespace {

// docs/            a.doc  ~$a.doc  .lock.doc (hidden + archive: 34)  .kept.doc (read-only: 35)
// docs/sub/        b.docx notes.txt
// docs/sub/deeper/ c.doc
// other/           d.doc
// empty/
class DropTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        for (const char* folder : {"docs/sub/deeper", "other", "empty"})
            ASSERT_TRUE(QDir(tmp.path()).mkpath(folder));
        for (const char* file :
             {"docs/a.doc", "docs/~$a.doc", "docs/.lock.doc", "docs/.kept.doc", "docs/sub/b.docx",
              "docs/sub/notes.txt", "docs/sub/deeper/c.doc", "other/d.doc", "loose.pdf"}) {
            QFile f(path(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // ReadOwner alone removes write permission, which gives .kept.doc its read-only bit (35)
        // rather than 34.
        ASSERT_TRUE(QFile::setPermissions(path("docs/.kept.doc"), QFile::ReadOwner));
    }
    QString path(const QString& relative) const { return tmp.path() + "/" + relative; }
    QStringList drop(const QStringList& relatives) {
        QStringList paths;
        for (const QString& r : relatives) paths.append(path(r));
        DropPaths(list, paths, prompts);
        return ItemTexts(list);
    }
    QStringList paths(const QStringList& relatives) const {
        QStringList result;
        for (const QString& r : relatives) result.append(path(r));
        return result;
    }

    QTemporaryDir tmp;
    MemoryFileList list;
    test::ScriptedPrompts prompts;
};

}  // namespace

// Inside a folder, "~$" names and files whose attributes are exactly hidden plus archive (34) are
// skipped, while .kept.doc at 35 stays. Files come in name order, before the contents of
// subfolders.
TEST_F(DropTest, AFolderGivesItsWholeTreeWithoutLockAndHiddenArchiveFiles) {
    EXPECT_EQ(drop({"docs"}), paths({"docs/.kept.doc", "docs/a.doc", "docs/sub/b.docx",
                                     "docs/sub/notes.txt", "docs/sub/deeper/c.doc"}));
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

// Named directly, lock and hidden files are kept, and even a missing path is added; only folders
// are expanded.
TEST_F(DropTest, FilesAreAddedAsDeliveredInTheDragOrder) {
    EXPECT_EQ(drop({"loose.pdf", "other", "docs/.lock.doc", "docs/~$a.doc", "missing.doc"}),
              paths({"loose.pdf", "other/d.doc", "docs/.lock.doc", "docs/~$a.doc", "missing.doc"}));
}

TEST_F(DropTest, RepeatedDropsAddAgainAndEmptyFoldersAddNothing) {
    drop({"other", "empty"});
    drop({"other"});
    drop({"loose.pdf"});
    drop({"loose.pdf"});
    EXPECT_EQ(ItemTexts(list), paths({"other/d.doc", "other/d.doc", "loose.pdf", "loose.pdf"}));
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(DropTest, AFolderGivenWithATrailingSlashGivesCleanPaths) {
    DropPaths(list, {path("other") + "/"}, prompts);
    EXPECT_EQ(ItemTexts(list), paths({"other/d.doc"}));
}

// other/again links back to other, but its file is listed only once.
TEST_F(DropTest, ALinkLoopIsWalkedOnce) {
    ASSERT_TRUE(QFile::link(path("other"), path("other/again")));
    EXPECT_EQ(drop({"other"}), paths({"other/d.doc"}));
}
