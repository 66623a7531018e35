#pragma once
// File-name wildcards as users know them from file dialogs: "*" matches any run of
// characters, "?" exactly one, case does not matter. Two habits of short (8.3) file names
// are kept, since users rely on them:
//  - a pattern ending in ".*" also matches names without a dot ("*.*" matches every name);
//  - a three-letter extension without wildcards also matches longer extensions that begin
//    with it ("*.doc" matches "a.docx" and "a.docm", not "a.do" or "a.doc.bak").

#include <QString>

namespace qn {

bool WildcardMatch(QStringView pattern, QStringView name);

}  // namespace qn
