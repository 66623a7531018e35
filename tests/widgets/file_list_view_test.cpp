/*
 * Drives a shown FileListView through key presses, synthetic mouse events and drag-and-drop
 * events, and checks its one-based item texts, selection, dragging state and pointer. The fixture
 * shows the view with a busy test that reads the fixture's own busy flag and with scripted
 * prompts, so tests can switch busy on and off and check that no box was shown. Mouse helpers send
 * presses, held moves and releases straight to the viewport. rowCenter turns a one-based row into
 * a point, so a press followed by held moves drives the view's drag exactly.
 */
#include "filelist/widgets/file_list_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "filelist/list_removal.h"
#include "platform/runtime_error.h"
#include "scripted_prompts.h"

using namespace qn;

namespace {

class FileListViewTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!QApplication::instance()) {
            // QApplication keeps the argc and argv it is given, so they are static; one
            // application is shared by every test in the program.
            static int argc = 1;
            static char name[] = "file_list_view_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
    }

    void SetUp() override {
        view.setBusyTest([this] { return busy; });
        view.setPrompts(&prompts);
        view.AddColumnHeader();
        view.SetColumnWidth();
        view.resize(400, 200);
        // Shown and exposed so row rectangles and itemAt give real geometry.
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    void fill(const QStringList& texts) {
        for (const QString& text : texts) view.Add(text);
    }
    QPoint rowCenter(int index) {
        return view.visualItemRect(view.topLevelItem(index - 1)).center();
    }
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        // Move events carry no button of their own, only the held ones; presses and releases name
        // the left button.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, view.viewport()->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &event);
    }
    void press(QPoint at) { mouse(QEvent::MouseButtonPress, at, Qt::LeftButton); }
    void moveHeld(QPoint at) { mouse(QEvent::MouseMove, at, Qt::LeftButton); }
    void release(QPoint at) { mouse(QEvent::MouseButtonRelease, at, Qt::NoButton); }

    bool busy = false;
    test::ScriptedPrompts prompts;
    FileListView view;
};

// The caller owns the returned data; the events it is given to do not take it.
QMimeData* FileDrag(const QStringList& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
    data->setUrls(urls);
    return data;
}

QMimeData* TextDrag() {
    auto* data = new QMimeData;
    // Text that looks like a path but carries no URLs.
    data->setText("/docs/a.doc");
    return data;
}

}  // namespace

TEST_F(FileListViewTest, SetUpGivesOneTitledColumnAndTheHint) {
    EXPECT_EQ(view.columnCount(), 1);
    EXPECT_EQ(view.headerItem()->text(0), " Word Documents");
    EXPECT_FALSE(view.isHeaderHidden());
    // At 15 twips per pixel, 7000 twips is 466.7, rounded to 467.
    EXPECT_EQ(view.columnWidth(0), 467);  // 7000 twips
    EXPECT_EQ(view.toolTip(),
              "Drag and drop files here. Double-click item to remove it. Move | line to right "
              "and out of window to reveal full names.");
    EXPECT_EQ(view.Count(), 0);
    // With no items the selected index is 0, since rows count from 1.
    EXPECT_EQ(view.SelectedIndex(), 0);
}

TEST_F(FileListViewTest, ListOperationsAreOneBased) {
    fill({"/b.doc", "/a.doc", "/c.doc"});
    EXPECT_EQ(ItemTexts(view), QStringList({"/b.doc", "/a.doc", "/c.doc"}));
    view.SelectItem(2);
    EXPECT_EQ(view.SelectedIndex(), 2);
    // Trace: b, a, c with row 2 selected; row 3 becomes /d.doc, removing row 1 gives a, d, and the
    // selection follows /a.doc down to 1.
    view.SetItemText(3, "/d.doc");
    view.Remove(1);
    EXPECT_EQ(ItemTexts(view), QStringList({"/a.doc", "/d.doc"}));
    EXPECT_EQ(view.SelectedIndex(), 1);
    EXPECT_TRUE(ListContains(view, "/d.doc"));
    EXPECT_FALSE(ListContains(view, "/D.doc"));
    // Row 3 is past the two items left, so reading it throws.
    EXPECT_THROW(view.ItemText(3), RuntimeError);
    view.Clear();
    EXPECT_EQ(view.Count(), 0);
    // Clearing removes the items but keeps the column.
    EXPECT_EQ(view.columnCount(), 1);
}

TEST_F(FileListViewTest, OnlyTheDeleteKeyRemovesTheSelectedItem) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool removes;
    };
    const Case cases[] = {
        {Qt::Key_Delete, Qt::NoModifier, true},
        {Qt::Key_Delete, Qt::ShiftModifier, true},
        {Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier, true},
        {Qt::Key_Backspace, Qt::NoModifier, false},
        {Qt::Key_D, Qt::NoModifier, false},
        {Qt::Key_X, Qt::ControlModifier, false},
        {Qt::Key_Insert, Qt::ShiftModifier, false},
        {Qt::Key_Space, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        // Each case starts from the same three items with the middle one selected.
        view.Clear();
        fill({"/a.doc", "/b.doc", "/c.doc"});
        view.SelectItem(2);
        QTest::keyClick(&view, c.key, c.modifiers);
        // Delete removes the selected item whatever modifiers are held; every other key leaves the
        // list whole.
        EXPECT_EQ(ItemTexts(view), c.removes ? QStringList({"/a.doc", "/c.doc"})
                                             : QStringList({"/a.doc", "/b.doc", "/c.doc"}))
            << c.key << " " << c.modifiers.toInt();
    }
    view.Clear();
    QTest::keyClick(&view, Qt::Key_Delete);  // empty list: nothing happens
    EXPECT_EQ(view.Count(), 0);
}

TEST_F(FileListViewTest, DoubleClickRemovesTheItemClicked) {
    fill({"/a.doc", "/b.doc", "/c.doc"});
    view.SelectItem(1);
    // The clicked row 3 goes although row 1 is selected.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, rowCenter(3));
    EXPECT_EQ(ItemTexts(view), QStringList({"/a.doc", "/b.doc"}));

    // Below the last row: the selected item goes.
    view.SelectItem(1);
    // A point 5 pixels above the viewport's bottom lies below the two rows left, so no row is
    // under it.
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {},
                       QPoint(20, view.viewport()->height() - 5));
    EXPECT_EQ(ItemTexts(view), QStringList({"/b.doc"}));
}

TEST_F(FileListViewTest, RemovalsWaitWhileTheWindowIsBusyButReorderingDoesNot) {
    fill({"A", "B", "C"});
    view.SelectItem(2);
    // While busy, the Delete key, a double-click and ClearList all leave the items in place.
    busy = true;
    QTest::keyClick(&view, Qt::Key_Delete);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, rowCenter(2));
    ClearList(view, prompts, [this] { return busy; });
    EXPECT_EQ(ItemTexts(view), QStringList({"A", "B", "C"}));

    press(rowCenter(1));
    moveHeld(rowCenter(3));
    release(rowCenter(3));
    // A press on row 1 and a held move to row 3 exchange A and C even while busy.
    EXPECT_EQ(ItemTexts(view), QStringList({"C", "B", "A"}));

    busy = false;
    ClearList(view, prompts, [this] { return busy; });
    EXPECT_EQ(view.Count(), 0);
    // Clearing when not busy asks nothing.
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(FileListViewTest, DraggingCarriesTheTextAlongByExchanges) {
    fill({"A", "B", "C", "D", "E"});
    press(rowCenter(1));
    EXPECT_TRUE(view.IsDragging());
    EXPECT_EQ(view.DraggedItem(), 1);
    // A, moved from row 1 onto row 4, swaps with D instead of being inserted, and the selection
    // follows A to row 4.
    moveHeld(rowCenter(4));
    EXPECT_EQ(ItemTexts(view), QStringList({"D", "B", "C", "A", "E"}));
    EXPECT_EQ(view.SelectedIndex(), 4);
    moveHeld(rowCenter(5));
    // The next move exchanges A with E, one row further.
    EXPECT_EQ(ItemTexts(view), QStringList({"D", "B", "C", "E", "A"}));
    EXPECT_EQ(view.SelectedIndex(), 5);
    release(rowCenter(5));
    EXPECT_FALSE(view.IsDragging());

    // Moves without a button held change nothing.
    mouse(QEvent::MouseMove, rowCenter(1), Qt::NoButton);
    EXPECT_EQ(ItemTexts(view), QStringList({"D", "B", "C", "E", "A"}));
}

TEST_F(FileListViewTest, EqualTextsAreNeverExchanged) {
    fill({"A", "X", "X"});
    press(rowCenter(2));
    // Row 3 holds the same text X as the dragged row 2, so nothing is exchanged and the drag stays
    // at row 2.
    moveHeld(rowCenter(3));
    moveHeld(rowCenter(1));
    release(rowCenter(1));
    // The move to row 1 then swaps rows 2 and 1, giving X, A, X; had the drag moved on to row 3,
    // the result would be X, X, A.
    EXPECT_EQ(ItemTexts(view), QStringList({"X", "A", "X"}));
}

TEST_F(FileListViewTest, APressBesideTheItemsDragsTheLastClickedItemUnlessItIsGone) {
    fill({"A", "B", "C"});
    press(rowCenter(1));
    // This click makes A the last clicked item.
    release(rowCenter(1));
    const QPoint below(20, view.viewport()->height() - 5);
    // A press below all rows starts dragging that item, so the held move to row 2 gives B, A, C.
    press(below);
    EXPECT_TRUE(view.IsDragging());
    moveHeld(rowCenter(2));
    release(rowCenter(2));
    EXPECT_EQ(ItemTexts(view), QStringList({"B", "A", "C"}));

    EXPECT_EQ(view.DraggedItem(), 2);
    view.Remove(2);  // the dragged item is gone: it counts as none
    // Removing row 2 leaves B, C and no dragged item, so the next press below the rows and the
    // move after it change nothing.
    EXPECT_EQ(view.DraggedItem(), 0);
    press(below);
    moveHeld(rowCenter(1));
    release(rowCenter(1));
    EXPECT_EQ(ItemTexts(view), QStringList({"B", "C"}));
}

TEST_F(FileListViewTest, ScrollsNearTheListsOwnEdgesOnly) {
    QStringList many;
    // Two-digit numbers keep the names the same length and in order.
    for (int i = 1; i <= 60; ++i) many.append(QString("/docs/%1.doc").arg(i, 2, 10, QChar('0')));
    fill(many);
    QCoreApplication::processEvents();  // lays the rows out
    QScrollBar* bar = view.verticalScrollBar();
    // A scroll range above 0 shows that the rows overflow the viewport.
    ASSERT_GT(bar->maximum(), 0);

    // Row 1 is dragged onto the row under the bottom edge band: the next row scrolls in.
    const int rowHeight = view.visualItemRect(view.topLevelItem(0)).height();
    // Half a row above the viewport's bottom lies in the last visible row.
    const QPoint bottom(20, view.viewport()->height() - rowHeight / 2);
    QTreeWidgetItem* lastVisible = view.itemAt(bottom);
    ASSERT_NE(lastVisible, nullptr);
    const int lastRow = view.indexOfTopLevelItem(lastVisible) + 1;
    press(rowCenter(1));
    moveHeld(bottom);
    // The dragged text lands on that last visible row.
    EXPECT_EQ(view.ItemText(lastRow), "/docs/01.doc");
    EXPECT_GT(bar->value(), 0);
    release(bottom);

    // In the middle nothing scrolls.
    const int before = bar->value();
    const QPoint middle(20, view.viewport()->height() / 2);
    const int middleRow = view.indexOfTopLevelItem(view.itemAt(middle)) + 1;
    press(middle);
    moveHeld(rowCenter(middleRow + 1));
    release(rowCenter(middleRow + 1));
    EXPECT_EQ(bar->value(), before);

    // Near the top edge the row above scrolls in.
    const QPoint top(20, rowHeight / 2);
    const int topRow = view.indexOfTopLevelItem(view.itemAt(top)) + 1;
    // Row 1 must be scrolled out for a row above to scroll in.
    ASSERT_GT(topRow, 1);
    press(rowCenter(topRow + 2));
    moveHeld(top);
    EXPECT_LT(bar->value(), before);
    release(top);
}

TEST_F(FileListViewTest, ThePointerShowsTheDragPictureUntilRelease) {
    QTemporaryDir program;
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The drag picture is read from drag.ico in the program folder.
    ASSERT_TRUE(picture.save(program.path() + "/drag.ico", "ICO"));
    view.setProgramFolder(program.path());
    fill({"A", "B"});
    QSignalSpy moved(&view, &FileListView::pointerMovedOverList);

    press(rowCenter(1));
    // A press that starts a drag sets the picture as a bitmap pointer.
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::BitmapCursor);
    moveHeld(rowCenter(2));
    release(rowCenter(2));
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::ArrowCursor);
    mouse(QEvent::MouseMove, rowCenter(1), Qt::NoButton);
    EXPECT_EQ(moved.count(), 2);

    view.setProgramFolder(program.path() + "/elsewhere");  // no picture: the pointer stays
    press(rowCenter(1));
    EXPECT_EQ(view.viewport()->cursor().shape(), Qt::ArrowCursor);
    release(rowCenter(1));
}

TEST_F(FileListViewTest, DragsWithoutFilesAreRefused) {
    struct Case {
        QMimeData* data;
        bool accepted;
    };
    QTemporaryDir tmp;
    // A URL that is not a local file.
    auto* urlOfWebPage = new QMimeData;
    urlOfWebPage->setUrls({QUrl("https://example.com/a.doc")});
    const Case cases[] = {
        {TextDrag(), false},
        {urlOfWebPage, false},
        {FileDrag({tmp.path() + "/a.doc"}), true},
    };
    for (const Case& c : cases) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, c.data, Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &enter);
        EXPECT_EQ(enter.isAccepted(), c.accepted);
        QDragMoveEvent move(QPoint(12, 12), Qt::CopyAction, c.data, Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &move);
        EXPECT_EQ(move.isAccepted(), c.accepted);
        // The events do not own the data, so each case frees its own.
        delete c.data;
    }
}

TEST_F(FileListViewTest, DroppedFilesAndFoldersAreAddedInTheDragsOrder) {
    QTemporaryDir tmp;
    const QString root = tmp.path();
    ASSERT_TRUE(QDir(root).mkpath("docs/sub"));
    for (const char* file :
         {"docs/a.doc", "docs/~$a.doc", "docs/.h.doc", "docs/sub/b.docx", "loose.txt"}) {
        QFile f(root + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    fill({"/earlier.doc"});

    // A drag enters, then drops: the drop goes where the entering was accepted.
    const auto enterAndDrop = [&](const QMimeData* data) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(view.viewport(), &drop);
        return drop.isAccepted();
    };
    std::unique_ptr<QMimeData> text(TextDrag());
    // A refused drag's drop adds nothing to the one earlier item.
    EXPECT_FALSE(enterAndDrop(text.get()));
    EXPECT_EQ(view.Count(), 1);

    std::unique_ptr<QMimeData> files(
        FileDrag({root + "/loose.txt", root + "/docs", root + "/docs/.h.doc"}));
    EXPECT_TRUE(enterAndDrop(files.get()));
    // Dropped items follow /earlier.doc in the drag's order: loose.txt as dropped despite its
    // extension, the docs folder expanded to a.doc and sub/b.docx without ~$a.doc or .h.doc, then
    // .h.doc itself, since it was dropped by name.
    EXPECT_EQ(ItemTexts(view),
              QStringList({"/earlier.doc", root + "/loose.txt", root + "/docs/a.doc",
                           root + "/docs/sub/b.docx", root + "/docs/.h.doc"}));
    // No box is shown for any of the dropped paths.
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST_F(FileListViewTest, TheColumnHeaderTakesDropsAsTheListDoes) {
    QTemporaryDir tmp;
    const QString root = tmp.path();
    ASSERT_TRUE(QDir(root).mkpath("docs"));
    for (const char* file : {"docs/a.doc", "loose.txt"}) {
        QFile f(root + "/" + file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Drops go to the header's viewport, which must be visible to take them.
    QWidget* header = view.header()->viewport();
    ASSERT_TRUE(header->isVisible());
    const QPoint onHeader = header->rect().center();

    std::unique_ptr<QMimeData> text(TextDrag());
    QDragEnterEvent refused(onHeader, Qt::CopyAction, text.get(), Qt::LeftButton, {});
    QApplication::sendEvent(header, &refused);
    EXPECT_FALSE(refused.isAccepted());

    std::unique_ptr<QMimeData> files(FileDrag({root + "/docs", root + "/loose.txt"}));
    QDragEnterEvent enter(onHeader, Qt::CopyAction, files.get(), Qt::LeftButton, {});
    QApplication::sendEvent(header, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(onHeader + QPoint(2, 0), Qt::CopyAction, files.get(), Qt::LeftButton, {});
    QApplication::sendEvent(header, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(onHeader + QPoint(2, 0), Qt::CopyAction, files.get(), Qt::LeftButton, {});
    QApplication::sendEvent(header, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The docs folder expands to its one .doc file, then loose.txt follows.
    EXPECT_EQ(ItemTexts(view), QStringList({root + "/docs/a.doc", root + "/loose.txt"}));
    EXPECT_TRUE(prompts.boxes.isEmpty());
}
