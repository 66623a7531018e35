#pragma once
// What each of our programs prints for --version, in the GNU form.

#include <QString>

namespace qn {

// "<program> <version>", then the licence and the no-warranty lines.
QString VersionText(const QString& program);

}  // namespace qn
