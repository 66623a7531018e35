// The running-object table: its folder, the live instances listed there, and which of them
// our own runs created.

#include "platform/running_objects.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/liveness_mark.h"
#include "platform/runtime_folder.h"

namespace qn {

namespace {

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

bool fillAddress(const QString& path, sockaddr_un* address, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (native.size() >= static_cast<qsizetype>(sizeof address->sun_path)) {
        setError(error, QStringLiteral("Socket path too long: %1").arg(path));
        return false;
    }
    std::memcpy(address->sun_path, native.constData(), native.size());
    return true;
}

QByteArray creatorMarkPath(qint64 pid) {
    return QFile::encodeName(RotFolder() + QStringLiteral("/creator.") + QString::number(pid));
}

// The fields of /proc/<pid>/stat after the name ("pid (name) state ppid ..."): state first;
// none when it cannot be read.
QList<QByteArray> statFields(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = stat.readAll();
    // The name may hold spaces and parentheses: the fields follow its last ')'.
    return line.mid(line.lastIndexOf(')') + 1).simplified().split(' ');
}

// The parent of a live process; 0 when it cannot be read.
qint64 parentOf(qint64 pid) {
    const QList<QByteArray> fields = statFields(pid);
    return fields.size() > 1 ? fields[1].toLongLong() : 0;
}

// Ended, or a zombie nobody has reaped yet (an orphan whose new parent is slow to reap).
bool hasEnded(qint64 pid) {
    if (::kill(static_cast<pid_t>(pid), 0) != 0) return errno == ESRCH;
    const QList<QByteArray> fields = statFields(pid);
    return !fields.isEmpty() && fields[0] == "Z";
}

}  // namespace

QString RotFolder() {
    return RuntimeFolder() + QStringLiteral("/rot");
}

bool EnsureRotFolder(QString* error) {
    return EnsureRuntimeFolder(QStringLiteral("rot"), error);
}

QString RotEntryName(const QString& progId, qint64 pid) {
    return progId + QLatin1Char('.') + QString::number(pid);
}

QString RotEntryPath(const QString& progId, qint64 pid) {
    return RotFolder() + QLatin1Char('/') + RotEntryName(progId, pid);
}

QList<RotEntry> RotEntries(const QString& progId) {
    const QString prefix = progId + QLatin1Char('.');
    QList<QPair<qint64, RotEntry>> found;  // modification time, entry
    const QDir dir(RotFolder());
    for (const QString& name : dir.entryList(QDir::System | QDir::Files | QDir::Hidden)) {
        if (!name.startsWith(prefix, Qt::CaseInsensitive)) continue;
        bool ok = false;
        const qint64 pid = name.mid(prefix.size()).toLongLong(&ok);
        if (!ok || pid <= 0) continue;
        const QString path = dir.filePath(name);
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        found.append({static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                      RotEntry{path, pid}});
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<RotEntry> entries;
    for (const auto& f : found) entries.append(f.second);
    return entries;
}

int ListenOnRotEntry(const QString& path, QString* error) {
    sockaddr_un address;
    if (!fillAddress(path, &address, error)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        setError(error, QString::fromLocal8Bit(strerror(errno)));
        return -1;
    }
    // The last program to leave the folder removes it; one made again after that is used.
    int bound = -1;
    for (int attempt = 0; attempt < 5 && bound != 0; ++attempt) {
        if (!EnsureRotFolder(error)) {
            ::close(fd);
            return -1;
        }
        ::unlink(address.sun_path);
        bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        if (bound != 0 && errno != ENOENT) break;
    }
    if (bound != 0 || ::chmod(address.sun_path, 0600) != 0 || ::listen(fd, 8) != 0) {
        setError(error, QStringLiteral("Cannot listen on %1: %2")
                            .arg(path, QString::fromLocal8Bit(strerror(errno))));
        ::close(fd);
        return -1;
    }
    return fd;
}

// The marks this process holds: folder -> the mark's path and descriptor. Never destroyed, as
// the exit handler uses it.
struct CreatorMarks {
    std::mutex mutex;
    QHash<QString, QPair<QByteArray, int>> held;
};
CreatorMarks& creatorMarks() {
    static CreatorMarks* marks = new CreatorMarks;
    return *marks;
}

bool MarkAsCreator(QString* error) {
    static std::once_flag exitHandler;
    std::call_once(exitHandler, [] { std::atexit(ReleaseCreatorMark); });
    const std::lock_guard guard(creatorMarks().mutex);
    auto& marks = creatorMarks().held;
    const QString folder = RotFolder();
    if (marks.contains(folder)) return true;
    if (!EnsureRotFolder(error)) return false;
    const QByteArray path = creatorMarkPath(::getpid());
    for (int attempt = 0; attempt < 5; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == ENOENT && EnsureRotFolder(error)) continue;  // removed meanwhile
        if (fd < 0) {
            setError(error,
                     QStringLiteral("Cannot create %1: %2")
                         .arg(QFile::decodeName(path), QString::fromLocal8Bit(strerror(errno))));
            return false;
        }
        // A checker that found the mark of an ended process with our pid removes it while
        // holding it: the lock must be on the file the name still leads to.
        struct stat held {};
        struct stat named {};
        if (::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &held) == 0 &&
            ::stat(path.constData(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            marks.insert(folder, {path, fd});
            return true;
        }
        ::close(fd);
    }
    setError(error, QStringLiteral("Cannot hold %1").arg(QFile::decodeName(path)));
    return false;
}

void ReleaseCreatorMark() {
    const std::lock_guard guard(creatorMarks().mutex);
    for (const auto& [path, fd] : std::as_const(creatorMarks().held)) {
        ::unlink(path.constData());
        ::close(fd);
    }
    creatorMarks().held.clear();
    RemoveEmptyRuntimeFolders(QStringLiteral("rot"));
}

void SweepRunningObjects() {
    const QDir dir(RotFolder());
    for (const QString& name : dir.entryList(QDir::System | QDir::Files | QDir::Hidden)) {
        const QString path = dir.filePath(name);
        bool ok = false;
        const qint64 pid = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toLongLong(&ok);
        if (!ok || pid <= 0) continue;
        if (name.startsWith(QLatin1String("creator."))) {
            SweepIfOwnerGone(path, [] {});
            continue;
        }
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
            st.st_uid != ::getuid())
            continue;
        // Both, so that a server between its bind and its listen keeps its entry.
        if (!hasEnded(pid)) continue;
        bool stale = false;
        const int fd = ConnectRotEntry(path, 0, &stale);
        if (fd >= 0) ::close(fd);
        if (stale) ::unlink(QFile::encodeName(path).constData());
    }
}

bool IsOurInstance(const RotEntry& entry) {
    const qint64 parent = parentOf(entry.pid);
    if (parent <= 1) return false;
    const QByteArray path = creatorMarkPath(parent);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool alive = false;
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0)
        ::unlink(path.constData());  // its process has ended
    else
        alive = errno == EWOULDBLOCK;
    ::close(fd);
    return alive;
}

int ConnectRotEntry(const QString& path, int timeoutMs, bool* stale) {
    if (stale) *stale = false;
    sockaddr_un address;
    if (!fillAddress(path, &address, nullptr)) return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno == EAGAIN) {
        // The listener's queue is full: wait for room within the bound.
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, timeoutMs) == 1) {
            rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            if (rc != 0 && errno == EISCONN) rc = 0;
        }
    }
    if (rc != 0) {
        if (stale) *stale = errno == ECONNREFUSED;
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace qn
