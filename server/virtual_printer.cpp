#include "virtual_printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/registry.h"
#include "platform/runtime_error.h"
#include "server_errors.h"

namespace qn::server {

namespace {

// REG_SZ data as written by others may carry a terminating NUL; it is not part of the text.
std::optional<QByteArray> textValue(Registry& registry, const char* name) {
    const auto value =
        registry.queryValue(QString::fromLatin1(kRedirectionKey), QString::fromLatin1(name));
    if (!value || value->type != REG_SZ) return std::nullopt;
    QByteArray data = value->data;
    while (data.endsWith('\0')) data.chop(1);
    return data;
}

RuntimeError printFailed(const QString& why) {
    return RuntimeError(errc::kPrintFailed,
                        QStringLiteral("The virtual printer could not write the PDF: %1; "
                                       "nothing was printed.")
                            .arg(why));
}

QString errnoText() {
    return QString::fromLocal8Bit(strerror(errno));
}

void syncPath(const QByteArray& path, int flags) {
    const int fd = ::open(path.constData(), flags | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    ::close(fd);
}

// Read without changing it: umask() would race with other threads creating files.
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) return mode_t(line.mid(6).trimmed().toUInt(nullptr, 8));
    }
    return 022;
}

}  // namespace

Redirection ReadRedirection() {
    Registry registry;
    Redirection result;
    const auto bypass = textValue(registry, "BypassSaveAs");
    const auto output = textValue(registry, "OutputFile");
    if (!bypass || *bypass != "1" || !output || output->isEmpty()) return result;
    result.redirected = true;
    result.outputFile = QString::fromUtf8(*output);
    return result;
}

void PrintToVirtualPrinter(const std::function<void(const QString& path)>& render) {
    Redirection redirection;
    try {
        redirection = ReadRedirection();
    } catch (const RuntimeError& e) {
        throw printFailed(QStringLiteral("its settings cannot be read (%1)").arg(e.description()));
    }
    if (!redirection.redirected)
        throw RuntimeError(errc::kNoOutputFile, QString::fromLatin1(kNoOutputFileText));

    const QString target = redirection.outputFile;
    if (QDir::isRelativePath(target))
        throw printFailed(
            QStringLiteral("the output file is not an absolute path (%1)").arg(target));
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir())
        throw printFailed(QStringLiteral("the folder does not exist (%1)").arg(folder));
    if (info.isDir())
        throw printFailed(QStringLiteral("a folder has the output file's name (%1)").arg(target));

    QByteArray temp = QFile::encodeName(folder + QStringLiteral("/.") + info.fileName() +
                                        QStringLiteral(".partial-XXXXXX"));
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        throw printFailed(
            QStringLiteral("the folder is not writable (%1: %2)").arg(folder, errnoText()));
    ::close(fd);
    const QString tempPath = QFile::decodeName(temp);
    try {
        render(tempPath);
        QFile written(tempPath);
        if (!written.open(QIODevice::ReadOnly) || !written.read(5).startsWith("%PDF-"))
            throw printFailed(QStringLiteral("the rendered file is not a PDF"));
        written.close();
        syncPath(temp, O_RDONLY);
        // An ordinary file for the user, not the private mode of a temporary one.
        const mode_t mask = currentUmask();
        chmod(temp.constData(), 0666 & ~mask);
        if (rename(temp.constData(), QFile::encodeName(target).constData()) != 0)
            throw printFailed(
                QStringLiteral("it cannot be put in place (%1: %2)").arg(target, errnoText()));
        syncPath(QFile::encodeName(folder), O_RDONLY | O_DIRECTORY);
    } catch (...) {
        unlink(temp.constData());
        throw;
    }
}

}  // namespace qn::server
