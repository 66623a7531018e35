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
    EXPECT_EQ(read.problem, "unrecognized option '--bogus'");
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
    EXPECT_TRUE(run.err.contains("quennivar: unrecognized option '--bogus'\n" + ProgramUsageHint()))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("-platform")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

TEST_F(OpenWithTest, QtsStandardOptionsAreQtsNotPaths) {
    // Qt takes out only what its platform knows (under xcb -display, here nothing of X11): the
    // rest, with its value, is passed over rather than refused or listed.
    for (const QStringList& given :
         {QStringList{"-display", ":9", "letter.doc"}, QStringList{"--style=fusion", "letter.doc"},
          QStringList{"-geometry", "640x480", "-reverse", "letter.doc", "-title", "T"},
          QStringList{"letter.doc", "--platformtheme", "gtk3", "-sync"}}) {
        const ProgramArguments read = ReadProgramArguments(given, docs.path());
        EXPECT_EQ(read.action, ProgramArguments::Action::OpenWindow)
            << given.join(' ').toStdString() << ": " << read.problem.toStdString();
        EXPECT_EQ(read.paths, QStringList{doc("letter.doc")}) << given.join(' ').toStdString();
    }
}

TEST(OpenWithProgram, VersionPrintsTheVersionAndLicenceWithoutADisplay) {
    const ToolResult run = RunProgram({"some.doc", "--version"});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, ProgramVersionText());
    EXPECT_TRUE(run.out.startsWith("quennivar ")) << run.out.toStdString();
    EXPECT_TRUE(
        run.out.contains("\nLicense GPLv3+: GNU GPL version 3 or later "
                         "<https://gnu.org/licenses/gpl.html>\n"));
    EXPECT_TRUE(run.out.contains("There is NO WARRANTY"));
}

TEST(OpenWithProgram, XOptionsThatQtLeavesUnderAnotherPlatformAreNotRefused) {
    // Under offscreen the X11 options stay in the arguments; the window must not refuse them.
    // --bogus after them is what is refused, so the run ends without a display.
    const ToolResult run =
        RunProgram({"-platform", "offscreen", "-display", ":9", "-geometry", "10x10", "--bogus"});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.err.contains("quennivar: unrecognized option '--bogus'\n"))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("-display")) << run.err.toStdString();
}

}  // namespace
}  // namespace qn::test
