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
#include "platform/registry_session.h"
#include "platform/registry_types.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {

// The files SQLite keeps beside the registry in WAL mode.
constexpr const char* kCompanions[] = {"-wal", "-shm"};

// Creates each missing folder of `dir` with mode 0700.
bool makeFolders(const QString& dir) {
    // Climbs to the first folder that exists, then creates each level on the way back down. For
    // "/h/.config/quennivar" with only /h present, it makes .config and then quennivar.
    if (dir.isEmpty() || QFileInfo(dir).isDir()) return true;
    if (!makeFolders(QFileInfo(dir).path())) return false;
    // EEXIST is accepted for a folder another process created in between.
    return ::mkdir(QFile::encodeName(dir).constData(), 0700) == 0 || errno == EEXIST;
}

long winErrorForErrno(int error) {
    // Permission and read-only-filesystem errors become ERROR_ACCESS_DENIED; every other errno,
    // ENOENT included, becomes ERROR_CANTOPEN.
    return (error == EACCES || error == EPERM || error == EROFS) ? ERROR_ACCESS_DENIED
                                                                 : ERROR_CANTOPEN;
}

QString errnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// SQLite keeps its files beside the file a link to the registry leads to.
QString companionPath(const QString& registry, const char* suffix) {
    // canonicalFilePath follows links and is empty for a missing registry, which falls back to the
    // path as given.
    const QString target = QFileInfo(registry).canonicalFilePath();
    return (target.isEmpty() ? registry : target) + QLatin1String(suffix);
}

QString fileCause(const QString& path, const QString& what) {
    return QStringLiteral("the settings file \"%1\" %2").arg(path, what);
}

// Why `path` cannot be used with `mode` (R_OK, W_OK), or empty; a missing file is fine.
QString unusable(const QByteArray& path, int mode) {
    struct stat info {};
    if (::stat(path.constData(), &info) != 0)
        return errno == ENOENT ? QString()
                               : QStringLiteral("cannot be used (%1)").arg(errnoText(errno));
    // For example, a folder standing at the file's name.
    if (!S_ISREG(info.st_mode)) return QStringLiteral("is not a regular file");
    if (::access(path.constData(), mode) == 0) return {};
    const int error = errno;
    // Gone since the stat: SQLite removes the files beside the registry when it closes it.
    if (error == ENOENT) return {};
    // Write access was refused: EROFS, or a file that is still readable, counts as read-only. The
    // saved errno is reported otherwise, because the second access() may change errno.
    if ((mode & W_OK) && (error == EROFS || ::access(path.constData(), R_OK) == 0))
        return QStringLiteral("is read-only");
    return QStringLiteral("cannot be used (%1)").arg(errnoText(error));
}

// While the registry is read-only to this user, gives the files beside it mode 0600.
void keepCompanionsWritable(const QString& path) {
    // SQLite gives the files it makes beside the registry the registry's own mode. Made while
    // the registry is read-only, they would stay read-only once it is writable again and make
    // every later write fail.
    if (::access(QFile::encodeName(path).constData(), W_OK) == 0) return;
    // Only regular files owned by this user are changed. lstat leaves a link untouched, and the
    // chmod sets exactly 0600.
    for (const char* suffix : kCompanions) {
        const QByteArray companion = QFile::encodeName(companionPath(path, suffix));
        struct stat info {};
        if (::lstat(companion.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid() && (info.st_mode & 0600) != 0600)
            ::chmod(companion.constData(), 0600);
    }
}

}  // namespace

RegistryFile::RegistryFile(QString path, std::chrono::milliseconds busyTimeout)
    : path_(std::move(path)), busyTimeout_(busyTimeout) {}

RegistryFile::~RegistryFile() = default;

QString RegistryFile::defaultPath() {
    // Taken as given, even when relative.
    QString explicitPath = qEnvironmentVariable("QUENNIVAR_REGISTRY");
    if (!explicitPath.isEmpty()) return explicitPath;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are invalid by the XDG rules and are ignored.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    // For example, with XDG_CONFIG_HOME unset and a home of /h, the result is
    // "/h/.config/quennivar/registry.sqlite3".
    return config + QStringLiteral("/quennivar/registry.sqlite3");
}

void RegistryFile::throwCause(long number, const QString& doing, const QString& cause,
                              const QString& detail) const {
    // For example, "Writing value "x" of HKEY_CURRENT_USER: the settings file "/r" is read-only.",
    // with SQLite's detail in parentheses before the period when one is given.
    const QString description = detail.isEmpty()
                                    ? QStringLiteral("%1: %2.").arg(doing, cause)
                                    : QStringLiteral("%1: %2 (%3).").arg(doing, cause, detail);
    // The cause travels separately so that RegLastErrorText can show it without the "doing"
    // prefix.
    throw RegistryError(int(number), description, cause);
}

QString RegistryFile::companionFault(int mode) const {
    // Reports the first companion at fault, "-wal" before "-shm".
    for (const char* suffix : kCompanions) {
        const QString companion = companionPath(path_, suffix);
        const QString why = unusable(QFile::encodeName(companion), mode);
        if (!why.isEmpty())
            return QStringLiteral("the file \"%1\" beside the settings file %2")
                .arg(companion, why);
    }
    return {};
}

void RegistryFile::checkWritable(const QString& doing) const {
    // A missing registry passes here because the write will create it.
    const QString why = unusable(QFile::encodeName(path_), R_OK | W_OK);
    if (!why.isEmpty()) throwCause(ERROR_ACCESS_DENIED, doing, fileCause(path_, why), {});
    const QString companion = companionFault(R_OK | W_OK);
    if (!companion.isEmpty()) throwCause(ERROR_ACCESS_DENIED, doing, companion, {});
}

void RegistryFile::fail(int sqliteCode, const QString& doing) const {
    const QString detail =
        QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(sqliteCode));
    long number = ERROR_REGISTRY_IO_FAILED;
    QString meaning = QStringLiteral("could not be read or written");
    // Extended codes (enabled in open()) keep the primary code in the low byte, so
    // SQLITE_BUSY_SNAPSHOT counts as SQLITE_BUSY.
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
            // throwCause never returns, so control does not fall into the SQLITE_PERM case. With
            // the default timeout, 5000 ms is shown as "5 seconds".
            throwCause(ERROR_BUSY, doing,
                       fileCause(path_, QStringLiteral("is locked by another program")),
                       QStringLiteral("for %1 seconds: %2")
                           .arg(double(busyTimeout_.count()) / 1000.0)
                           .arg(detail));
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_AUTH:
            number = ERROR_ACCESS_DENIED;
            // Separates a file this user cannot write from a write that SQLite refused for another
            // reason.
            meaning = ::access(QFile::encodeName(path_).constData(), W_OK) != 0
                          ? QStringLiteral("is read-only")
                          : QStringLiteral("may not be written");
            break;
        case SQLITE_CANTOPEN:
            // Uses the OS errno of the failed open. With no connection, 0 maps to ERROR_CANTOPEN.
            number = winErrorForErrno(db_ ? sqlite3_system_errno(db_) : 0);
            meaning = QStringLiteral("cannot be opened");
            break;
        case SQLITE_FULL:
            number = ERROR_DISK_FULL;
            meaning = QStringLiteral("cannot grow: the disk is full");
            break;
        // Any other code keeps ERROR_REGISTRY_IO_FAILED and the generic meaning.
        default:
            break;
    }
    // SQLite tells a file beside the registry that it cannot use only as "unable to open" or
    // "readonly": name that file instead.
    const int primary = sqliteCode & 0xff;
    if (primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_IOERR ||
        primary == SQLITE_PERM) {
        // A read-only fault checks the companions for writing as well; the other codes check them
        // for reading only.
        const QString companion = companionFault(primary == SQLITE_READONLY ? R_OK | W_OK : R_OK);
        // A faulty companion overrides the number chosen above with ERROR_ACCESS_DENIED and names
        // that file.
        if (!companion.isEmpty()) throwCause(ERROR_ACCESS_DENIED, doing, companion, detail);
    }
    throwCause(number, doing, fileCause(path_, meaning), detail);
}

void RegistryFile::createPrivately(const QByteArray& file) const {
    QString folder = QFileInfo(path_).path();
    int fd = -1;
    // O_EXCL makes this call the file's only creator. If another process created it first, EEXIST
    // is accepted and that file is used as it is.
    if (makeFolders(folder))
        fd = ::open(file.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // When makeFolders fails, fd stays -1 and the errno of the failed mkdir is reported.
    if (fd < 0 && errno != EEXIST) {
        int error = errno;
        throw RuntimeError(int(winErrorForErrno(error)),
                           QStringLiteral("The registry file \"%1\" cannot be created (%2).")
                               .arg(path_, errnoText(error)));
    }
    // fchmod sets exactly 0600, since the umask may have cleared bits of the mode given to open.
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

sqlite3* RegistryFile::open(bool create) {
    // Once open, the same connection serves every later call on this RegistryFile.
    if (db_) return db_;
    // The busy timeout is set again because this RegistryFile's timeout may differ from that of
    // the one that opened the kept connection.
    if ((connection_ = KeptRegistryConnection(path_))) {
        db_ = connection_.get();
        sqlite3_busy_timeout(db_, int(busyTimeout_.count()));
        return db_;
    }
    QByteArray file = QFile::encodeName(path_);
    if (path_.isEmpty())
        throw RuntimeError(ERROR_CANTOPEN, QStringLiteral("No registry file is named."));
    struct stat info {};
    if (::stat(file.constData(), &info) != 0) {
        int error = errno;
        // Reading a missing registry returns nullptr and creates nothing.
        if (error == ENOENT && !create) return nullptr;
        if (error != ENOENT) {
            throw RuntimeError(int(winErrorForErrno(error)),
                               QStringLiteral("The registry file \"%1\" cannot be opened (%2).")
                                   .arg(path_, errnoText(error)));
        }
        createPrivately(file);
    }
    const QString doing = QStringLiteral("Opening the registry");
    // An unreadable -wal or -shm is named here, before SQLite could report it only as a generic
    // open failure.
    const QString companion = companionFault(R_OK);
    if (!companion.isEmpty()) throwCause(ERROR_ACCESS_DENIED, doing, companion, {});

    // Closes the failed or half-made connection, resets db_ so the next open() starts over, and
    // rethrows the exception in flight. It is called only inside a catch block.
    auto closeAndRethrow = [&] {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        keepCompanionsWritable(path_);
        throw;
    };
    // Opened without SQLITE_OPEN_CREATE: the file exists at this point, found or made by
    // createPrivately, so SQLite never creates it with a mode of its own.
    int rc = sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        try {
            fail(rc, doing);
        } catch (...) {
            closeAndRethrow();
        }
    }
    // Lets fail() see detailed codes, which it masks back to the primary code.
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, int(busyTimeout_.count()));
    try {
        // For a new file this also creates the tables. On failure the connection is closed and not
        // kept.
        ensureRegistrySchema(*this);
    } catch (...) {
        closeAndRethrow();
    }
    keepCompanionsWritable(path_);
    // From here the shared_ptr owns db_. The path is captured by value because the deleter may run
    // after this RegistryFile is gone.
    connection_.reset(db_, [path = path_](sqlite3* db) {
        sqlite3_close_v2(db);
        keepCompanionsWritable(path);  // SQLite may make them at any time until it closes
    });
    // Registers the connection under path_, the counterpart of the KeptRegistryConnection lookup
    // at the start.
    KeepRegistryConnection(path_, connection_);
    return db_;
}

}  // namespace qn
