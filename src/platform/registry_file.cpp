// The registry file: its place, its private creation, its connection and its fault codes.

#include "platform/registry_file.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "platform/registry_schema.h"
#include "platform/registry_types.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {

// Creates each missing folder of `dir` with mode 0700.
bool makeFolders(const QString& dir) {
    if (dir.isEmpty() || QFileInfo(dir).isDir()) return true;
    if (!makeFolders(QFileInfo(dir).path())) return false;
    return ::mkdir(QFile::encodeName(dir).constData(), 0700) == 0 || errno == EEXIST;
}

long winErrorForErrno(int error) {
    return (error == EACCES || error == EPERM || error == EROFS) ? ERROR_ACCESS_DENIED
                                                                 : ERROR_CANTOPEN;
}

}  // namespace

RegistryFile::RegistryFile(QString path, std::chrono::milliseconds busyTimeout)
    : path_(std::move(path)), busyTimeout_(busyTimeout) {}

RegistryFile::~RegistryFile() {
    if (db_) sqlite3_close_v2(db_);
}

QString RegistryFile::defaultPath() {
    QString explicitPath = qEnvironmentVariable("QUENNIVAR_REGISTRY");
    if (!explicitPath.isEmpty()) return explicitPath;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are invalid by the XDG rules and are ignored.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/quennivar/registry.sqlite3");
}

void RegistryFile::fail(int sqliteCode, const QString& doing) const {
    const char* detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(sqliteCode);
    long number = ERROR_REGISTRY_IO_FAILED;
    QString meaning = QStringLiteral("could not be read or written");
    switch (sqliteCode & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_ERROR:
            number = ERROR_BADDB;
            meaning = QStringLiteral("is not a registry database or is damaged");
            break;
        case SQLITE_CORRUPT:
            number = ERROR_REGISTRY_CORRUPT;
            meaning = QStringLiteral("is corrupt");
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            number = ERROR_BUSY;
            meaning = QStringLiteral("stayed locked by another program for %1 seconds")
                          .arg(double(busyTimeout_.count()) / 1000.0);
            break;
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_AUTH:
            number = ERROR_ACCESS_DENIED;
            meaning = QStringLiteral("may not be written");
            break;
        case SQLITE_CANTOPEN:
            number = winErrorForErrno(db_ ? sqlite3_system_errno(db_) : 0);
            meaning = QStringLiteral("cannot be opened");
            break;
        case SQLITE_FULL:
            number = ERROR_DISK_FULL;
            meaning = QStringLiteral("cannot grow: the disk is full");
            break;
        default:
            break;
    }
    throw RuntimeError(int(number), QStringLiteral("%1: the registry file \"%2\" %3 (%4).")
                                        .arg(doing, path_, meaning, QString::fromUtf8(detail)));
}

void RegistryFile::createPrivately(const QByteArray& file) const {
    QString folder = QFileInfo(path_).path();
    int fd = -1;
    if (makeFolders(folder))
        fd = ::open(file.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) {
        int error = errno;
        throw RuntimeError(int(winErrorForErrno(error)),
                           QStringLiteral("The registry file \"%1\" cannot be created (%2).")
                               .arg(path_, QString::fromLocal8Bit(std::strerror(error))));
    }
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

sqlite3* RegistryFile::open(bool create) {
    if (db_) return db_;
    QByteArray file = QFile::encodeName(path_);
    if (path_.isEmpty())
        throw RuntimeError(ERROR_CANTOPEN, QStringLiteral("No registry file is named."));
    struct stat info {};
    if (::stat(file.constData(), &info) != 0) {
        int error = errno;
        if (error == ENOENT && !create) return nullptr;
        if (error != ENOENT) {
            throw RuntimeError(int(winErrorForErrno(error)),
                               QStringLiteral("The registry file \"%1\" cannot be opened (%2).")
                                   .arg(path_, QString::fromLocal8Bit(std::strerror(error))));
        }
        createPrivately(file);
    }

    int rc = sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        try {
            fail(rc, QStringLiteral("Opening the registry"));
        } catch (...) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw;
        }
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, int(busyTimeout_.count()));
    try {
        ensureRegistrySchema(*this);
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
    return db_;
}

}  // namespace qn
