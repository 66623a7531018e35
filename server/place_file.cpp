/*
 * Moves a finished file to its final path with a mode ordinary for the user, flushing to disk on
 * the way. PlaceFile first tries a plain rename; only when the target is on another file system
 * (EXDEV) does copyInPlace copy into a hidden file beside the target and rename that over it. A
 * failure comes back as a reason text, empty on success, with its errno stored in *error.
 */
#include "place_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "write_failure.h"

namespace qn::server {

namespace {

// Errors are ignored here: the sync is a best-effort flush.
void syncPath(const QByteArray& path, int flags) {
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

// Read without changing it: umask() would race with other threads creating files.
mode_t currentUmask() {
    // The Umask line's value is octal, so "0027" gives 027; when the file or the line is missing,
    // 022 is assumed.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
    return 022;
}

// WriteFailureReason gets the first say; when it has none, the text names the target and the
// system's error.
QString failure(int error, const QString& folder, const QString& target) {
    const QString reason = WriteFailureReason(error, folder);
    if (!reason.isEmpty()) return reason;
    return QStringLiteral("it cannot be put in place (%1: %2)")
        .arg(target, QString::fromLocal8Bit(strerror(error)));
}

// The errno of the first failed step, else 0.
int copyData(int in, int out) {
    char buffer[64 * 1024];
    for (;;) {
        // An interrupted read is retried, and end of file ends the copy with 0.
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        // Short writes continue from where they stopped.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno != EINTR) return errno;
            if (w > 0) done += w;
        }
    }
}

// Another file system: a hidden copy beside the target first, renamed once whole.
QString copyInPlace(const QByteArray& from, const QString& target, mode_t mode, int* errorOut) {
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.") + info.fileName() +
                                        QStringLiteral(".partial-XXXXXX"));
    // The copy is made in the target's own folder, so the final rename does not cross file
    // systems.
    const int out = mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) return failure(*errorOut = errno, folder, target);
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    // `error` keeps the first failure, while the descriptors are still closed.
    int error = in < 0 ? errno : copyData(in, out);
    if (in >= 0) ::close(in);
    if (!error && fsync(out) != 0) error = errno;
    if (!error && fchmod(out, mode) != 0) error = errno;
    if (::close(out) != 0 && !error) error = errno;
    if (!error && rename(temp.constData(), QFile::encodeName(target).constData()) != 0)
        error = errno;
    if (error) {
        // On any failure the hidden copy is removed and the target is left as it was.
        unlink(temp.constData());
        return failure(*errorOut = error, folder, target);
    }
    // Flushes the folder so that the rename itself is on disk.
    syncPath(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY);
    return {};
}

}  // namespace

QString PlaceFile(const QString& source, const QString& target, int* error) {
    // `error` is optional; without it the errno is written to a local and dropped.
    int ignored = 0;
    if (!error) error = &ignored;
    const QByteArray from = QFile::encodeName(source);
    const QString folder = QFileInfo(target).absolutePath();
    // An ordinary file for the user, not the private mode of a temporary one.
    const mode_t mode = 0666 & ~currentUmask();
    syncPath(from, O_RDONLY);
    // The mode is set before the rename, so the file has it from the moment it appears at the
    // target.
    chmod(from.constData(), mode);
    if (rename(from.constData(), QFile::encodeName(target).constData()) == 0) {
        syncPath(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY);
        return {};
    }
    // errno is read right after the failed rename, before any other call can change it.
    if (errno != EXDEV) return failure(*error = errno, folder, target);
    return copyInPlace(from, target, mode, error);
}

}  // namespace qn::server
