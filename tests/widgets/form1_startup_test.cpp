// Start-up: restoring the output-folder choices, the sample list, the pointer picture, the skin,
// and the error box of a failing step.

#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "base/error_report.h"
#include "form1_fixture.h"
#include "fs/desktop_folder.h"
#include "param_name.h"

namespace qn::test {
namespace {

// With an empty store, the desktop folder is saved as Location with a trailing slash, Option1 is
// selected, and a non-empty Snapshot is written. stored() answers "<missing>" for a key that was
// never written.
TEST_F(Form1Test, FirstStartStoresTheDesktopFolderAndSelectsOption1) {
    Form1& w = load();

    const QString desktop = SpecialFolderPath();
    EXPECT_TRUE(desktop.endsWith('/'));
    EXPECT_EQ(w.Text1->text(), desktop);
    EXPECT_EQ(stored("Location"), desktop);
    EXPECT_TRUE(w.Option1->isChecked());
    EXPECT_FALSE(w.Option2->isChecked());
    EXPECT_TRUE(w.Frame4->isEnabled());
    EXPECT_NE(stored("Snapshot"), "<missing>");
    EXPECT_FALSE(stored("Snapshot").isEmpty());
    // Option1 was selected already, so no click handler ran and nothing was written for it.
    EXPECT_EQ(stored("Option1"), "<missing>");
    EXPECT_EQ(stored("Option2"), "<missing>");
    EXPECT_EQ(w.windowTitle(), "Quennivar");
    // The list header's only column title starts with a space.
    EXPECT_EQ(w.listView().headerItem()->text(0), " Word Documents");
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

// Describes one start-up case: the two stored option texts, the selection expected after loading,
// and the texts the store should hold afterwards.
struct StoredOptions {
    const char* option1;
    const char* option2;
    bool selected1;
    bool selected2;
    const char* stored1;  // what the store holds afterwards
    const char* stored2;
    // Lets gtest print a failing case by its two inputs instead of as raw bytes.
    friend void PrintTo(const StoredOptions& o, std::ostream* os) {
        *os << "Option1=" << o.option1 << " Option2=" << o.option2;
    }
};

class StoredOptionsTest : public Form1Test, public ::testing::WithParamInterface<StoredOptions> {};

TEST_P(StoredOptionsTest, RestoresTheOptionsAndFrame4) {
    const StoredOptions& c = GetParam();
    // The settings are written before load(), so Form_Load reads them.
    WriteSetting("Option1", c.option1);
    WriteSetting("Option2", c.option2);

    Form1& w = load();

    EXPECT_EQ(w.Option1->isChecked(), c.selected1);
    EXPECT_EQ(w.Option2->isChecked(), c.selected2);
    // Frame4, Text1 and PushButton7 are enabled exactly when Option1 ends up selected.
    EXPECT_EQ(w.Frame4->isEnabled(), c.selected1);
    EXPECT_EQ(w.Text1->isEnabled(), c.selected1);
    EXPECT_EQ(w.PushButton7->isEnabled(), c.selected1);
    EXPECT_EQ(stored("Option1"), c.stored1);
    EXPECT_EQ(stored("Option2"), c.stored2);
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

// In the "2"/"0" row, Option1 converts to true and is already selected, so no handler runs and the
// store keeps "2" and "0" as written. In the "0"/"-1" row, Option2's handler rewrites the pair as
// "False" and "True".
INSTANTIATE_TEST_SUITE_P(
    Form1, StoredOptionsTest,
    ::testing::Values(StoredOptions{"True", "False", true, false, "True", "False"},
                      StoredOptions{"False", "True", false, true, "False", "True"},
                      // Option2 is set last and wins; its click handler rewrites both settings.
                      StoredOptions{"True", "True", false, true, "False", "True"},
                      // Setting a value to false selects nothing else: both stay unselected.
                      StoredOptions{"False", "False", false, false, "False", "False"},
                      // Numbers convert: 0 is false, anything else true.
                      StoredOptions{"0", "-1", false, true, "False", "True"},
                      StoredOptions{"2", "0", true, false, "2", "0"}),
    [](const ::testing::TestParamInfo<StoredOptions>& info) {
        // Names each case from its two stored texts.
        return test::ParamName(std::string("Option1_") + info.param.option1 + "_Option2_" +
                               info.param.option2);
    });

// create() builds the window without starting it, so both install-check hooks are replaced before
// Form_Load runs. Each hook records the line its step is reported under, so the list proves both
// steps ran and in which order. "Yes please" converts to no boolean and produces a single error
// box.
TEST_F(Form1Test, StoredTextThatIsNoBooleanReportsTypeMismatchAndStartUpGoesOn) {
    WriteSetting("Option1", "Yes please");
    QList<int> hooks;
    create();
    form->checkWordInstalled = [&] { hooks << 148; };
    form->checkPdfWriterInstalled = [&] { hooks << 150; };
    form->Form_Load();

    // Exactly one box appears: the failing step is reported once, and the later steps raise
    // nothing.
    ASSERT_EQ(prompts.boxes.size(), 1);
    const MessageBoxRequest& box = prompts.boxes.first();
    EXPECT_EQ(box.text,
              "Type mismatch\r\nin Brindlecot2021/08/31.Form1.Form_Load at line 138\r\r"
              "Please email screenshot of this message to support@quennivar.example.com");
    EXPECT_EQ(box.caption, "Application Error");
    EXPECT_EQ(box.icon, Icon::Exclamation);
    EXPECT_EQ(box.buttons, Buttons::Ok);
    // The option keeps its value and the steps after 138 ran.
    EXPECT_TRUE(form->Option1->isChecked());
    EXPECT_TRUE(form->Frame4->isEnabled());
    EXPECT_EQ(hooks, (QList<int>{148, 150}));
}

// A RuntimeError thrown by the Word check is caught and reported with its own message and that
// step's line. Loading then continues to the printer check.
TEST_F(Form1Test, AFailingWordCheckIsReportedAtItsLineAndThePrinterCheckStillRuns) {
    QList<int> hooks;
    create();
    form->checkWordInstalled = [&] {
        hooks << 148;
        throw RuntimeError(429, "ActiveX component can't create object");
    };
    form->checkPdfWriterInstalled = [&] {
        // The window's state is restored before the checks run.
        EXPECT_EQ(form->Text1->text(), SpecialFolderPath());
        hooks << 150;
    };
    form->Form_Load();

    EXPECT_EQ(hooks, (QList<int>{148, 150}));
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_TRUE(prompts.boxes.first().text.startsWith(
        "ActiveX component can't create object\r\nin Brindlecot2021/08/31.Form1.Form_Load at line "
        "148\r\r"));
}

// An empty Location is a stored value, not a missing one, so it is kept rather than replaced by
// the desktop folder. An existing Snapshot is not overwritten.
TEST_F(Form1Test, StoredEmptyLocationStaysEmptyAndAStoredSnapshotIsKept) {
    WriteSetting("Location", "");
    WriteSetting("Snapshot", "kept");
    Form1& w = load();
    EXPECT_EQ(w.Text1->text(), "");
    EXPECT_EQ(stored("Location"), "");
    EXPECT_EQ(stored("Snapshot"), "kept");
}

// The hand picture is looked up in the program folder at load time. The first load, before ship(),
// therefore has none, and the second finds it. Mode 99 then shows the hand as a bitmap cursor with
// the file's hot spot.
TEST_F(Form1Test, HandPointerComesFromTheProgramFolderWhenThere) {
    EXPECT_FALSE(load().hasHandPointer());
    ship("HAND-M.CUR");
    Form1& w = load();
    ASSERT_TRUE(w.hasHandPointer());
    w.setPointerMode(99);
    EXPECT_EQ(w.cursor().shape(), Qt::BitmapCursor);
    EXPECT_EQ(w.cursor().hotSpot(), QPoint(6, 1));
}

// With no skin file, no style sheet is set and none of these widgets fills its own background.
TEST_F(Form1Test, WithoutTheSkinFileTheWindowKeepsItsPlainLook) {
    Form1& w = load();
    EXPECT_FALSE(w.skinApplied());
    EXPECT_TRUE(w.styleSheet().isEmpty());
    for (QWidget* widget : std::initializer_list<QWidget*>{&w, w.Option1, w.Frame3, w.Frame4})
        EXPECT_FALSE(widget->autoFillBackground()) << widget->objectName().toStdString();
}

TEST_F(Form1Test, TheSkinGivesWindowOptionsAndFramesTheButtonFaceColour) {
    // Shipping x/o.cjs into the program folder is what turns the skin on.
    ship("x/o.cjs");
    Form1& w = load();
    ASSERT_TRUE(w.skinApplied());
    EXPECT_FALSE(w.styleSheet().isEmpty());
    // The expected colour is the application palette's button colour, read after loading.
    const QColor face = QApplication::palette().color(QPalette::Button);
    EXPECT_TRUE(w.autoFillBackground());
    // The frames' style-sheet borders paint them through to the window's colour.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{&w, w.Option1, w.Option2, w.Frame3, w.Frame4})
        EXPECT_EQ(widget->palette().color(QPalette::Window), face)
            << widget->objectName().toStdString();
    // Other controls keep their own background.
    EXPECT_FALSE(w.PushButton1->autoFillBackground());
    EXPECT_FALSE(w.Text1->autoFillBackground());
}

}  // namespace
}  // namespace qn::test
