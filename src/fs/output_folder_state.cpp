#include "fs/output_folder_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

namespace qn {

FailureKind OutputFolderProblem(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR ? FailureKind::OutputFolderMissing
                                                   : FailureKind::OutputFolderNotWritable;
    if (!S_ISDIR(info.st_mode)) return FailureKind::OutputFolderMissing;
    if (::faccessat(AT_FDCWD, path.constData(), W_OK | X_OK, AT_EACCESS) != 0)
        return errno == EROFS || errno == EACCES || errno == EPERM
                   ? FailureKind::OutputFolderNotWritable
                   : FailureKind::None;
    struct statvfs space {};
    if (::statvfs(path.constData(), &space) == 0 &&
        (space.f_bavail == 0 || (space.f_files > 0 && space.f_favail == 0)))
        return FailureKind::NoSpace;
    return FailureKind::None;
}

}  // namespace qn
