#pragma once
// Why a folder cannot take a result, read from the file system as it is now, so that a failed
// write is reported by its cause (the folder went away, turned read-only or filled up) and not
// by whatever the program that wrote it happened to print.

#include <QString>

#include "platform/failure_kind.h"

namespace qn {

// OutputFolderMissing, OutputFolderNotWritable or NoSpace; None when the folder can take a file.
FailureKind OutputFolderProblem(const QString& folder);

// The failure of a write into `folder` of that kind: the kind's words, and for a full disk the
// folder too, which need not be the one the user chose.
DocumentFailure FolderFailure(FailureKind kind, const QString& folder, const QString& details = {});

}  // namespace qn
