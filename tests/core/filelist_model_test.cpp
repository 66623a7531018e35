/*
 * Tests the in-memory file list and the operations built on it: one-based adding, removing and
 * selection, exact text search, removing the selected item, clearing guarded by a busy check, and
 * drag reordering by swapping item texts. Index 0 means no selection, and an index out of range
 * raises RuntimeError. ScriptedPrompts records any error box the operations show.
 */
#include <gtest/gtest.h>

#include "filelist/drag_reorder.h"
#include "filelist/file_list.h"
#include "filelist/list_removal.h"
#include "platform/runtime_error.h"
#include "scripted_prompts.h"

using namespace qn;

namespace {

MemoryFileList Letters() {
    return MemoryFileList({"A", "B", "C", "D", "E"});
}

}  // namespace

TEST(FileListModel, AddsAtTheEndAndRemovesByOneBasedIndex) {
    MemoryFileList list;
    list.Add("/z/last.doc");
    list.Add("/a/first.doc");
    list.Add("/a/first.doc");  // nothing prevents equal items
    EXPECT_EQ(ItemTexts(list), QStringList({"/z/last.doc", "/a/first.doc", "/a/first.doc"}));

    // With item 3 selected, removing item 1 shifts that item to index 2.
    list.SelectItem(3);
    list.Remove(1);
    EXPECT_EQ(ItemTexts(list), QStringList({"/a/first.doc", "/a/first.doc"}));
    EXPECT_EQ(list.SelectedIndex(), 2);  // the selection stays on its item

    list.Remove(2);
    // Removing the selected item itself leaves no selection, reported as 0. Index 0 is then out of
    // range for ItemText.
    EXPECT_EQ(list.SelectedIndex(), 0);
    EXPECT_THROW(list.ItemText(0), RuntimeError);
    EXPECT_THROW(list.Remove(2), RuntimeError);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(FileListModel, ListContainsComparesExactly) {
    struct Case {
        QStringList items;
        QString text;
        bool expected;
    };
    // Matching is case-sensitive, nothing is trimmed and position does not matter; an empty text
    // matches an empty item.
    const Case cases[] = {
        {{}, "/a.doc", false},
        {{"/docs/a.doc"}, "/docs/A.doc", false},
        {{"/docs/a.doc"}, "/docs/a.doc ", false},
        {{"/docs/a.doc", "/b.doc", "/c.doc"}, "/docs/a.doc", true},
        {{"/b.doc", "/docs/a.doc", "/c.doc"}, "/docs/a.doc", true},
        {{"/b.doc", "/c.doc", "/docs/a.doc"}, "/docs/a.doc", true},
        {{""}, "", true},
    };
    for (const Case& c : cases) {
        const MemoryFileList list(c.items);
        EXPECT_EQ(ListContains(list, c.text), c.expected)
            << c.items.join(',').toStdString() << " / " << c.text.toStdString();
        // The search leaves the list's items as they were.
        EXPECT_EQ(ItemTexts(list), c.items);
    }
}

TEST(FileListModel, RemovalNeedsASelectionAndAnIdleWindow) {
    MemoryFileList list = Letters();
    // The second argument is the busy state. The result is true only when an item was actually
    // removed.
    EXPECT_FALSE(RemoveSelectedItem(list, false));  // nothing selected
    list.SelectItem(2);
    EXPECT_FALSE(RemoveSelectedItem(list, true));  // busy
    EXPECT_EQ(list.Count(), 5);
    EXPECT_TRUE(RemoveSelectedItem(list, false));
    EXPECT_EQ(ItemTexts(list), QStringList({"A", "C", "D", "E"}));

    MemoryFileList empty;
    EXPECT_FALSE(RemoveSelectedItem(empty, false));
}

TEST(FileListModel, ClearListHonoursTheBusyMarkerAndReportsNothing) {
    test::ScriptedPrompts prompts;
    MemoryFileList list = Letters();
    bool busy = true;
    // While the callback returns true, ClearList does nothing.
    ClearList(list, prompts, [&] { return busy; });
    EXPECT_EQ(list.Count(), 5);
    busy = false;
    ClearList(list, prompts, [&] { return busy; });
    EXPECT_EQ(list.Count(), 0);
    ClearList(list, prompts, [&] { return busy; });  // an empty list stays empty
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

TEST(FileListModel, ClearListReportsAFailureAtStep100) {
    class FailingList : public MemoryFileList {
      public:
        void Clear() override { throw err::permissionDenied(); }
    };
    test::ScriptedPrompts prompts;
    FailingList list;
    // An empty callback counts as idle, so Clear is reached, and its failure is boxed at label
    // 100.
    ClearList(list, prompts, {});
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_TRUE(prompts.boxes[0].text.contains(
        "in Brindlecot2021/08/31.Form1.PushButton6_Click at line 100"));
}

TEST(DragReorder, ExchangesTextsStepByStep) {
    MemoryFileList list = Letters();
    // Dragging item 1 over item 4 swaps their two texts, A and D, without shifting the items
    // between. The returned drag index and the selection both move to 4.
    int dragged = ExchangeUnderPointer(list, 1, 4, PointerBand::Middle);
    EXPECT_EQ(ItemTexts(list), QStringList({"D", "B", "C", "A", "E"}));
    EXPECT_EQ(dragged, 4);
    EXPECT_EQ(list.SelectedIndex(), 4);
    dragged = ExchangeUnderPointer(list, dragged, 5, PointerBand::Middle);
    EXPECT_EQ(ItemTexts(list), QStringList({"D", "B", "C", "E", "A"}));
    EXPECT_EQ(dragged, 5);
    // The middle band never scrolls, so the scroll record stays at 0.
    EXPECT_EQ(list.LastMadeVisible(), 0);
}

TEST(DragReorder, LeavesEqualTextsAndMissingItemsAlone) {
    MemoryFileList list({"A", "X", "X"});
    // Equal texts, the same index, or an index that is 0 or past the count change nothing and
    // return the old drag index unchanged.
    EXPECT_EQ(ExchangeUnderPointer(list, 2, 3, PointerBand::Middle), 2);
    EXPECT_EQ(ExchangeUnderPointer(list, 2, 2, PointerBand::Middle), 2);
    EXPECT_EQ(ExchangeUnderPointer(list, 0, 1, PointerBand::Middle), 0);
    EXPECT_EQ(ExchangeUnderPointer(list, 1, 0, PointerBand::Middle), 1);
    EXPECT_EQ(ExchangeUnderPointer(list, 7, 1, PointerBand::Middle), 7);  // removed since
    EXPECT_EQ(ItemTexts(list), QStringList({"A", "X", "X"}));
    EXPECT_EQ(list.SelectedIndex(), 0);
}

TEST(DragReorder, ScrollsTheNeighbourIntoViewNearAnEdge) {
    struct Case {
        int dragged, under;
        PointerBand band;
        int visible;  // 0: nothing scrolled
    };
    // Near the top, the item above the one under the pointer is shown; near the bottom, the one
    // below. So under 3 gives 2 or 4. At the first or last item there is no such neighbour, so
    // nothing scrolls.
    const Case cases[] = {
        {2, 3, PointerBand::NearTop, 2},    {4, 3, PointerBand::NearBottom, 4},
        {2, 3, PointerBand::Middle, 0},     {2, 1, PointerBand::NearTop, 0},
        {4, 5, PointerBand::NearBottom, 0},
    };
    for (const Case& c : cases) {
        MemoryFileList list = Letters();
        ExchangeUnderPointer(list, c.dragged, c.under, c.band);
        EXPECT_EQ(list.LastMadeVisible(), c.visible) << c.dragged << "->" << c.under;
    }
    MemoryFileList equal({"A", "A", "A"});  // no exchange, no scrolling
    ExchangeUnderPointer(equal, 1, 2, PointerBand::NearTop);
    EXPECT_EQ(equal.LastMadeVisible(), 0);
}
