// The per-user print lock: flock(2) on a file in the user's runtime folder.

#include "platform/print_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "platform/registry.h"
#include "platform/runtime_folder.h"

namespace qn {

namespace {

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The registry's path as every process names it: its folder without links, where it exists.
QString registryKey() {
    const QFileInfo registry(Registry::defaultDatabasePath());
    const QString folder = QFileInfo(registry.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? registry.absoluteFilePath() : folder + u'/' + registry.fileName();
}

// Whether `fd` is still the file `path` names: a holder that let go may have removed it.
bool stillNamed(int fd, const QByteArray& path) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(path.constData(), &named) == 0 &&
           held.st_ino == named.st_ino && held.st_dev == named.st_dev;
}

}  // namespace

PrintLock::PrintLock() = default;

PrintLock::~PrintLock() {
    unlock();
}

QString PrintLock::lockFilePath() {
    const QByteArray hash =
        QCryptographicHash::hash(registryKey().toUtf8(), QCryptographicHash::Sha256);
    return RuntimeFolder() + QStringLiteral("/print-lock.") +
           QString::fromLatin1(hash.toHex().left(16));
}

bool PrintLock::tryLock() {
    if (locked_) return true;
    error_.clear();
    path_ = lockFilePath();
    const QByteArray native = QFile::encodeName(path_);
    // Another holder may remove the file, or the folder, between our steps: then try again.
    for (int attempt = 0; attempt < 5; ++attempt) {
        QString why;
        if (!EnsureRuntimeFolder({}, &why)) {
            error_ = QString("cannot create the folder of the lock file %1: %2").arg(path_, why);
            return false;
        }
        const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == ENOENT) continue;
        if (fd < 0) {
            error_ = QString("cannot open the lock file %1: %2").arg(path_, errnoText(errno));
            return false;
        }
        int rc;
        do {
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int error = errno;
            ::close(fd);
            // Held by another: not a fault. Anything else is one, and waiting would not help.
            if (error != EWOULDBLOCK)
                error_ = QString("cannot lock %1: %2").arg(path_, errnoText(error));
            return false;
        }
        if (!stillNamed(fd, native)) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        locked_ = true;
        return true;
    }
    error_ = QString("cannot hold the lock file %1: it keeps being removed").arg(path_);
    return false;
}

void PrintLock::unlock() {
    if (!locked_) return;
    // Removed while held, so that a process that opened it meanwhile sees it gone and tries
    // again on a new one.
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
    fd_ = -1;
    locked_ = false;
    RemoveEmptyRuntimeFolders({});
}

}  // namespace qn
