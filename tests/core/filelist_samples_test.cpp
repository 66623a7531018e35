/*
 * Tests how sample documents in the program folder's Samples subfolder are recorded and then
 * loaded into a file list. BuildSampleList lists that folder and stores the paths, joined by "|"
 * and scrambled, in the "Snapshot" setting. LoadSampleFiles reads that setting back, appends each
 * recorded file that still exists and is not already in the list, and then always asks whether to
 * open the folder. The fixture gives each test a temporary registry, a temporary program folder,
 * scripted prompt answers and a recorder in place of the folder opener.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/app_title.h"
#include "base/error_report.h"
#include "filelist/sample_files.h"
#include "filelist/scramble_text.h"
#include "platform/settings_store.h"
#include "scripted_prompts.h"
#include "temp_registry.h"

using namespace qn;

namespace {

// SetUp creates Samples before any test body runs, because make only creates a file and fails its
// assertion if the folder is missing.
class SampleFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(program.isValid());
        ASSERT_TRUE(QDir(program.path()).mkdir("Samples"));
    }
    QString samples() const { return program.path() + "/Samples/"; }
    // Makes an empty file: only the file's existence matters to the list.
    void make(const QString& name) {
        QFile file(samples() + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    void load(MemoryFileList& list) {
        // The opener lambda records the folder it is given instead of showing it, so tests can
        // check when it was called.
        LoadSampleFiles(list, prompts, program.path(), [&](QString f) { opened.append(f); });
    }

    // A fresh temporary registry for each test, so a "Snapshot" written by one test cannot reach
    // another.
    test::TempRegistry registry;
    QTemporaryDir program;
    test::ScriptedPrompts prompts;
    QStringList opened;
};

}  // namespace

TEST_F(SampleFilesTest, BuildStoresTheScrambledListInListingOrder) {
    make("b.docx");
    make(QString::fromUtf8("Ωmega.doc"));
    make("A.doc");
    // The files were made as b, Ω, A, but the stored text follows the listing's name order: A.doc,
    // b.docx, Ωmega.doc.
    BuildSampleList(program.path());
    const QString expected =
        samples() + "A.doc|" + samples() + "b.docx|" + samples() + QString::fromUtf8("Ωmega.doc");
    EXPECT_EQ(SampleListText(program.path()), expected);
    const QString stored = ReadSetting("Snapshot", "");
    // The setting never holds the plain text, but unscrambling it with the key gives the plain
    // text exactly.
    EXPECT_NE(stored, expected);
    EXPECT_EQ(UnscrambleText(stored, "quillmop"), expected);
}

TEST_F(SampleFilesTest, LoadingTwiceAddsOnceAndAsksTwice) {
    make("a.doc");
    make("b.docx");
    BuildSampleList(program.path());
    MemoryFileList list({"/other.doc"});
    // Answers are used in order: the first load gets No and the second gets Yes. The second load
    // finds both samples already listed and adds nothing.
    prompts.answers = {Answer::No, Answer::Yes};
    load(list);
    load(list);
    EXPECT_EQ(ItemTexts(list),
              QStringList({"/other.doc", samples() + "a.doc", samples() + "b.docx"}));
    ASSERT_EQ(prompts.boxes.size(), 2);
    for (const MessageBoxRequest& box : prompts.boxes) {
        EXPECT_EQ(box.text,
                  "Would you like this software to open the folder where these sample files are "
                  "stored (so that you can view them before working with them)?");
        EXPECT_EQ(box.buttons, Buttons::YesNo);
        EXPECT_EQ(box.icon, Icon::None);
        EXPECT_EQ(box.caption, AppTitle());
    }
    EXPECT_EQ(opened, QStringList({samples()}));  // only after Yes
}

TEST_F(SampleFilesTest, SkipsMissingSamplesAndComparesCaseSensitively) {
    make("a.doc");
    make("b.doc");
    make("c.doc");
    BuildSampleList(program.path());
    // b.doc is still in the stored list but no longer on disk, so loading skips it without an
    // error.
    ASSERT_TRUE(QFile::remove(samples() + "b.doc"));
    // The list already holds "C.doc", yet "c.doc" is still appended, because the duplicate check
    // is case-sensitive.
    MemoryFileList list({samples() + "C.doc"});
    prompts.answers = {Answer::No};
    load(list);
    EXPECT_EQ(ItemTexts(list),
              QStringList({samples() + "C.doc", samples() + "a.doc", samples() + "c.doc"}));
    EXPECT_EQ(prompts.boxes.size(), 1);
}

TEST_F(SampleFilesTest, EmptyFolderOrNoSettingAddsNothingButStillAsks) {
    // An empty Samples folder stores an empty string rather than leaving the setting unset, so the
    // "absent" default is not returned.
    BuildSampleList(program.path());
    EXPECT_EQ(ReadSetting("Snapshot", "absent"), "");
    MemoryFileList list;
    prompts.answers = {Answer::No};
    load(list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(prompts.boxes.size(), 1);

    test::TempRegistry fresh;  // "Snapshot" missing: reads as "False"
    prompts.answers = {Answer::No};
    load(list);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(prompts.boxes.size(), 2);
}

TEST_F(SampleFilesTest, TheButtonReportsAFailureAtStep100AndKeepsWhatWasAdded) {
    // A stored value too long to unscramble makes the command wrapper show an error box at step
    // 100 instead of throwing. Nothing had been added, so the list stays empty.
    WriteSetting("Snapshot", QString(40000, u'x'));  // longer than a scrambled text may be
    MemoryFileList list;
    LoadSampleFilesCommand(list, prompts, program.path(), {});
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, ErrorBoxText("Overflow", where::kLoadSamples, 100));
    EXPECT_EQ(prompts.boxes[0].icon, Icon::Exclamation);
}

TEST(ShippedSamples, AreRealWordDocumentsOfBothKinds) {
    // Checks the Samples folder that ships with the program, not a temporary copy.
    const QDir folder(QStringLiteral(QN_PROGRAM_DIR) + "/Samples");
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 4) << folder.path().toStdString();
    int docs = 0, docxs = 0;
    for (const QString& name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The first eight bytes are enough to compare against each format's leading signature.
        const QByteArray head = file.read(8);
        EXPECT_LT(file.size(), 100 * 1024) << name.toStdString();
        if (name.endsWith(".docx")) {
            ++docxs;
            // Files with neither extension count toward neither total and have no header check.
            EXPECT_TRUE(head.startsWith("PK\x03\x04")) << name.toStdString();
        } else if (name.endsWith(".doc")) {
            ++docs;
            EXPECT_TRUE(head.startsWith("\xd0\xcf\x11\xe0")) << name.toStdString();
        }
    }
    EXPECT_GE(docs, 1);
    EXPECT_GE(docxs, 1);
}
