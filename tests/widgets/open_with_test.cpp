// "Open with": `quennivar PATH...` puts the files and the folders' files into the window's list
// as a drop does, and `quennivar --help` prints the usage text without needing a display.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "app/program_arguments.h"
#include "app/widgets/quennivar_program.h"
#include "form1_fixture.h"
#include "run_tool.h"

namespace qn::test {
namespace {

// The built program with `arguments`, with no display and no Qt platform named unless
// `environment` names one: a window it tried to open would make it fail.
ToolResult RunProgram(const QStringList& arguments, const QStringList& environment = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    for (const QString& pair : environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    return RunTool("quennivar", arguments, 30000, env);
}

// docs/letter.doc, docs/notes.txt
// docs/folder/       b.docx  ~$b.docx (a lock file)
// docs/folder/sub/   c.rtf
// docs/-dash.doc
class OpenWithTest : public Form1Test {
  protected:
    void SetUp() override {
        Form1Test::SetUp();
        ASSERT_TRUE(docs.isValid());
        ASSERT_TRUE(QDir(docs.path()).mkpath("folder/sub"));
        for (const char* name : {"letter.doc", "notes.txt", "folder/b.docx", "folder/~$b.docx",
                                 "folder/sub/c.rtf", "-dash.doc"}) {
            QFile file(doc(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name;
        }
        program = std::make_unique<QuennivarProgram>(programDir.path(), &prompts);
    }

    QString doc(const QString& relative) const { return docs.path() + "/" + relative; }

    // The arguments as `quennivar` reads them when started in docs/, then handed to the list.
    QStringList open(const QStringList& arguments) {
        const ProgramArguments read = ReadProgramArguments(arguments, docs.path());
        EXPECT_EQ(read.action, ProgramArguments::Action::OpenWindow) << read.problem.toStdString();
        program->openPaths(read.paths);
        return ItemTexts(program->form().list());
    }

    QTemporaryDir docs;
    std::unique_ptr<QuennivarProgram> program;
};

TEST_F(OpenWithTest, FilesAsGivenAndEachFolderWithItsWholeTree) {
    const QStringList listed = open({doc("letter.doc"), "folder", "notes.txt"});

    // A given file is listed whatever its type; a folder, named relative to where the program
    // started, gives its files and those of its sub-folders, without the lock file.
    EXPECT_EQ(listed, (QStringList{doc("letter.doc"), doc("folder/b.docx"), doc("folder/sub/c.rtf"),
                                   doc("notes.txt")}));
    EXPECT_TRUE(prompts.boxes.isEmpty());
    // The window shows them: the list view is the list.
    EXPECT_EQ(program->form().listView().topLevelItemCount(), 4);
}

TEST_F(OpenWithTest, WordsAfterTheEndOfOptionsArePaths) {
    EXPECT_EQ(open({"--", "-dash.doc"}), QStringList{doc("-dash.doc")});
}

TEST_F(OpenWithTest, AnUnknownOptionListsNothing) {
    const ProgramArguments read = ReadProgramArguments({"letter.doc", "--bogus"}, docs.path());
    EXPECT_EQ(read.action, ProgramArguments::Action::BadUsage);
    EXPECT_EQ(read.problem, "unknown option --bogus");
    EXPECT_TRUE(read.paths.isEmpty());
}

TEST(OpenWithProgram, HelpPrintsTheUsageWithoutADisplay) {
    const ToolResult run = RunProgram({"--help"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("Usage: quennivar [PATH...]\n")) << run.out.toStdString();
    EXPECT_EQ(run.out, ProgramHelpText());
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();

    // Help wins over the paths and an unknown option given with it.
    EXPECT_EQ(RunProgram({"some.doc", "--bogus", "-h"}).out, ProgramHelpText());
}

TEST(OpenWithProgram, AnUnknownOptionIsBadUsageWhileQtKeepsItsOwn) {
    // Qt takes "-platform offscreen" for itself; only "--bogus" is left to refuse.
    const ToolResult run = RunProgram({"-platform", "offscreen", "--bogus", "letter.doc"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("quennivar: unknown option --bogus\n" + ProgramUsageHint()))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("-platform")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

}  // namespace
}  // namespace qn::test
