#pragma once
// How much a document holds for LibreOffice to lay out: a zip package (.docx, .docm) inflates,
// so its members' declared sizes count, not the bytes on disk. Read from the central directory
// only; a document is untrusted, so the figure only ever sets a bound, never an allocation.

#include <QString>

namespace qn {

// The sum of a zip package's declared member sizes, or else the file's size; 0 when it cannot
// be read.
qint64 DocumentContentBytes(const QString& path);

}  // namespace qn
