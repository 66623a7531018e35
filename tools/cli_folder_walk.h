#pragma once
// A folder tree's documents for the command line: the walk of "Add All Word File(s) In Folder"
// (the same folders, the same files), which also says what it could not read, the names it had
// to pass over because their bytes are not valid UTF-8, and the files the pattern left out.

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/failure_kind.h"
#include "platform/prompts.h"

namespace qn::cli {

// A folder or document the walk could not read, and why; invalid bytes kept.
struct UnreadPath {
    QString path;
    QString reason;
    FailureKind kind = FailureKind::Other;
};

struct FolderTreeFiles {
    QStringList files;         // absolute paths, in scan order
    QStringList invalidNames;  // files matching the pattern, invalid bytes kept
    // Folders that cannot be listed, folders whose names are not valid UTF-8 (their files cannot
    // be named), and matching files whose paths are too long or cannot be looked at.
    QList<UnreadPath> unread;
    QStringList leftOut;  // visible files the pattern does not take
};

// Every file of `folder` and the folders below it whose name matches the wildcard `pattern`,
// leaving out what the window's command leaves out ("~" lock files, hidden files).
FolderTreeFiles WalkFolderTree(const QString& folder, const QString& pattern, Prompts& prompts);

}  // namespace qn::cli
