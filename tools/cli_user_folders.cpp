// Checking the user's folders before a run.

#include "cli_user_folders.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qn::cli {

namespace {

constexpr char kFallbackTemporaryFolder[] = "/tmp";

// Relative values are invalid by the XDG rules and are ignored, as Qt and the registry do.
bool HasAbsolute(const char* variable) {
    const QString value = qEnvironmentVariable(variable);
    return !value.isEmpty() && QDir::isAbsolutePath(value);
}

}  // namespace

QString WhyFolderIsNotWritable(const QString& folder) {
    if (folder.isEmpty()) return QStringLiteral("no folder is named");
    // A real file, as our temporary files and pdf2djvu's will be: access() says yes as root on
    // a read-only file system's neighbour, and nothing about a full inode table.
    QByteArray probe = QFile::encodeName(QDir(folder).filePath(".quennivar-probe-XXXXXX"));
    const int fd = ::mkstemp(probe.data());
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    ::unlink(probe.constData());
    return {};
}

QString HomeProblem() {
    if (HasAbsolute("HOME")) return {};
    QStringList missing;
    if (!HasAbsolute("XDG_CONFIG_HOME") && qEnvironmentVariableIsEmpty("QUENNIVAR_REGISTRY"))
        missing << QStringLiteral("XDG_CONFIG_HOME (the settings)");
    if (!HasAbsolute("XDG_CACHE_HOME"))
        missing << QStringLiteral("XDG_CACHE_HOME (LibreOffice's private folder)");
    if (missing.isEmpty()) return {};
    return "HOME is not set, nor " + missing.join(QLatin1String(" nor ")) +
           ": there is no home folder to keep them in; set HOME";
}

QString PrepareTemporaryFolder(QString* warning) {
    const QString given = qEnvironmentVariable("TMPDIR");
    if (!given.isEmpty()) {
        const QString why = WhyFolderIsNotWritable(given);
        if (why.isEmpty()) return {};
        // Our children (the server, pdf2djvu) read it too.
        qputenv("TMPDIR", kFallbackTemporaryFolder);
        if (warning)
            *warning = QStringLiteral(
                           "the temporary folder TMPDIR=%1 cannot be used (%2); "
                           "using %3")
                           .arg(given, why, QLatin1String(kFallbackTemporaryFolder));
    }
    const QString folder = QDir::tempPath();
    if (const QString why = WhyFolderIsNotWritable(folder); !why.isEmpty())
        return QStringLiteral(
                   "the temporary folder %1 cannot be written to (%2); set TMPDIR to "
                   "a folder you can write in")
            .arg(folder, why);
    return {};
}

QString PrivateFolderBase() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/quennivar");
}

QString CacheProblem() {
    const QString base = PrivateFolderBase();
    QString why;
    if (!QDir().mkpath(base)) {
        // mkpath gives no reason: the nearest existing folder above says it.
        QString existing = base;
        while (!existing.isEmpty() && !QFileInfo::exists(existing))
            existing = QFileInfo(existing).absolutePath();
        why = QFileInfo(existing).isDir() ? WhyFolderIsNotWritable(existing)
                                          : existing + QStringLiteral(" is not a folder");
        if (why.isEmpty()) why = QStringLiteral("it cannot be made");
    } else {
        why = WhyFolderIsNotWritable(base);
    }
    if (why.isEmpty()) return {};
    return QStringLiteral(
               "the cache folder %1 cannot hold LibreOffice's private folder (%2); "
               "set XDG_CACHE_HOME to a folder you can write in")
        .arg(base, why);
}

}  // namespace qn::cli
