/*
 * Reads a file system's free blocks and inodes with statvfs and, for our own folders, confirms
 * with a real write. A statvfs failure counts as not short, so an unknown disk is never called
 * full.
 */
#include "platform/free_space.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

namespace qn {

namespace {
// Enough to need blocks of its own on any file system, so a full one refuses it.
constexpr size_t kProbeBytes = 64 * 1024;
}  // namespace

qint64 FreeBytes(const QString& folder) {
    struct statvfs space {};
    if (::statvfs(QFile::encodeName(folder).constData(), &space) != 0) return -1;
    // Blocks free to unprivileged users times the fragment size, e.g. 1000 blocks of 4096 bytes
    // give 4,096,000.
    return qint64(space.f_bavail) * qint64(space.f_frsize);
}

bool SpaceRunsShort(const QString& folder, qint64 neededBytes) {
    struct statvfs space {};
    if (::statvfs(QFile::encodeName(folder).constData(), &space) != 0) return false;
    // A file system that reports no inode count (f_files 0) is not called full for lacking free
    // inodes.
    if (space.f_files > 0 && space.f_favail == 0) return true;
    const qint64 free = qint64(space.f_bavail) * qint64(space.f_frsize);
    // A small need still compares against the floor, e.g. 1 MiB needed tests against 16 MiB.
    return free < std::max(neededBytes, kLowSpaceBytes);
}

bool OwnFolderRunsShort(const QString& folder, qint64 neededBytes) {
    if (SpaceRunsShort(folder, neededBytes)) return true;
    const int error = ProbeWrite(folder);
    // Other probe errors, such as EACCES, do not mean the disk is full.
    return error == ENOSPC || error == EDQUOT;
}

int ProbeWrite(const QString& folder) {
    QByteArray path = QFile::encodeName(folder + QStringLiteral("/.write-probe-XXXXXX"));
    const int fd = mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    static const char zeros[kProbeBytes] = {};
    int error = 0;
    for (size_t done = 0; done < kProbeBytes && !error;) {
        const ssize_t n = ::write(fd, zeros + done, kProbeBytes - done);
        if (n > 0)
            done += size_t(n);
        else if (n < 0 && errno != EINTR)
            error = errno;
    }
    // A file system that reserves room only when data is flushed reports ENOSPC here rather than
    // at write().
    if (!error && fsync(fd) != 0) error = errno;
    ::close(fd);
    unlink(path.constData());
    return error;
}

}  // namespace qn
