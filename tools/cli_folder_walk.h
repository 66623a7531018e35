#pragma once
// A folder tree's documents for the command line: the walk of "Add All Word File(s) In Folder"
// (the same folders, the same files), which also notes the names it had to pass over because
// their bytes are not valid UTF-8.

#include <QString>
#include <QStringList>

#include "platform/prompts.h"

namespace qn::cli {

struct FolderTreeFiles {
    QStringList files;         // absolute paths, in scan order
    QStringList invalidNames;  // files matching the pattern and folders, invalid bytes kept
};

// Every file of `folder` and the folders below it whose name matches the wildcard `pattern`,
// leaving out what the window's command leaves out ("~" lock files, hidden files).
FolderTreeFiles WalkFolderTree(const QString& folder, const QString& pattern, Prompts& prompts);

}  // namespace qn::cli
