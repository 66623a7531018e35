#include "platform/liveness_mark.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/exit_cleanup.h"

namespace qn {

namespace {

// The lock is on the file the name still leads to: a sweeper may have removed it meanwhile.
bool stillNamed(int fd, const QByteArray& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 &&
           held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

}  // namespace

std::unique_ptr<LivenessMark> LivenessMark::Create(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd =
        ::open(native.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        // A sweeper found it between the open and the lock; it removes it.
        ::close(fd);
        return nullptr;
    }
    // Without flock support (some network file systems) no sweeper can take it either.
    if (!stillNamed(fd, native)) {
        ::close(fd);
        return nullptr;
    }
    // An early end removes it after the files it guards (they are listed before it).
    RemoveAtExit(path, ExitRemoval::Last);
    return std::unique_ptr<LivenessMark>(new LivenessMark(path, fd));
}

LivenessMark::~LivenessMark() {
    ::unlink(QFile::encodeName(path_).constData());
    KeepAtExit(path_);
    ::close(fd_);
}

bool SweepIfOwnerGone(const QString& path, const std::function<void()>& removeGuarded) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st {};
    const bool swept = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
                       ::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, native);
    if (swept) {
        removeGuarded();
        ::unlink(native.constData());
    }
    ::close(fd);
    return swept;
}

}  // namespace qn
