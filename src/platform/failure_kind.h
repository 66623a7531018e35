#pragma once
// Why a document failed, as data. The kind is decided where the failure arises and travels
// with it to every place that shows it (the window's box, the command line, the report); no
// code derives it from message text, so a path's characters never change a reason.

#include <QString>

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
    Other,           // the details say what
};

// The kind in the user's plain words, e.g. "password-protected".
QString FailureKindWords(FailureKind kind);
// A short stable token for files that scripts read, e.g. "password-protected".
QString FailureKindToken(FailureKind kind);

}  // namespace qn
