/*
 * Checks the exact text and look of the error box from ReportError, how AppTitleFor shortens a
 * name, and the Steps runner. Steps runs numbered steps in order. A step's return value picks the
 * next label, the next step in order or the end. A step that throws is reported with its own
 * label, and the run then goes on. ScriptedPrompts records every box shown, so each test reads the
 * reports back from it.
 */
#include <gtest/gtest.h>

#include "base/app_title.h"
#include "base/error_report.h"
#include "base/steps.h"
#include "scripted_prompts.h"

using namespace qn;

TEST(ErrorBox, TextIsExactByteForByte) {
    test::ScriptedPrompts prompts;
    ReportError(prompts, err::typeMismatch(), where::kFormLoad, 132);
    ASSERT_EQ(prompts.boxes.size(), 1);
    const MessageBoxRequest& box = prompts.boxes[0];
    // The message and location are split by CR LF, but the support line follows two bare CRs.
    // Comparing UTF-8 bytes makes any change in these separators fail.
    EXPECT_EQ(box.text.toUtf8(),
              QByteArray("Type mismatch\r\nin Brindlecot2021/08/31.Form1.Form_Load at line 132\r\r"
                         "Please email screenshot of this message to ") +
                  kSupportAddress);
    EXPECT_EQ(box.caption, "Application Error");
    EXPECT_EQ(box.icon, Icon::Exclamation);
    EXPECT_EQ(box.buttons, Buttons::Ok);
    // Taking the text before the first CR LF proves that nothing, such as an error number, comes
    // before the message.
    EXPECT_EQ(box.text.section("\r\n", 0, 0), "Type mismatch") << "the number is never shown";
}

TEST(AppTitle, CutsAtTheLastSpaceOnlyWhenThereIsOne) {
    EXPECT_EQ(AppTitleFor("Quennivar"), "Quennivar");
    EXPECT_EQ(AppTitleFor("Quennivar Converter 2"), "Quennivar Converter");
    // With 45 letters before " b c", only the letters are kept, so both trailing words go, not
    // just the part after the last space.
    EXPECT_EQ(AppTitleFor(QString(45, 'a') + " b c"), QString(45, 'a'));
}

namespace {
RuntimeError failure() {
    return err::invalidCall();
}

// Takes the digits from after "at line " (8 characters) up to the next CR in each box and turns
// them into a number.
QList<int> reportedLabels(const test::ScriptedPrompts& prompts) {
    QList<int> labels;
    for (const MessageBoxRequest& box : prompts.boxes) {
        const qsizetype at = box.text.indexOf("at line ") + 8;
        labels.append(box.text.mid(at, box.text.indexOf('\r', at) - at).toInt());
    }
    return labels;
}
}  // namespace

// Labels 100 and 104 throw and have no jump target, so the runner moves on to the next label in
// order, and 102 and 106 still run.
TEST(Steps, FailureIsReportedWithItsLabelAndTheNextStepRuns) {
    test::ScriptedPrompts prompts;
    QList<int> ran;
    Steps(prompts, where::kClearList)
        .run({
            {100, [&]() -> int { throw failure(); }},
            {102,
             [&] {
                 ran << 102;
                 return Steps::kNext;
             }},
            {104, [&]() -> int { throw failure(); }},
            {106,
             [&] {
                 ran << 106;
                 return Steps::kNext;
             }},
        });
    EXPECT_EQ(ran, (QList<int>{102, 106}));
    EXPECT_EQ(reportedLabels(prompts), (QList<int>{100, 104}));
    // The location constant runs straight into "at line" in the box text.
    EXPECT_TRUE(prompts.boxes[0].text.contains(QString(where::kClearList) + "at line 100"));
}

// Step 104 carries a third value, 192. After it fails, the run continues at 192 instead of 106,
// and the handler set by onError gets the failed label.
TEST(Steps, AFailedTestGoesOnWithTheStepItGuards) {
    test::ScriptedPrompts prompts;
    QList<int> ran;
    int seen = 0;
    Steps steps(prompts, where::kStartConverting);
    steps.onError([&](int label, const RuntimeError&) { seen = label; });
    steps.run({
        {104, [&]() -> int { throw failure(); }, 192},
        {106,
         [&] {
             ran << 106;
             return Steps::kNext;
         }},
        {192,
         [&] {
             ran << 192;
             // Returning a label jumps straight to it, so 193 is skipped. Then 194 returns kEnd,
             // so 196 never runs.
             return 194;
         }},
        {193,
         [&] {
             ran << 193;
             return Steps::kNext;
         }},
        {194,
         [&] {
             ran << 194;
             return Steps::kEnd;
         }},
        {196,
         [&] {
             ran << 196;
             return Steps::kNext;
         }},
    });
    EXPECT_EQ(ran, (QList<int>{192, 194}));
    EXPECT_EQ(seen, 104);
}

// Label 170 jumps back to 112 while ++i is at most 3. So 112 records 1, 2 and 3, then i reaches 4,
// control falls through to 172, and that step records 0.
TEST(Steps, JumpsForwardAndBackLikeALoop) {
    test::ScriptedPrompts prompts;
    QList<int> ran;
    int i = 0;
    Steps(prompts, where::kStartConverting)
        .run({
            {110,
             [&] {
                 i = 1;
                 return Steps::kNext;
             }},
            {112,
             [&] {
                 ran << i;
                 return Steps::kNext;
             }},
            {170, [&] { return ++i <= 3 ? 112 : Steps::kNext; }},
            {172,
             [&] {
                 ran << 0;
                 return Steps::kEnd;
             }},
        });
    EXPECT_EQ(ran, (QList<int>{1, 2, 3, 0}));
    // Jumping by returned labels is normal flow, not a failure, so no box appears.
    EXPECT_TRUE(prompts.boxes.isEmpty());
}
