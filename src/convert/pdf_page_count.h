#pragma once
// How many pages a PDF says it has: the /Count of its root /Type /Pages dictionary, reached from
// the trailer's /Root through the catalog's /Pages. The objects are read as plain text, which is
// how LibreOffice writes them; a PDF that keeps them in compressed object streams gives nothing.

#include <QString>
#include <optional>

namespace qn {

// The page count, or nothing when the file is missing, is not a PDF or the count cannot be read.
std::optional<int> PdfPageCount(const QString& path);

}  // namespace qn
