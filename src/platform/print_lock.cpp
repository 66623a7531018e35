// The per-user print lock: flock(2) on a file beside the registry.

#include "platform/print_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "platform/registry.h"

namespace qn {

namespace {

// Each missing folder gets mode 0700, as the registry makes them: the folder may be created
// here first, and it holds the user's settings.
bool makeFolders(const QString& dir) {
    if (dir.isEmpty() || QFileInfo(dir).isDir()) return true;
    if (!makeFolders(QFileInfo(dir).path())) return false;
    return ::mkdir(QFile::encodeName(dir).constData(), 0700) == 0 || errno == EEXIST;
}

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

}  // namespace

PrintLock::PrintLock() = default;

PrintLock::~PrintLock() {
    unlock();
    if (fd_ >= 0) ::close(fd_);
}

QString PrintLock::lockFilePath() {
    return Registry::defaultDatabasePath() + ".print-lock";
}

bool PrintLock::tryLock() {
    if (locked_) return true;
    error_.clear();
    if (fd_ < 0) {
        path_ = lockFilePath();
        if (!makeFolders(QFileInfo(path_).path())) {
            error_ = QString("cannot create the folder of the lock file %1: %2")
                         .arg(path_, errnoText(errno));
            return false;
        }
        fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error_ = QString("cannot open the lock file %1: %2").arg(path_, errnoText(errno));
            return false;
        }
    }
    int rc;
    do {
        rc = ::flock(fd_, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Held by another: not a fault. Anything else is one, and waiting would not help.
        if (errno != EWOULDBLOCK)
            error_ = QString("cannot lock %1: %2").arg(path_, errnoText(errno));
        return false;
    }
    locked_ = true;
    return true;
}

void PrintLock::unlock() {
    if (!locked_) return;
    ::flock(fd_, LOCK_UN);
    locked_ = false;
}

}  // namespace qn
