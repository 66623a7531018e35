/*
 * Swaps the texts of two 1-based items for one pointer move, selects the target and returns the
 * index the drag continues from; out-of-range indices or equal texts leave the list untouched.
 */
#include "filelist/drag_reorder.h"

namespace qn {

int ExchangeUnderPointer(FileList& list, int dragged, int under, PointerBand band) {
    const int count = list.Count();
    if (dragged < 1 || dragged > count || under < 1 || under > count) return dragged;
    const QString draggedText = list.ItemText(dragged);
    const QString underText = list.ItemText(under);
    // Equal texts, as with duplicate paths, keep the drag where it is.
    if (draggedText == underText) return dragged;

    list.SetItemText(dragged, underText);
    list.SetItemText(under, draggedText);
    list.SelectItem(under);

    // Near the top with the target at row 5, row 4 is scrolled into view; row 1 has no upper
    // neighbour.
    if (band == PointerBand::NearTop && under > 1)
        list.EnsureVisible(under - 1);
    else if (band == PointerBand::NearBottom && under + 1 <= count)
        list.EnsureVisible(under + 1);
    return under;
}

}  // namespace qn
