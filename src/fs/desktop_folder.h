#pragma once
// The user's desktop folder, the default output folder.

#include <QString>

namespace qn {

// The desktop folder when it exists, otherwise the home folder, with exactly one trailing "/".
// Throws err::invalidCall() when neither folder exists.
QString SpecialFolderPath();

}  // namespace qn
