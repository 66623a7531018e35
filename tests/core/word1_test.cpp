/*
 * Tests the checks made before a run against the word processor. These cover whether one is
 * installed and answers, whether one is running and the user must be asked to close it, the print
 * to the PDF writer, and which live instances belong to the program's own runs. Each test gets a
 * temporary registry. ScriptedPrompts records every box and hands out its queued answers in order.
 * The last group starts helper processes from this same binary, chosen by the two flags computed
 * at static initialisation, so an instance can be held live in another process while the test asks
 * about it.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <csignal>

#include "base/app_title.h"
#include "convert/word1.h"
#include "fake_word.h"
#include "helper_process.h"
#include "listed_word_server.h"
#include "platform/running_objects.h"
#include "scripted_prompts.h"
#include "temp_registry.h"

using namespace qn;

// With nothing registered the check fails and shows one OK box with no icon. Its text is five
// paragraphs separated by a blank line (CRLF CRLF), the first being the error line.
TEST(CheckWordInstalled, WithoutARegisteredWordProcessorShowsTheFiveParagraphs) {
    test::TempRegistry registry;
    test::ScriptedPrompts prompts;
    EXPECT_FALSE(CheckWordInstalled(prompts));
    ASSERT_EQ(prompts.boxes.size(), 1);
    const QStringList paragraphs = prompts.boxes[0].text.split("\r\n\r\n");
    ASSERT_EQ(paragraphs.size(), 5);
    EXPECT_EQ(paragraphs[0], "Error 842001. A normal instance of Word could not be created.");
    EXPECT_TRUE(paragraphs[4].startsWith("4. All versions of Word are supported"));
    EXPECT_EQ(prompts.boxes[0].caption, AppTitle());
    EXPECT_EQ(prompts.boxes[0].buttons, Buttons::Ok);
    EXPECT_EQ(prompts.boxes[0].icon, Icon::None);
}

// A working instance passes the check without any box. The instance made for the check is told to
// quit.
TEST(CheckWordInstalled, AWorkingInstanceIsQuitAndNothingIsShown) {
    test::TempRegistry registry;
    test::FakeWord word;
    test::ScriptedPrompts prompts;
    EXPECT_TRUE(CheckWordInstalled(prompts));
    EXPECT_TRUE(prompts.boxes.isEmpty());
    EXPECT_TRUE(word.lines().contains("app1.call Quit()"));
}

// An instance is created but "Version" fails. The check fails with the standard missing-word text,
// asks for the version once, and still quits the instance.
TEST(CheckWordInstalled, AnInstanceWhoseWordProcessorDoesNotAnswerShowsTheMessage) {
    test::TempRegistry registry;
    test::FakeWord word;
    word.failWhen("Version", [](const QString&) { return true; });
    test::ScriptedPrompts prompts;
    EXPECT_FALSE(CheckWordInstalled(prompts));
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, WordMissingText());
    // The instance made for the check is not left behind.
    EXPECT_EQ(word.lines().filter("Version").size(), 1);
    EXPECT_TRUE(word.lines().contains("app1.call Quit()"));
}

// ConfirmWordClosed returns true when the run should not start. With nothing running it neither
// asks nor blocks. Once running, the queued answers are used in order: Yes to proceed gives false,
// then No gives true.
TEST(ConfirmWordClosed, AsksOnlyWhenAWordProcessorRuns) {
    test::TempRegistry registry;
    test::FakeWord word;
    test::ScriptedPrompts prompts;
    EXPECT_FALSE(IsWordRunning());
    EXPECT_FALSE(ConfirmWordClosed(prompts));
    EXPECT_TRUE(prompts.boxes.isEmpty());

    word.setRunning(true);
    EXPECT_TRUE(IsWordRunning());
    prompts.answers = {Answer::Yes, Answer::No};
    EXPECT_FALSE(ConfirmWordClosed(prompts));
    EXPECT_TRUE(ConfirmWordClosed(prompts));
    ASSERT_EQ(prompts.boxes.size(), 2);
    EXPECT_EQ(prompts.boxes[0].text,
              "Word may be open. It is recommended that you close Word first. Use Ctrl+Alt+Del > "
              "Task Manager > WINWORD.EXE if necessary.\r\n\r\nWould you like to proceed anyway?");
    EXPECT_EQ(prompts.boxes[0].buttons, Buttons::YesNo);
    EXPECT_EQ(prompts.boxes[0].icon, Icon::None);
}

// The application object reports a background printing status of 0, so PrintToPdfWriter must read
// that status once after its single PrintOut and return without polling further.
TEST(PrintToPdfWriter, ReturnsAfterOneReadWhenSpoolingHasEnded) {
    test::TempRegistry registry;
    test::CallRecorder recorder;
    Dispatch app = recorder.object("app", [](const test::RecordedCall& call) -> Variant {
        if (call.name == "BackgroundPrintingStatus") return qint32(0);
        return {};
    });
    Dispatch self = recorder.object("self", [&](const test::RecordedCall& call) -> Variant {
        return call.name == "Application" ? Variant(app) : Variant();
    });
    PrintToPdfWriter(self, "/out/a.pdf");
    EXPECT_EQ(recorder.lines().filter("BackgroundPrintingStatus").size(), 1);
    EXPECT_EQ(recorder.lines().filter("PrintOut").size(), 1);
}

// --- Whose live instance is it: one of our runs', or one the user started ---

namespace {

// Computed before main, so a process started as the listed server runs that role rather than the
// tests.
const bool kServerMode = test::RunListedWordServerIfAsked();

// A run of ours in another process: opens a document as the window's run does, and keeps
// the instance live until the test ends it.
int runOfOurs(const QStringList&) {
    // Opens a document the way the window's run does, which makes this process the instance's
    // creator. It then signals readiness and holds until the test releases it, then quits the
    // instance.
    Dispatch word = OpenDocument("/nowhere/a.doc");
    test::ReadyThenHold();
    word.call("Quit");
    return 0;
}

// Another program that starts the server itself and creates an instance in it.
int anotherProgram(const QStringList&) {
    // Exit code 2 signals that the server could not be started, which the holder's finish check
    // then reports.
    const auto channel = test::StartServerAsAnotherProgram();
    if (!channel) return 2;
    test::ReadyThenHold();
    return 0;
}

const bool kHelpers =
    test::RunHelperIfAsked({{"run-of-ours", runOfOurs}, {"another-program", anotherProgram}});

// Returns an empty string when the file cannot be opened, so a log that was never written reads as
// "not asked".
QString readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// Each case gets a fresh registry, a newly listed server and its own asked log, with exactly one
// live listed instance held by a helper. Only the instance started by another program counts as
// running. Only that one is asked about, shown in a box, and leaves a line in the log.
TEST(ConfirmWordClosed, AnotherRunsInstanceIsNotAskedAboutButOneAnotherProgramStartedIs) {
    const struct {
        const char* helper;
        bool counts;
    } cases[] = {{"run-of-ours", false}, {"another-program", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.helper);
        test::TempRegistry registry;
        test::RegisterListedWordServer();
        const QString asked = registry.folder() + "/asked.log";
        qputenv("QN_ASKED_LOG", QFile::encodeName(asked));
        test::HelperProcess holder(c.helper);
        ASSERT_TRUE(holder.waitUntilReady()) << holder.output().toStdString();
        ASSERT_EQ(RotEntries(kWordProgId).size(), 1) << "its instance is live and listed";

        EXPECT_EQ(IsWordRunning(), c.counts);
        test::ScriptedPrompts prompts;
        prompts.answers = {Answer::No};
        EXPECT_EQ(ConfirmWordClosed(prompts), c.counts) << "true: the run does not start";
        EXPECT_EQ(prompts.boxes.size(), c.counts ? 1 : 0);
        // Asking would take a failed print job's report from the run that owns the instance.
        EXPECT_EQ(readAll(asked).isEmpty(), !c.counts) << readAll(asked).toStdString();
        EXPECT_EQ(holder.finish(), 0);
        qunsetenv("QN_ASKED_LOG");
    }
}

// A forked child stands in for an instance's server process; it just pauses until killed. Its
// entry counts as ours only once this process has marked itself as a creator, and asking does not
// consume the mark. This process's own entry does not count, because its parent made no mark, and
// neither does a process id that does not exist. The child is killed and reaped at the end.
TEST(IsOurInstance, OnlyChildrenOfAMarkedLiveProcess) {
    test::TempRegistry registry;
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    const RotEntry ofChild{RotEntryPath(kWordProgId, child), child};
    const RotEntry ofThisProcess{RotEntryPath(kWordProgId, ::getpid()), ::getpid()};
    EXPECT_FALSE(IsOurInstance(ofChild)) << "this process has not created instances yet";
    ASSERT_TRUE(MarkAsCreator());
    EXPECT_TRUE(IsOurInstance(ofChild));
    EXPECT_TRUE(IsOurInstance(ofChild)) << "asking leaves the mark in place";
    EXPECT_FALSE(IsOurInstance(ofThisProcess)) << "its parent made no mark";
    EXPECT_FALSE(IsOurInstance(RotEntry{RotEntryPath(kWordProgId, 999999999), 999999999}));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}
