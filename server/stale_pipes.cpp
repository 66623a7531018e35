/*
 * Finds and clears this user's LibreOffice pipe sockets in /tmp. LibreOfficePipesOf joins the
 * kernel's table of bound Unix sockets, keyed by inode, with the socket descriptors one process
 * holds. It keeps only paths under /tmp with this user's OSL_PIPE_ prefix. RemoveStalePipes probes
 * each given path by connecting to it: a refused connection means nobody listens, so the file is
 * removed, and a path that still answers is returned as live. RemoveOrphanedPipeLinks deletes this
 * user's prefixed symlinks whose target folder is gone, unless the pipe name carries the pid of a
 * process that still exists.
 */
#include "stale_pipes.h"

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cerrno>
#include <cstring>

namespace qn::server {

namespace {

const QString kPipeFolder = QStringLiteral("/tmp");

// The uid keeps other users' sockets out: for uid 1000 the prefix is "OSL_PIPE_1000_".
QString prefix() {
    return QStringLiteral("OSL_PIPE_%1_").arg(getuid());
}

// Stale is a socket or link of ours with no listener; Live is one that answered or could not be
// checked; Other is not ours, not a socket or link, or too long a path.
enum class Socket { Stale, Live, Other };

Socket probe(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    // lstat, not stat: a link is judged as itself, and the link itself must belong to this user.
    if (lstat(native.constData(), &st) != 0 || st.st_uid != getuid()) return Socket::Other;
    const bool link = S_ISLNK(st.st_mode);
    if (!S_ISSOCK(st.st_mode) && !link) return Socket::Other;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // The zeroed address supplies the terminating NUL, so a path must be shorter than sun_path to
    // be tried.
    if (size_t(native.size()) >= sizeof(address.sun_path)) return Socket::Other;
    std::memcpy(address.sun_path, native.constData(), native.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Without a socket nothing is proved, so the path is kept as live rather than removed.
    if (fd < 0) return Socket::Live;
    // A link leads to a sandbox's socket: gone with its folder, or not a socket, it is stale.
    const bool refused = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 &&
                         (errno == ECONNREFUSED || (link && errno == ENOENT));
    ::close(fd);
    return refused ? Socket::Stale : Socket::Live;
}

// Our pipe names carry their server's pid: "...quennivar-wordserver-<pid>-<n>".
bool makerIsAlive(const QString& name) {
    static const QString kMarker = QStringLiteral("quennivar-wordserver-");
    const qsizetype at = name.indexOf(kMarker);
    if (at < 0) return false;
    bool ok = false;
    // For a name ending "quennivar-wordserver-4242-3", the text after the marker is "4242-3", and
    // its first '-' section gives pid 4242.
    const pid_t pid = name.mid(at + kMarker.size()).section(QLatin1Char('-'), 0, 0).toInt(&ok);
    // kill with signal 0 sends nothing; any result but ESRCH, EPERM included, means a process with
    // that pid exists.
    return ok && pid > 0 && (kill(pid, 0) == 0 || errno != ESRCH);
}

}  // namespace

QSet<QString> LibreOfficePipesOf(pid_t pid) {
    // Socket inode -> path, for every bound Unix socket; then the ones among its descriptors.
    QHash<QByteArray, QString> bound;
    QFile table(QStringLiteral("/proc/net/unix"));
    if (table.open(QIODevice::ReadOnly)) {
        table.readLine();  // the header
        while (!table.atEnd()) {
            const QList<QByteArray> fields = table.readLine().simplified().split(' ');
            // Fields 6 and 7 are the inode and the bound path; an unbound socket has no path and
            // fewer than eight fields, so it is skipped.
            if (fields.size() >= 8) bound.insert(fields[6], QFile::decodeName(fields[7]));
        }
    }
    const QString ours = kPipeFolder + QLatin1Char('/') + prefix();
    QSet<QString> result;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    // A descriptor entry is a link to something like "socket:[12345]", not to a file; QDir::System
    // makes such dangling links listed.
    for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char link[64];
        const ssize_t n =
            readlink(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), link, sizeof link);
        // A failed readlink returns -1, which gives an empty target that is then skipped.
        const QByteArray target(link, n > 0 ? n : 0);
        if (!target.startsWith("socket:[") || !target.endsWith(']')) continue;
        // mid(8, size - 9) strips "socket:[" and "]": "socket:[12345]" gives "12345". An inode
        // with no path yields an empty string, which never matches.
        const QString path = bound.value(target.mid(8, target.size() - 9));
        if (path.startsWith(ours)) result.insert(path);
    }
    return result;
}

QString LibreOfficePipeFolder() {
    return kPipeFolder;
}

QString LibreOfficePipeFileName(const QString& name) {
    return prefix() + name;
}

QString LibreOfficePipePath(const QString& name) {
    return kPipeFolder + QLatin1Char('/') + LibreOfficePipeFileName(name);
}

void RemoveOrphanedPipeLinks() {
    const QDir folder(kPipeFolder);
    for (const QString& name : folder.entryList({prefix() + QLatin1Char('*')}, QDir::System)) {
        const QString path = folder.filePath(name);
        const QByteArray native = QFile::encodeName(path);
        struct stat st;
        // Only symlinks this user owns are handled here; sockets are left to RemoveStalePipes.
        if (lstat(native.constData(), &st) != 0 || !S_ISLNK(st.st_mode) || st.st_uid != getuid())
            continue;
        // The server that made it may see its folder where we cannot (a mount namespace of its
        // own): a live maker keeps its link.
        if (makerIsAlive(name)) continue;
        const QString target = QFileInfo(path).symLinkTarget();
        // An empty target or a folder that still exists keeps the link.
        if (!target.isEmpty() && !QFileInfo(QFileInfo(target).absolutePath()).isDir())
            unlink(native.constData());
    }
}

QSet<QString> RemoveStalePipes(const QSet<QString>& paths) {
    // Only LibreOffice's sockets of this user: a list read from a folder is not trusted further.
    const QString ours = kPipeFolder + QLatin1Char('/') + prefix();
    QSet<QString> live;
    for (const QString& path : paths) {
        // The prefix check and the "/.." refusal keep a path such as
        // "/tmp/OSL_PIPE_1000_x/../../home/f" from reaching outside /tmp.
        if (!path.startsWith(ours) || path.contains(QLatin1String("/.."))) continue;
        switch (probe(path)) {
            case Socket::Stale:
                QFile::remove(path);
                break;
            case Socket::Live:
                live.insert(path);
                break;
            // Other is neither removed nor reported as live.
            case Socket::Other:
                break;
        }
    }
    return live;
}

}  // namespace qn::server
