/*
 * Gives a temporary its result name. It either renames plainly, replacing any file there, or,
 * under a guard, takes the name with RENAME_NOREPLACE. With a guard it replaces an existing file
 * only when both its mtime and ctime are earlier than the guard's start. Errors reported in errno
 * become failures through WriteErrorKind, and folder-level ones name the result's folder.
 */
#include "fs/result_rename.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "fs/native_path.h"
#include "fs/output_folder_state.h"

namespace qn {

namespace {

// A file that appears and goes again between our calls is retried a few times, not forever.
constexpr int kAttempts = 4;

// True when a is at or after b: seconds are compared first, nanoseconds only on a tie.
bool NotBefore(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec >= b.tv_nsec;
}

QString FolderOfResult(const QString& djvu) {
    // For example, "/out/a.djvu" gives "/out", and "/a.djvu" gives "/" because of the minimum of
    // one character.
    return djvu.left(std::max<qsizetype>(1, djvu.lastIndexOf(u'/')));
}

DocumentFailure WriteFailure(int error, const QString& djvu) {
    const FailureKind why = WriteErrorKind(error);
    if (why != FailureKind::Other) return FolderFailure(why, FolderOfResult(djvu));
    return {why,
            QString("cannot write %1: %2").arg(djvu, QString::fromLocal8Bit(std::strerror(error)))};
}

DocumentFailure Raced() {
    return {FailureKind::ResultRaced, FailureKindWords(FailureKind::ResultRaced)};
}

}  // namespace

ResultGuard ResultGuardFromNow() {
    ResultGuard guard;
    ::clock_gettime(CLOCK_REALTIME_COARSE, &guard.since);
    return guard;
}

DocumentFailure RenameResult(const QString& temporary, const QString& djvu,
                             const std::optional<ResultGuard>& guard) {
    const QByteArray from = NativePath(temporary);
    const QByteArray to = NativePath(djvu);
    if (!guard) {
        if (std::rename(from.constData(), to.constData()) == 0) return {};
        return WriteFailure(errno, djvu);
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) ==
            0)
            return {};
        const int error = errno;
        // A file system without the flag: looked at first, then replaced.
        const bool unsupported = error == EINVAL || error == ENOSYS;
        if (error != EEXIST && !unsupported) return WriteFailure(error, djvu);
        struct stat there {};
        if (::lstat(to.constData(), &there) != 0) {
            // With the flag working, a file that vanished means the name is free again, so the
            // atomic rename is tried anew; without the flag, a missing file falls through to the
            // plain rename.
            if (errno == ENOENT && !unsupported) continue;  // gone again: take the name now
            if (errno != ENOENT) return WriteFailure(errno, djvu);
        } else if (NotBefore(there.st_mtim, guard->since) ||
                   NotBefore(there.st_ctim, guard->since)) {
            return Raced();
        }
        // The name is now missing on a file system without the flag, or holds an older file, so a
        // plain rename replaces it.
        if (std::rename(from.constData(), to.constData()) == 0) return {};
        return WriteFailure(errno, djvu);
    }
    // Four attempts that each found a file that was gone again by the time it was looked at count
    // as a race.
    return Raced();
}

}  // namespace qn
