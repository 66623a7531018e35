#include "stale_pipes.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>

namespace qn::server {

namespace {

const QString kPipeFolder = QStringLiteral("/tmp");

QString prefix() {
    return QStringLiteral("OSL_PIPE_%1_").arg(getuid());
}

bool isStaleSocket(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (lstat(native.constData(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != getuid())
        return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (size_t(native.size()) >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, native.constData(), native.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool refused = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 &&
                         errno == ECONNREFUSED;
    ::close(fd);
    return refused;
}

}  // namespace

QSet<QString> LibreOfficePipes() {
    QSet<QString> result;
    const QStringList names =
        QDir(kPipeFolder).entryList({prefix() + QLatin1Char('*')}, QDir::System | QDir::Files);
    for (const QString& name : names) result.insert(kPipeFolder + QLatin1Char('/') + name);
    return result;
}

QString LibreOfficePipePath(const QString& name) {
    return kPipeFolder + QLatin1Char('/') + prefix() + name;
}

void RemoveStalePipes(const QSet<QString>& paths) {
    for (const QString& path : paths)
        if (isStaleSocket(path)) QFile::remove(path);
}

}  // namespace qn::server
