#include "platform/print_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "platform/registry.h"

namespace qn {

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
        const QString path = lockFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) {
            error_ = QString("cannot open the lock file %1: %2")
                         .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) return false;
    locked_ = true;
    return true;
}

void PrintLock::unlock() {
    if (!locked_) return;
    ::flock(fd_, LOCK_UN);
    locked_ = false;
}

}  // namespace qn
