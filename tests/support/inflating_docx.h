#pragma once
// Writes a .docx whose word/document.xml is one paragraph repeated until it holds `inflatedMb`
// megabytes: a few hundred kilobytes on disk that LibreOffice must inflate and lay out whole.
// Made with a small deflate encoder of our own (fixed codes, one back-reference per 258 bytes),
// so no file of that size is ever held in memory.

#include <QString>

namespace qn::test {

// False when it cannot be written.
bool WriteInflatingDocx(const QString& path, int inflatedMb);

}  // namespace qn::test
