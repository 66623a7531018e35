// The window's Qt prompts, its pointer pictures and its twips conversion.

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>

#include "app/widgets/pointer_pictures.h"
#include "app/widgets/qt_prompts.h"
#include "base/twips.h"
#include "form1_fixture.h"

namespace qn::test {
namespace {

// A CR LF pair and a lone CR each become one LF, so "\r\r" gives two line breaks in a row. Text
// without CR passes through unchanged.
TEST(Form1Prompts, StoredLineBreaksBecomeLineBreaks) {
    EXPECT_EQ(DisplayText("a\r\nb"), "a\nb");
    EXPECT_EQ(DisplayText("too many\r\rPlease"), "too many\n\nPlease");
    EXPECT_EQ(DisplayText("x\r\ny\r\rz"), "x\ny\n\nz");
    EXPECT_EQ(DisplayText("plain"), "plain");
}

TEST(Form1Prompts, DialogFilterTextBecomesNameFilters) {
    // The dialog shows the label only; "*.*" takes names without a dot too.
    EXPECT_EQ(DialogNameFilters("Word Documents (*.do*)|*.do*|All Files (*.*)|*.*"),
              (QStringList{"Word Documents (*.do*) (*.do*)", "All Files (*.*) (*)"}));
    // Patterns joined by ";" become one space-separated list inside the parentheses. A space after
    // ";" is dropped, and "*.*" turns into "*", as the next case shows.
    EXPECT_EQ(DialogNameFilters("Documents|*.doc;*.docx"),
              (QStringList{"Documents (*.doc *.docx)"}));
    EXPECT_EQ(DialogNameFilters("Some|*.txt; *.*"), (QStringList{"Some (*.txt *)"}));
    // Empty filter text gives no name filters at all.
    EXPECT_TRUE(DialogNameFilters("").isEmpty());
}

// Records what one message box showed; answerNextBox fills it in once the box appears.
struct ShownBox {
    QString caption, text, details;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
};

// Answers the next message box with the button of `role`, recording what it showed.
void answerNextBox(ShownBox& shown, QMessageBox::StandardButton answer) {
    // The timer polls every 10 ms because messageBox blocks until the box is answered, so only a
    // callback queued beforehand can reach it. The timer stops and schedules its own deletion as
    // soon as it finds the box, before the click closes the box.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, &shown, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        timer->stop();
        timer->deleteLater();
        shown.caption = box->windowTitle();
        shown.text = box->text();
        shown.details = box->detailedText();
        shown.icon = box->icon();
        // Mnemonic ampersands are stripped and the list is sorted, so the comparisons ignore both
        // accelerator markers and the order in which the style lays out the buttons.
        for (QAbstractButton* b : box->buttons()) shown.buttons << b->text().remove('&');
        shown.buttons.sort();
        box->button(answer)->click();
    });
    timer->start(10);
}

TEST_F(Form1Test, MessageBoxesShowCaptionTextButtonsAndIcon) {
    QtPrompts qt(&create());
    ShownBox error;
    answerNextBox(error, QMessageBox::Ok);
    EXPECT_EQ(qt.messageBox({"Type mismatch\r\nin X at line 138\r\rPlease email", Buttons::Ok,
                             Icon::Exclamation, "Application Error"}),
              Answer::Ok);
    EXPECT_EQ(error.caption, "Application Error");
    EXPECT_EQ(error.text, "Type mismatch\nin X at line 138\n\nPlease email");
    // Icon::Exclamation is shown as QMessageBox's warning icon, and the stored CR line breaks are
    // converted before display.
    EXPECT_EQ(error.icon, QMessageBox::Warning);
    EXPECT_EQ(error.buttons, QStringList{"OK"});

    ShownBox question;
    answerNextBox(question, QMessageBox::No);
    // A box that names no caption shows the application title.
    EXPECT_EQ(qt.messageBox({"Open the folder?", Buttons::YesNo, Icon::None, ""}), Answer::No);
    EXPECT_EQ(question.caption, "Quennivar");
    EXPECT_EQ(question.icon, QMessageBox::NoIcon);
    EXPECT_EQ(question.buttons, (QStringList{"No", "Yes"}));

    ShownBox yes;
    answerNextBox(yes, QMessageBox::Yes);
    // Markup is shown as written, not rendered, so the text comes back unchanged. No detailed text
    // is set when the request gives none.
    EXPECT_EQ(qt.messageBox({"<b>not markup</b>", Buttons::YesNo, Icon::None, ""}), Answer::Yes);
    EXPECT_EQ(yes.text, "<b>not markup</b>");
    EXPECT_EQ(yes.details, "");

    // A long list goes in the details, which scroll.
    ShownBox listing;
    answerNextBox(listing, QMessageBox::Ok);
    // A fifth field fills the detailed text, and its line breaks are converted the same way as the
    // main text's.
    EXPECT_EQ(
        qt.messageBox({"2 failed", Buttons::Ok, Icon::Exclamation, "", "/a.doc: x\r\n/b.doc: y"}),
        Answer::Ok);
    EXPECT_EQ(listing.text, "2 failed");
    EXPECT_EQ(listing.details, "/a.doc: x\n/b.doc: y");
}

TEST(Form1Pictures, ShippedHandPointerHasItsHotSpot) {
    // QN_SOURCE_DIR is joined to the path by string-literal concatenation. The cursor file yields
    // a 32 by 32 picture whose hot spot (6, 1) is read from the file itself.
    const auto hand = LoadPointerFile(QStringLiteral(QN_SOURCE_DIR "/resources/HAND-M.CUR"));
    ASSERT_TRUE(hand.has_value());
    EXPECT_EQ(hand->hotSpot(), QPoint(6, 1));
    EXPECT_EQ(hand->pixmap().size(), QSize(32, 32));
    const auto drag = LoadPointerFile(QStringLiteral(QN_SOURCE_DIR "/resources/drag.ico"));
    ASSERT_TRUE(drag.has_value());
    EXPECT_EQ(drag->pixmap().size(), QSize(32, 32));
    // A file that does not exist yields an empty optional rather than an error.
    EXPECT_FALSE(LoadPointerFile("/nonexistent/HAND-M.CUR").has_value());
}

TEST(Form1Twips, FifteenTwipsMakeOnePixelAndNeighboursStillTouch) {
    // TwipsToPixels works at compile time. At 15 twips per pixel, 8040 and 7200 twips give 536 and
    // 480, the window size checked in the layout test.
    static_assert(TwipsToPixels(8040) == 536 && TwipsToPixels(7200) == 480);
    // 3250 + 405 and 3760 are 3655 and 3760: the rows do not overlap after rounding.
    EXPECT_LE(TwipsRect(120, 3250, 3840, 405).bottom(), TwipsRect(120, 3760, 3840, 405).top());
    // QRect::right() is left + width - 1, so right() + 1 is the first pixel past the button. 120 +
    // 7800 = 7920 twips must land on the same pixel as 7920 converted alone, 528.
    EXPECT_EQ(TwipsRect(120, 120, 7800, 405).right() + 1, TwipsToPixels(7920));
}

}  // namespace
}  // namespace qn::test
