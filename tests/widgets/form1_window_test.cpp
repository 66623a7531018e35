// The window's controls, the output-folder options, "...", "Help", the pointer convention and
// the progress bar.

#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "base/twips.h"
#include "form1_fixture.h"

namespace qn::test {
namespace {

// One row of the expected layout: object name, the parent's object name, the button caption, and
// the geometry in twips relative to the parent.
struct Placement {
    const char* name;
    const char* parent;
    const char* caption;
    int left, top, width, height;
};

TEST_F(Form1Test, ControlsSitWhereTheLayoutPutsThem) {
    const Placement table[] = {
        {"PushButton5", "Form1", "Help", 120, 120, 7800, 405},
        {"ListView1", "Form1", "", 120, 630, 7800, 2535},
        {"PushButton1", "Form1", "Add Word File(s)", 120, 3250, 3840, 405},
        {"PushButton4", "Form1", "Add All Word File(s) In Folder", 4080, 3250, 3840, 405},
        {"PushButton6", "Form1", "Clear List", 120, 3760, 3840, 405},
        {"PushButton2", "Form1", "Load Sample/Example Files", 4080, 3760, 3840, 405},
        {"Frame3", "Form1", "Save Option", 120, 4215, 7800, 1815},
        {"Frame4", "Frame3", "", 480, 510, 6840, 810},
        {"Text1", "Frame4", "", 240, 300, 5670, 345},
        {"PushButton7", "Frame4", "...", 6000, 300, 600, 345},
        {"PushButton3", "Form1", "Start Converting", 120, 6150, 7800, 405},
        {"ProgressBar1", "Form1", "", 120, 6670, 7800, 405},
    };
    Form1& w = create();
    // The window is 8040 by 7200 twips, which at 15 twips per pixel gives 536 by 480.
    EXPECT_EQ(w.size(), QSize(536, 480));
    for (const Placement& p : table) {
        SCOPED_TRACE(p.name);
        auto* control = w.findChild<QWidget*>(p.name);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget()->objectName(), p.parent);
        // Each geometry goes through the same twips conversion, so Text1 at (240, 300) sits 16 by
        // 20 pixels inside Frame4.
        EXPECT_EQ(control->geometry(), TwipsRect(p.left, p.top, p.width, p.height));
        if (auto* b = qobject_cast<QPushButton*>(control)) {
            EXPECT_EQ(b->text(), p.caption);
            // Every push button uses an 11.25 point bold font, while the window itself uses 9
            // point bold Arial.
            EXPECT_EQ(b->font().pointSizeF(), 11.25);
            EXPECT_TRUE(b->font().bold());
        }
    }
    EXPECT_EQ(w.Frame3->title(), "Save Option");
    EXPECT_EQ(w.Option1->parentWidget(), w.Frame3);
    // A 1 by 1 twips rect only converts a point, here the radio buttons' top-left corners inside
    // Frame3.
    EXPECT_EQ(w.Option1->pos(), TwipsRect(240, 300, 1, 1).topLeft());
    EXPECT_EQ(w.Option2->pos(), TwipsRect(240, 1410, 1, 1).topLeft());
    EXPECT_EQ(w.font().family(), "Arial");
    EXPECT_EQ(w.font().pointSizeF(), 9);
    EXPECT_TRUE(w.font().bold());
    // ProgressBar1 shows its fixed caption rather than a percentage.
    EXPECT_EQ(w.ProgressBar1->text(), "Progress Bar");
}

// Location is rewritten on every change to Text1. clear() already stores the empty text, and each
// typed character stores the text so far, with "%" kept literally.
TEST_F(Form1Test, EachKeystrokeInText1RewritesLocation) {
    Form1& w = load();
    w.Text1->clear();
    EXPECT_EQ(stored("Location"), "");
    QStringList seen;
    for (const QString key : {"/", "d", "%"}) {
        // Key code 0 with a text sends just that character, as typing does.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, key);
        QApplication::sendEvent(w.Text1, &press);
        seen << stored("Location");
    }
    EXPECT_EQ(seen, (QStringList{"/", "/d", "/d%"}));
}

// Gives each test a loaded window and a temporary folder that holds the subfolder x to choose.
class BrowseTest : public Form1Test {
  protected:
    void SetUp() override {
        Form1Test::SetUp();
        ASSERT_TRUE(QDir(work.path()).mkpath("x"));
        load();
    }
    QTemporaryDir work;
};

// prompts.folders queues the picker's answers, and folderRequests records each call's title and
// starting folder. The first call passes an empty starting folder.
TEST_F(BrowseTest, ChosenFolderGetsATrailingSlashAndIsRemembered) {
    const QString chosen = work.filePath("x");
    prompts.folders = {chosen};
    form->PushButton7->click();

    // Text1 and Location get a trailing slash, while LastFolderDot keeps the path as chosen,
    // without it.
    EXPECT_EQ(form->Text1->text(), chosen + "/");
    EXPECT_EQ(stored("Location"), chosen + "/");
    EXPECT_EQ(stored("LastFolderDot"), chosen);
    ASSERT_EQ(prompts.folderRequests.size(), 1);
    EXPECT_EQ(prompts.folderRequests[0].first, "Please select folder:");
    EXPECT_EQ(prompts.folderRequests[0].second, "");

    // The next time the picker opens at the folder chosen before.
    form->PushButton7->click();
    ASSERT_EQ(prompts.folderRequests.size(), 2);
    EXPECT_EQ(prompts.folderRequests[1].second, chosen);
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

// The slash is only added when the chosen path lacks one, so "/" stays "/".
TEST_F(BrowseTest, TheRootKeepsItsOneSlash) {
    prompts.folders = {"/"};
    form->PushButton7->click();
    EXPECT_EQ(form->Text1->text(), "/");
    EXPECT_EQ(stored("LastFolderDot"), "/");
}

// With an empty queue the picker returns nothing. Text1, Location and LastFolderDot stay as they
// were, and no error box appears.
TEST_F(BrowseTest, CancelChangesNothing) {
    const QString before = form->Text1->text();
    form->PushButton7->click();  // no folder queued: the picker is cancelled
    EXPECT_EQ(form->Text1->text(), before);
    EXPECT_EQ(stored("Location"), before);
    EXPECT_EQ(stored("LastFolderDot"), "<missing>");
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

// Option2 disables Frame4 and the controls inside it but keeps the typed folder, both in Text1 and
// in the store. Its handler stores the options as the texts "False" and "True".
TEST_F(Form1Test, Option2DisablesTheFolderControlsAndKeepsTheText) {
    Form1& w = load();
    w.Text1->setText("/some/where/");

    w.Option2->click();
    EXPECT_TRUE(w.Option2->isChecked());
    EXPECT_FALSE(w.Option1->isChecked());
    EXPECT_FALSE(w.Frame4->isEnabled());
    EXPECT_FALSE(w.Text1->isEnabled());
    EXPECT_FALSE(w.PushButton7->isEnabled());
    EXPECT_EQ(w.Text1->text(), "/some/where/");
    EXPECT_EQ(stored("Location"), "/some/where/");
    EXPECT_EQ(stored("Option1"), "False");
    EXPECT_EQ(stored("Option2"), "True");

    // A click on the selected option keeps it selected.
    w.Option2->click();
    EXPECT_TRUE(w.Option2->isChecked());

    // Switching back re-enables the controls with the text still there and stores the reverse
    // pair.
    w.Option1->click();
    EXPECT_TRUE(w.Option1->isChecked());
    EXPECT_FALSE(w.Option2->isChecked());
    EXPECT_TRUE(w.Text1->isEnabled());
    EXPECT_EQ(w.Text1->text(), "/some/where/");
    EXPECT_EQ(stored("Option1"), "True");
    EXPECT_EQ(stored("Option2"), "False");
}

// Help is a plain OK box with no icon, captioned with the application title.
TEST_F(Form1Test, HelpShowsTheContactMessage) {
    load().PushButton5->click();
    ASSERT_EQ(prompts.boxes.size(), 1);
    const MessageBoxRequest& box = prompts.boxes.first();
    EXPECT_EQ(box.text,
              "Questions? Please contact Team Velmarist at https://quennivar.example.com/contact");
    EXPECT_EQ(box.buttons, Buttons::Ok);
    EXPECT_EQ(box.icon, Icon::None);
    EXPECT_EQ(box.caption, "Quennivar");
}

// Start Converting only runs the startConverting hook, once per click.
TEST_F(Form1Test, StartConvertingRunsTheHook) {
    Form1& w = load();
    int runs = 0;
    w.startConverting = [&] { ++runs; };
    w.PushButton3->click();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

class PointerTest : public Form1Test {
  protected:
    // Sends a bare mouse move, with no button held, straight to the widget at (2, 2) in its own
    // coordinates, so only hover handling runs.
    void moveOver(QWidget* widget) {
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
    }
};

// Resetting the mode before each button proves that each button switches to mode 99 on its own,
// after which the window cursor is the bitmap hand. Every other widget, and a move over the list
// reported through pointerMovedOverList, returns the mode to 0.
TEST_F(PointerTest, ButtonsShowTheHandAndEverythingElseTheDefault) {
    ship("HAND-M.CUR");
    Form1& w = load();
    for (QWidget* button : w.findChildren<QPushButton*>()) {
        w.setPointerMode(0);
        moveOver(button);
        EXPECT_EQ(w.pointerMode(), 99) << button->objectName().toStdString();
    }
    EXPECT_EQ(w.cursor().shape(), Qt::BitmapCursor);
    for (QWidget* other : std::initializer_list<QWidget*>{&w, w.Frame3, w.Frame4, w.Text1}) {
        w.setPointerMode(99);
        moveOver(other);
        EXPECT_EQ(w.pointerMode(), 0) << other->objectName().toStdString();
    }
    w.setPointerMode(99);
    Q_EMIT w.listView().pointerMovedOverList();
    EXPECT_EQ(w.pointerMode(), 0);
}

// Mode 11 shows the wait cursor. Hovering over a button, the window, a frame, the text box or the
// list leaves it in place.
TEST_F(PointerTest, TheHourglassWinsEverywhere) {
    Form1& w = load();
    w.setPointerMode(11);
    EXPECT_EQ(w.cursor().shape(), Qt::WaitCursor);
    for (QWidget* widget : std::initializer_list<QWidget*>{w.PushButton1, &w, w.Frame3, w.Text1}) {
        moveOver(widget);
        EXPECT_EQ(w.pointerMode(), 11) << widget->objectName().toStdString();
    }
    Q_EMIT w.listView().pointerMovedOverList();
    EXPECT_EQ(w.pointerMode(), 11);
}

// Without the hand picture the mode still becomes 99, but no cursor is set on the window, so it
// keeps the default pointer.
TEST_F(PointerTest, WithoutThePictureTheHandModeShowsTheDefaultPointer) {
    Form1& w = load();
    moveOver(w.PushButton1);
    EXPECT_EQ(w.pointerMode(), 99);
    EXPECT_FALSE(w.testAttribute(Qt::WA_SetCursor));
}

// Clear List does nothing while the mode is 11 and empties the list once the mode is back at 0.
TEST_F(Form1Test, ClearListWaitsWhileTheWindowIsBusy) {
    Form1& w = load();
    w.list().Add("/a.doc");
    w.list().Add("/b.doc");
    w.setPointerMode(11);
    w.PushButton6->click();
    EXPECT_EQ(w.list().Count(), 2);
    w.setPointerMode(0);
    w.PushButton6->click();
    EXPECT_EQ(w.list().Count(), 0);
}

// ProgressDisplay keeps the value exactly as given, while the Qt bar it drives is clamped to
// 0..100 and rounded: 250 shows 100, -3 shows 0, and 42.6 shows 43.
TEST_F(Form1Test, ProgressBarShowsItsOwnTextAndHoldsItsValueInRange) {
    Form1& w = create();
    ProgressDisplay& bar = w.progressBar();
    EXPECT_EQ(bar.text(), "Progress Bar");
    EXPECT_EQ(bar.value(), 0);

    // The text is shown literally: "%p" is not replaced by a percentage.
    bar.setText("Processing: 100%p sure.doc");
    EXPECT_EQ(w.ProgressBar1->text(), "Processing: 100%p sure.doc");
    bar.setValue(250);
    EXPECT_EQ(bar.value(), 250);
    EXPECT_EQ(w.ProgressBar1->value(), 100);
    bar.setValue(-3);
    EXPECT_EQ(w.ProgressBar1->value(), 0);
    bar.setValue(42.6);
    EXPECT_EQ(w.ProgressBar1->value(), 43);
}

// onClose is a replaceable hook. Here it only counts calls, so closing the shown window does not
// end the test process.
TEST_F(Form1Test, ClosingTheWindowCallsTheShutdownHook) {
    Form1& w = load();
    int calls = 0;
    w.onClose = [&] { ++calls; };
    w.show();
    w.close();
    EXPECT_EQ(calls, 1);
}

// The registry path is redirected after load(), so the start-up writes succeed and only later
// writes are refused. Refused writes are reported in error boxes, and the click still disables the
// folder controls.
TEST_F(Form1Test, ARefusedSettingWriteIsReportedAndTheWindowGoesOn) {
    Form1& w = load();
    // A registry below a plain file cannot be written.
    QFile blocker(programDir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    qputenv("QUENNIVAR_REGISTRY", programDir.filePath("blocker/registry.sqlite3").toLocal8Bit());
    w.Text1->setText("/typed");
    w.Option2->click();
    ASSERT_EQ(prompts.boxes.size(), 2);
    EXPECT_EQ(prompts.boxes[0].caption, "Application Error");
    EXPECT_EQ(prompts.boxes[0].icon, Icon::Exclamation);
    EXPECT_FALSE(w.Frame4->isEnabled());
}

}  // namespace
}  // namespace qn::test
