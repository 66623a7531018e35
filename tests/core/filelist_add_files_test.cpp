/*
 * Tests AddWordFiles, which asks for files through an open-files dialog and appends the chosen
 * paths to a file list. Also tests OpenDialogResult, which packs the chosen paths into one
 * NUL-separated string. ScriptedPrompts hands out the answers queued in files and records each
 * dialog request and message box; when nothing is queued, the dialog counts as cancelled. A packed
 * result that is too long adds nothing and shows a message. A failed append is reported, and the
 * remaining paths still go in.
 */
#include <gtest/gtest.h>

#include "base/app_title.h"
#include "filelist/add_word_files.h"
#include "platform/runtime_error.h"
#include "scripted_prompts.h"

using namespace qn;

// One path comes back whole. Several paths in one folder give the folder, then each name after its
// own NUL, and the root keeps its one slash. Paths from different folders start with an empty
// folder part and keep their full paths.
TEST(OpenDialogResult, HasTheClassicShape) {
    EXPECT_EQ(OpenDialogResult({}), "");
    EXPECT_EQ(OpenDialogResult({"/docs/a.doc"}), "/docs/a.doc");
    EXPECT_EQ(OpenDialogResult({"/docs/a.doc", "/docs/b.docx"}),
              QString("/docs") + QChar(0) + "a.doc" + QChar(0) + "b.docx");
    EXPECT_EQ(OpenDialogResult({"/a.doc", "/b.doc"}),
              QString("/") + QChar(0) + "a.doc" + QChar(0) + "b.doc");
    EXPECT_EQ(OpenDialogResult({"/x/a.doc", "/y/b.doc"}),
              QChar(0) + QString("/x/a.doc") + QChar(0) + "/y/b.doc");
}

TEST(AddWordFiles, AsksWithTitleFiltersAndMultipleSelection) {
    test::ScriptedPrompts prompts;
    MemoryFileList list({"/kept.doc"});
    AddWordFiles(prompts, list);  // cancelled
    ASSERT_EQ(prompts.fileRequests.size(), 1);
    const OpenFilesRequest& request = prompts.fileRequests[0];
    EXPECT_EQ(request.title, "Add File(s) - Use Ctrl & Shift to select multiple files");
    EXPECT_EQ(request.filter, "Word Documents (*.do*)|*.do*|All Files (*.*)|*.*");
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_TRUE(request.multiSelect);
    EXPECT_EQ(request.initialFolder, "");
    // A cancelled dialog leaves the list as it was and shows no box.
    EXPECT_EQ(ItemTexts(list), QStringList({"/kept.doc"}));
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST(AddWordFiles, AppendsTheChosenPathsInTheDialogsOrder) {
    struct Case {
        QStringList chosen;
        QStringList added;
    };
    // There is no filtering by extension, no cleaning of doubled slashes and no sorting: paths go
    // in as the dialog gave them.
    const Case cases[] = {
        {{"/docs/a.doc"}, {"/docs/a.doc"}},
        {{"/docs//odd.doc"}, {"/docs//odd.doc"}},  // one file is taken as the dialog gives it
        {{"/docs/b.docx", "/docs/a.doc"}, {"/docs/b.docx", "/docs/a.doc"}},
        {{"/a.doc", "/b.doc"}, {"/a.doc", "/b.doc"}},
        {{"/docs/notes.txt"}, {"/docs/notes.txt"}},
        {{"/x/a.doc", "/y/b.doc"}, {"/x/a.doc", "/y/b.doc"}},
    };
    for (const Case& c : cases) {
        test::ScriptedPrompts prompts;
        prompts.files.push_back(c.chosen);
        MemoryFileList list({"/earlier.doc"});
        AddWordFiles(prompts, list);
        EXPECT_EQ(ItemTexts(list), QStringList{"/earlier.doc"} + c.added)
            << c.chosen.join(',').toStdString();
        EXPECT_TRUE(prompts.boxes.isEmpty());
    }
}

// No check for duplicates is made before appending.
TEST(AddWordFiles, AddsAFileAlreadyListedAgain) {
    test::ScriptedPrompts prompts;
    prompts.files.push_back({"/docs/a.doc"});
    MemoryFileList list({"/docs/a.doc"});
    AddWordFiles(prompts, list);
    EXPECT_EQ(ItemTexts(list), QStringList({"/docs/a.doc", "/docs/a.doc"}));
}

TEST(AddWordFiles, TooManyFilesAddsNothingAndSaysSo) {
    const QString folder = "/srv/archive/scanned_letters01";
    QStringList fits, overflows;
    // The folder (30) and 999 names of 29 characters, each after a NUL: exactly 30000.
    for (int i = 0; i < 999; ++i)
        fits.append(folder + "/" + QString("letter %1").arg(i, 18, 10, QChar('0')) + ".doc");
    overflows = fits;
    overflows.append(folder + "/" + QString("letter %1").arg(999, 18, 10, QChar('0')) + ".doc");
    // A packed result of 30000 characters still fits and one of 30030 does not, so the limit lies
    // between them.
    ASSERT_EQ(OpenDialogResult(fits).size(), 30000);
    ASSERT_EQ(OpenDialogResult(overflows).size(), 30030);

    test::ScriptedPrompts prompts;
    prompts.files.push_back(overflows);
    MemoryFileList list({"/earlier.doc"});
    AddWordFiles(prompts, list);
    // The whole selection is dropped, not only the names past the limit.
    EXPECT_EQ(ItemTexts(list), QStringList({"/earlier.doc"}));
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text,
              "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" "
              "button.");
    EXPECT_EQ(prompts.boxes[0].buttons, Buttons::Ok);
    EXPECT_EQ(prompts.boxes[0].icon, Icon::None);
    EXPECT_EQ(prompts.boxes[0].caption, AppTitle());

    // The next call takes the next queued answer. The one earlier entry plus 999 names makes 1000,
    // and no second box appears.
    prompts.files.push_back(fits);
    AddWordFiles(prompts, list);
    EXPECT_EQ(list.Count(), 1000);
    EXPECT_EQ(prompts.boxes.size(), 1);
}

// Only bad.doc throws. The box names the click handler with step label 132, and c.doc is still
// appended after the report.
TEST(AddWordFiles, ReportsAFailedAppendWithItsStepAndGoesOn) {
    class RefusingList : public MemoryFileList {
      public:
        void Add(const QString& text) override {
            if (text.endsWith("bad.doc")) throw err::permissionDenied();
            MemoryFileList::Add(text);
        }
    };
    test::ScriptedPrompts prompts;
    prompts.files.push_back({"/d/a.doc", "/d/bad.doc", "/d/c.doc"});
    RefusingList list;
    AddWordFiles(prompts, list);
    EXPECT_EQ(ItemTexts(list), QStringList({"/d/a.doc", "/d/c.doc"}));
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].caption, "Application Error");
    EXPECT_TRUE(prompts.boxes[0].text.startsWith(
        "Permission denied\r\nin Brindlecot2021/08/31.Form1.PushButton1_Click at line 132"));
}
