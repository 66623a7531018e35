#pragma once
// Drag-to-reorder: the dragged text is exchanged with the text of the item under the pointer,
// one exchange per pointer move, so the text travels with the pointer.

#include "filelist/file_list.h"

namespace qn {

// Where the pointer stands relative to the list's visible rows, for scrolling after an exchange.
enum class PointerBand { Middle, NearTop, NearBottom };

// One pointer move over the list while a button is held. `dragged` and `under` are 1-based
// indices, 0 for no item. Exchanges the two texts unless one is missing or they are equal,
// selects the target, scrolls its neighbour into view when the pointer is near an edge, and
// returns the new dragged index (the target). Returns `dragged` unchanged when nothing moved.
int ExchangeUnderPointer(FileList& list, int dragged, int under, PointerBand band);

}  // namespace qn
