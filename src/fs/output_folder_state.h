#pragma once
// Why a folder cannot take a result, read from the file system as it is now, so that a failed
// write is reported by its cause (the folder went away, turned read-only or filled up) and not
// by whatever the program that wrote it happened to print.

#include <QString>

#include "platform/failure_kind.h"

namespace qn {

// OutputFolderMissing, OutputFolderNotWritable or NoSpace; None when the folder can take a file.
FailureKind OutputFolderProblem(const QString& folder);

}  // namespace qn
