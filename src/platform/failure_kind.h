#pragma once
// Why a document failed, as data. The kind is decided where the failure arises and travels
// with it to every place that shows it (the window's box, the command line, the report); no
// code derives it from message text, so a path's characters never change a reason.

#include <QString>
#include <optional>

namespace qn {

enum class FailureKind {
    None = 0,
    PasswordProtected,
    Damaged,  // damaged or not a Word document
    UnsupportedFormat,
    Empty,
    Missing,
    NotAFile,
    Unreadable,
    OutputFolderMissing,
    OutputFolderNotWritable,
    NoSpace,
    TimedOut,
    WordProcessorCrashed,
    ConverterFailed,
    ReplacesSource,  // its result would replace the document itself
    OutOfMemory,     // LibreOffice went over the memory it may use
    ResultRaced,     // another run made the same result while this one converted
    Other,           // the details say what; stays last
};

// One document's failure: its kind and the reason in plain words. No kind, no failure.
struct DocumentFailure {
    FailureKind kind = FailureKind::None;
    QString reason;
    QString details = {};  // the failing program's own words, for a verbose log

    explicit operator bool() const { return kind != FailureKind::None; }
};

// The kind in the user's plain words, e.g. "password-protected".
QString FailureKindWords(FailureKind kind);
// A short stable token for files that scripts read, e.g. "password-protected".
QString FailureKindToken(FailureKind kind);
// The kind a token names; nothing for an unknown token. The automation protocol carries tokens.
std::optional<FailureKind> FailureKindFromToken(const QString& token);

// What a failed write's errno means for a file in an output folder: the folder went away, may
// not be written, or is full; Other for the rest.
FailureKind WriteErrorKind(int error);

}  // namespace qn
