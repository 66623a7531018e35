#pragma once
// Pointer pictures from .cur/.ico files in the program folder.

#include <QCursor>
#include <QString>
#include <optional>

namespace qn {

// The picture as a pointer, with the hot spot that a .cur file names (an .ico has none: its
// top-left corner). Nothing when the file is missing or no picture.
std::optional<QCursor> LoadPointerFile(const QString& path);

}  // namespace qn
