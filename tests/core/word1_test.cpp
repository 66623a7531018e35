#include <gtest/gtest.h>

#include "base/app_title.h"
#include "convert/word1.h"
#include "fake_word.h"
#include "scripted_prompts.h"
#include "temp_registry.h"

using namespace qn;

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

TEST(CheckWordInstalled, AWorkingInstanceIsQuitAndNothingIsShown) {
    test::TempRegistry registry;
    test::FakeWord word;
    test::ScriptedPrompts prompts;
    EXPECT_TRUE(CheckWordInstalled(prompts));
    EXPECT_TRUE(prompts.boxes.isEmpty());
    EXPECT_TRUE(word.lines().contains("app1.call Quit()"));
}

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
