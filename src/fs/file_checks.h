#pragma once
// Existence tests and quiet deletion. None of them fails towards the caller.

#include <QString>

namespace qn {

// True for an existing folder, given with or without a trailing "/"; "/" is one. A symbolic
// link to a folder counts as the folder. False on any error.
bool IsFolder(const QString& path);

// True when the path's modification time can be read (files and folders alike).
bool ExistsOnDisk(const QString& path);

// Deletes a file after letting pending events run. Never deletes a folder and never fails:
// a missing file, a refused deletion and every other error are swallowed.
void DeleteFileQuiet(const QString& path);

}  // namespace qn
