#pragma once
// Puts a finished file in its place so that it appears there only whole: renamed when source and
// target are on one file system, else copied to a hidden temporary name beside the target,
// synced and renamed. The result has the mode of a new file of the user's (0666 less the umask).

#include <QString>

namespace qn::server {

// Moves `source` to `target` (replacing it). An empty text when done, else why not ("no space
// left in FOLDER", "cannot write FOLDER", ...), and `error`, when given, gets the errno; then
// nothing new is left beside the target.
QString PlaceFile(const QString& source, const QString& target, int* error = nullptr);

}  // namespace qn::server
