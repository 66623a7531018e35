// The user's private runtime folder: where it is, making it safely, and removing it when empty.

#include "platform/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace qn {

namespace {

// The /tmp fallback is used exactly when XDG_RUNTIME_DIR is unset or empty, the same test
// RuntimeFolder makes.
bool underTmp() {
    return qgetenv("XDG_RUNTIME_DIR").isEmpty();
}

void setError(QString* error, const QString& text) {
    if (error) *error = text;
}

}  // namespace

QString RuntimeFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return QFile::decodeName(runtime) + QStringLiteral("/quennivar");
    return QStringLiteral("/tmp/quennivar-%1").arg(::getuid());
}

bool MakePrivateFolder(const QString& path, bool mustBeOurs, QString* error) {
    const QByteArray native = QFile::encodeName(path);
    // The umask can only remove mode bits, so a folder made here is never open beyond its owner.
    if (::mkdir(native.constData(), 0700) == 0) return true;
    if (errno != EEXIST) {
        setError(error, QStringLiteral("Cannot create %1: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    struct stat st {};
    // lstat rejects a symbolic link at the path instead of following it. With mustBeOurs, a folder
    // owned by another user or open to group or others is refused, because anyone can create a
    // name under /tmp first.
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        (mustBeOurs && (st.st_uid != ::getuid() || (st.st_mode & 077) != 0))) {
        setError(error, QStringLiteral("%1 is not a private folder of this user").arg(path));
        return false;
    }
    return true;
}

bool EnsureRuntimeFolder(const QString& sub, QString* error) {
    const QString base = RuntimeFolder();
    const bool tmp = underTmp();
    // Only under XDG_RUNTIME_DIR are missing parents made with mkpath. Under /tmp the base is made
    // by mkdir alone, so it gets the ownership check.
    if (!tmp && !QDir().mkpath(QFileInfo(base).path())) {
        setError(error, QStringLiteral("Cannot create %1").arg(QFileInfo(base).path()));
        return false;
    }
    if (!MakePrivateFolder(base, tmp, error)) return false;
    // The sub folder gets the same check as the base. An empty sub asks for the base alone.
    return sub.isEmpty() || MakePrivateFolder(base + u'/' + sub, tmp, error);
}

void RemoveEmptyRuntimeFolders(const QString& sub) {
    const QString base = RuntimeFolder();
    // rmdir(2) removes only an empty folder: one another program is using stays.
    if (!sub.isEmpty()) ::rmdir(QFile::encodeName(base + u'/' + sub).constData());
    ::rmdir(QFile::encodeName(base).constData());
}

}  // namespace qn
