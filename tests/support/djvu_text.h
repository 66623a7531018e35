#pragma once
// The text layer of a DjVu file, as DjVuLibre's djvutxt reads it: what tells one document's
// result from another's.

#include <QString>

namespace qn::test {

// Empty when the file has no text or djvutxt fails.
QString DjvuText(const QString& path);

}  // namespace qn::test
