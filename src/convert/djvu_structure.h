#pragma once
// Whether a file is a whole DjVu document, read from its IFF structure alone: every chunk
// length must fit exactly inside its parent, and the outer form must end where the file ends.
// A converter that was killed, or a disk that filled, leaves a file that fails this check even
// when its directory still promises every page.

#include <QString>
#include <optional>

#include "fs/result_rename.h"
#include "platform/failure_kind.h"

namespace qn {

// The number of pages of a complete DjVu file (a single-page FORM:DJVU, or the FORM:DJVU
// components of a bundled FORM:DJVM), or nothing when the file is missing, truncated,
// padded or not DjVu at all. An indirect DJVM (pages in other files) counts as not complete.
std::optional<int> DjvuPageCount(const QString& path);

struct PlacedResult {
    int pages = 0;
    DocumentFailure failure;  // none when the result took its name
};

// The last step of every conversion: the converter's `temporary` output takes the name `djvu`
// only when it is complete and has as many pages as `pdf` (when the PDF's count can be read).
// Otherwise the failure says why, in the user's words, and `temporary` is left to its owner.
// With a `guard`, a newer file of that name is another run's and stays (see RenameResult).
PlacedResult PlaceCheckedResult(const QString& temporary, const QString& pdf, const QString& djvu,
                                const std::optional<ResultGuard>& guard = std::nullopt);

}  // namespace qn
