/*
 * Each FailureKind maps to two texts in one table indexed by the enum's value: a token for files
 * and the automation protocol, and plain words for people. A lookup by kind is a direct index,
 * while a lookup by token scans every kind after None. WriteErrorKind sorts a failed write's errno
 * into the output-folder kinds.
 */
#include "platform/failure_kind.h"

#include <cerrno>
#include <iterator>

namespace qn {

namespace {

struct KindText {
    const char* token;
    const char* words;
};

// In the enum's order; the assertion below keeps the two in step.
constexpr KindText kKindTexts[] = {
    {"", ""},  // None
    {"password-protected", "password-protected"},
    {"damaged", "damaged or not a Word document"},
    {"unsupported-format", "the file format is not supported"},
    {"empty", "the file is empty"},
    {"missing", "does not exist"},
    {"not-a-file", "not a file"},
    {"unreadable", "the file cannot be read"},
    {"output-folder-missing", "the output folder does not exist"},
    {"output-folder-not-writable", "the output folder cannot be written to"},
    {"no-space", "no space left on the device"},
    {"timed-out", "timed out"},
    {"word-processor-crashed", "the word-processor server stopped unexpectedly"},
    {"converter-failed", "pdf2djvu failed"},
    {"replaces-source", "its result would replace the document itself"},
    {"out-of-memory", "the document needs more memory than allowed"},
    {"result-raced", "another run wrote the same result meanwhile"},
    {"other", "failed"},
};
// One row per kind from None to Other, so adding a kind without its row fails to compile.
static_assert(std::size(kKindTexts) == std::size_t(FailureKind::Other) + 1);

const KindText& textOf(FailureKind kind) {
    // The enum's value is the row, e.g. Damaged (2) gives the third row.
    return kKindTexts[std::size_t(kind)];
}

}  // namespace

QString FailureKindWords(FailureKind kind) {
    return QString::fromLatin1(textOf(kind).words);
}

QString FailureKindToken(FailureKind kind) {
    return QString::fromLatin1(textOf(kind).token);
}

std::optional<FailureKind> FailureKindFromToken(const QString& token) {
    // Starts after None, so None is never returned; e.g. "timed-out" matches at k = 11, TimedOut.
    // The comparison is case-sensitive.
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
        // A quota that is used up counts as a full disk.
        case ENOSPC:
        case EDQUOT:
            return FailureKind::NoSpace;
        default:
            return FailureKind::Other;
    }
}

}  // namespace qn
