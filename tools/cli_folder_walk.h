#pragma once
// A folder tree's documents for the command line: the folders of "Add All Word File(s) In
// Folder", and in them every file accounted for: taken, left out with its reason (one rule for
// hidden files, writable or not), passed over because its name is not valid UTF-8, or unread
// with its cause.

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/failure_kind.h"
#include "platform/prompts.h"

namespace qn::cli {

// Why a file of a walked folder was not taken. Hidden: its name, or a folder's below the one
// given, starts with "."; a file given by name is taken all the same. LockFile: its name starts
// with "~", as the word processor's lock files do. Filter: no pattern takes it.
enum class LeftOutReason { Filter, Hidden, LockFile };

struct LeftOutFile {
    QString path;  // invalid bytes kept; a folder left out whole ends with "/"
    LeftOutReason reason = LeftOutReason::Filter;

    bool operator==(const LeftOutFile&) const = default;
};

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
    QList<LeftOutFile> leftOut;
};

// Every file of `folder` and the folders below it whose name matches one of the wildcards
// `patterns`.
// Each other file is left out with its reason or is unread with its cause (a link to nothing,
// a device or pipe with a document's name), so that none is passed over without a word.
FolderTreeFiles WalkFolderTree(const QString& folder, const QStringList& patterns,
                               Prompts& prompts);

}  // namespace qn::cli
