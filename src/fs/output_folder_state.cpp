/*
 * Classifies why a folder cannot take a file by checking, in order, that it exists as a directory,
 * that the effective user may write into and enter it, and that space is not running short.
 * FolderFailure turns a kind into a DocumentFailure.
 */
#include "fs/output_folder_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/free_space.h"

namespace qn {

FailureKind OutputFolderProblem(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    // ENOENT or ENOTDIR mean part of the path is gone; any other stat error, such as EACCES on a
    // parent, counts as not writable.
    if (::stat(path.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FailureKind::OutputFolderMissing
                                                   : FailureKind::OutputFolderNotWritable;
    if (!S_ISDIR(info.st_mode)) return FailureKind::OutputFolderMissing;
    // AT_EACCESS tests with the effective ids; an error other than EROFS, EACCES or EPERM is not
    // blamed on the folder and gives None.
    if (::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno == EROFS || errno == EACCES || errno == EPERM
                   ? FailureKind::OutputFolderNotWritable
                   : FailureKind::None;
    // Asked after a write failed, whose partial file may be gone: nearly full counts as full.
    if (SpaceRunsShort(folder)) return FailureKind::NoSpace;
    return FailureKind::None;
}

DocumentFailure FolderFailure(FailureKind kind, const QString& folder, const QString& details) {
    QString reason = FailureKindWords(kind);
    // Only a full disk adds the folder to the words.
    if (kind == FailureKind::NoSpace && !folder.isEmpty()) reason += " (" + folder + ")";
    return {kind, reason, details};
}

}  // namespace qn
