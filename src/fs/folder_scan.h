#pragma once
// Turning chosen folders into files for the file list: the recursive folder scan, the
// listing of one folder's files and the test for an existing, openable file.

#include <QString>
#include <QStringList>

#include "fs/scan_file_system.h"
#include "platform/prompts.h"

namespace qn {

// The longest path the scan lists, in bytes (the platform's PATH_MAX).
qsizetype MaxScanPathBytes();

// Appends to `folders` every folder below its entries, breadth-first: the entries it had,
// then all their sub-folders, then the next level, each level in its parents' order; every
// appended path ends with "/". Left out: folders whose attributes are exactly hidden + system
// + directory (22, or 1046 with alias) unless they are "/", names with bad characters, and
// any folder already entered in this scan or an ancestor of a start folder (so symbolic-link
// loops end). A folder whose listing is refused (70) or missing (76) is removed from the list
// it came from. Failures outside the listings are reported in the error box with `prompts`.
// Lets events run periodically.
void GetSubDirectories2016(QStringList& folders, bool recurse, Prompts& prompts,
                           ScanFileSystem& fs = RealScanFileSystem());

// True when the name holds a code point below 32, from 127 to 159, or "?" (63).
bool HasBadCharacters(const QString& name);

// Names (no folder part) of the existing regular files in `folder` (with or without a trailing
// "/") that match the wildcard `pattern`, hidden ones included, in listing order.
// Empty when none qualifies. Reports nothing.
QStringList ListFolderFiles(const QString& folder, const QString& pattern,
                            ScanFileSystem& fs = RealScanFileSystem());

// True for an existing regular file (a link to one counts); false for a folder, anything
// else, a missing path and the empty text.
bool IsExistingFile(const QString& path);

}  // namespace qn
