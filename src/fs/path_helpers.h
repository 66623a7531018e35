#pragma once
// Taking paths apart. Paths are POSIX: "/" is the only separator and "\" is an ordinary
// character. Searches and comparisons are exact and case-sensitive. None of these touch disk.

#include <QString>

namespace qn {

// The text after the last "/": the whole text when it has none, empty when it ends in "/".
QString FileNameOf(const QString& path);

// The text up to and including the last "/", or empty when it has none.
// Throws err::overflow() when that "/" stands beyond character 32767.
QString FolderOf(const QString& path);

// The text before the last "." anywhere in it (also a dot in a folder name). Unchanged when
// there is no dot or the only dot starts the text (".profile").
// Throws err::overflow() when that "." stands beyond character 32767.
QString StripExtension(const QString& path);

// Collapses doubled slashes in one left-to-right pass: each non-overlapping "//" becomes "/",
// so a run of n slashes becomes n/2 rounded up. A leading run of any length becomes one "/".
QString NormalizeSlashes(const QString& path);

}  // namespace qn
