#include "platform/failure_kind.h"

#include <cerrno>

namespace qn {

QString FailureKindWords(FailureKind kind) {
    switch (kind) {
        case FailureKind::None:
            return {};
        case FailureKind::PasswordProtected:
            return QStringLiteral("password-protected");
        case FailureKind::Damaged:
            return QStringLiteral("damaged or not a Word document");
        case FailureKind::UnsupportedFormat:
            return QStringLiteral("the file format is not supported");
        case FailureKind::Empty:
            return QStringLiteral("the file is empty");
        case FailureKind::Missing:
            return QStringLiteral("does not exist");
        case FailureKind::NotAFile:
            return QStringLiteral("not a file");
        case FailureKind::Unreadable:
            return QStringLiteral("the file cannot be read");
        case FailureKind::OutputFolderMissing:
            return QStringLiteral("the output folder does not exist");
        case FailureKind::OutputFolderNotWritable:
            return QStringLiteral("the output folder cannot be written to");
        case FailureKind::NoSpace:
            return QStringLiteral("no space left on the device");
        case FailureKind::TimedOut:
            return QStringLiteral("timed out");
        case FailureKind::WordProcessorCrashed:
            return QStringLiteral("the word-processor server stopped unexpectedly");
        case FailureKind::ConverterFailed:
            return QStringLiteral("pdf2djvu failed");
        case FailureKind::ReplacesSource:
            return QStringLiteral("its result would replace the document itself");
        case FailureKind::Other:
            break;
    }
    return QStringLiteral("failed");
}

QString FailureKindToken(FailureKind kind) {
    switch (kind) {
        case FailureKind::None:
            return {};
        case FailureKind::PasswordProtected:
            return QStringLiteral("password-protected");
        case FailureKind::Damaged:
            return QStringLiteral("damaged");
        case FailureKind::UnsupportedFormat:
            return QStringLiteral("unsupported-format");
        case FailureKind::Empty:
            return QStringLiteral("empty");
        case FailureKind::Missing:
            return QStringLiteral("missing");
        case FailureKind::NotAFile:
            return QStringLiteral("not-a-file");
        case FailureKind::Unreadable:
            return QStringLiteral("unreadable");
        case FailureKind::OutputFolderMissing:
            return QStringLiteral("output-folder-missing");
        case FailureKind::OutputFolderNotWritable:
            return QStringLiteral("output-folder-not-writable");
        case FailureKind::NoSpace:
            return QStringLiteral("no-space");
        case FailureKind::TimedOut:
            return QStringLiteral("timed-out");
        case FailureKind::WordProcessorCrashed:
            return QStringLiteral("word-processor-crashed");
        case FailureKind::ConverterFailed:
            return QStringLiteral("converter-failed");
        case FailureKind::ReplacesSource:
            return QStringLiteral("replaces-source");
        case FailureKind::Other:
            break;
    }
    return QStringLiteral("other");
}

std::optional<FailureKind> FailureKindFromToken(const QString& token) {
    for (int k = int(FailureKind::None) + 1; k <= int(FailureKind::Other); ++k)
        if (FailureKindToken(FailureKind(k)) == token) return FailureKind(k);
    return std::nullopt;
}

FailureKind WriteErrorKind(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return FailureKind::OutputFolderMissing;
        case EACCES:
        case EPERM:
        case EROFS:
            return FailureKind::OutputFolderNotWritable;
        case ENOSPC:
        case EDQUOT:
            return FailureKind::NoSpace;
        default:
            return FailureKind::Other;
    }
}

}  // namespace qn
