/*
 * Renders a document as a PDF to a path the caller names, or else to the path a redirection record
 * in the user's registry names. PrintToVirtualPrinter checks the target folder before rendering,
 * so a bad target fails before any work is done. The render writes into a fresh job folder under
 * the work folder; the result is checked for a PDF header and then moved into place by PlaceFile.
 * Failures are RuntimeErrors with errc::kPrintFailed, except a missing redirection and render
 * errors of other numbers. The job folder is removed whether the job succeeds or fails.
 */
#include "virtual_printer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "place_file.h"
#include "platform/registry.h"
#include "platform/runtime_error.h"
#include "server_errors.h"
#include "write_failure.h"

namespace qn::server {

namespace {

// REG_SZ data as written by others may carry a terminating NUL; it is not part of the text.
std::optional<QByteArray> textValue(Registry& registry, const char* name) {
    const auto value =
        registry.queryValue(QString::fromLatin1(kRedirectionKey), QString::fromLatin1(name));
    // An absent value or one that is not REG_SZ reads as nothing, which ReadRedirection treats as
    // the neutral state.
    if (!value || value->type != REG_SZ) return std::nullopt;
    QByteArray data = value->data;
    while (data.endsWith('\0')) data.chop(1);
    return data;
}

RuntimeError printFailed(const QString& why, FailureKind kind = FailureKind::Other,
                         const QString& place = {}, const QString& details = {}) {
    return RuntimeError(errc::kPrintFailed,
                        QStringLiteral("The virtual printer could not write the PDF: %1; "
                                       "nothing was printed.")
                            .arg(why),
                        kind, details)
        .setPlace(kind == FailureKind::NoSpace ? place : QString());
}

QString errnoText(int error) {
    return QString::fromLocal8Bit(strerror(error));
}

// Refuses a folder the PDF could not be put in before anything is rendered.
void requireWritableFolder(const QString& folder) {
    // AT_EACCESS checks with the effective ids; W_OK and X_OK together are needed to create an
    // entry in the folder.
    if (faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), W_OK | X_OK, AT_EACCESS) == 0)
        return;
    const int error = errno;
    // An empty reason from WriteFailureReason falls back to the folder and the strerror text.
    const QString reason = WriteFailureReason(error, folder);
    throw printFailed(
        !reason.isEmpty()
            ? reason
            : QStringLiteral("the folder is not writable (%1: %2)").arg(folder, errnoText(error)),
        WriteErrorKind(error), folder);
}

// A fresh folder for one job: LibreOffice's leftovers go with it.
QString makeJobFolder(const QString& workFolder) {
    QByteArray templ = QFile::encodeName(workFolder + QStringLiteral("/job-XXXXXX"));
    // mkdtemp replaces the six Xs in place, so "/w/job-XXXXXX" becomes, say, "/w/job-a1B2c3", made
    // with mode 0700.
    if (mkdtemp(templ.data())) return QFile::decodeName(templ);
    const int error = errno;
    const QString reason = WriteFailureReason(error, workFolder);
    // The private folder is not the output folder: only a full disk is a cause the user knows.
    throw printFailed(
        !reason.isEmpty() ? reason
                          : QStringLiteral("no working folder could be made (%1: %2)")
                                .arg(workFolder, errnoText(error)),
        WriteErrorKind(error) == FailureKind::NoSpace ? FailureKind::NoSpace : FailureKind::Other,
        workFolder);
}

}  // namespace

Redirection ReadRedirection() {
    Registry registry;
    Redirection result;
    const auto bypass = textValue(registry, "BypassSaveAs");
    const auto output = textValue(registry, "OutputFile");
    // Both must hold: with BypassSaveAs "0", an OutputFile that is set still gives the neutral
    // state.
    if (!bypass || *bypass != "1" || !output || output->isEmpty()) return result;
    result.redirected = true;
    result.outputFile = QString::fromUtf8(*output);
    return result;
}

void PrintToVirtualPrinter(const QString& workFolder,
                           const std::function<void(const QString& path)>& render,
                           const std::optional<QString>& outputFile) {
    Redirection redirection;
    // A given output file skips the registry entirely.
    if (outputFile) {
        redirection = {true, *outputFile};
    } else {
        try {
            redirection = ReadRedirection();
        } catch (const RuntimeError& e) {
            throw printFailed(
                QStringLiteral("its settings cannot be read (%1)").arg(e.description()));
        }
    }
    if (!redirection.redirected)
        throw RuntimeError(errc::kNoOutputFile, QString::fromLatin1(kNoOutputFileText));

    const QString target = redirection.outputFile;
    // A relative path would be resolved against the server's current folder, so it is refused.
    if (QDir::isRelativePath(target))
        throw printFailed(
            QStringLiteral("the output file is not an absolute path (%1)").arg(target));
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir())
        throw printFailed(QStringLiteral("the folder does not exist (%1)").arg(folder),
                          FailureKind::OutputFolderMissing);
    if (info.isDir())
        throw printFailed(QStringLiteral("a folder has the output file's name (%1)").arg(target));
    requireWritableFolder(folder);

    // The job folder is made only after every check on the target has passed, so a refused target
    // leaves nothing to clean up.
    const QString job = makeJobFolder(workFolder);
    try {
        const QString staged = job + QStringLiteral("/document.pdf");
        try {
            render(staged);
        } catch (const RuntimeError& e) {
            // A render's own kPrintFailed is wrapped again into this message, keeping its kind,
            // place and details.
            if (e.number() == errc::kPrintFailed)
                throw printFailed(e.description(), e.kind(), e.place(), e.details());
            throw;
        }
        QFile written(staged);
        // A missing, empty or non-PDF file fails here rather than being placed.
        if (!written.open(QIODevice::ReadOnly) || !written.read(5).startsWith("%PDF-"))
            throw printFailed(QStringLiteral("the rendered file is not a PDF"));
        written.close();
        int error = 0;
        const QString failure = PlaceFile(staged, target, &error);
        // PlaceFile returns an empty string on success; on failure its errno picks the kind.
        if (!failure.isEmpty()) throw printFailed(failure, WriteErrorKind(error), folder);
    } catch (...) {
        QDir(job).removeRecursively();
        throw;
    }
    QDir(job).removeRecursively();
}

}  // namespace qn::server
