#pragma once
// Why a file could not be written, in the user's words. Our own writes know their errno;
// LibreOffice reports only an error code of its own ("SfxBaseModel::impl_store <url> failed:
// 0x81a(Error Area:Io Class:Write Code:26)"), so the folder it wrote into is tried instead.

#include <QString>

#include "platform/failure_kind.h"

namespace qn::server {

// "no space left in FOLDER" or "cannot write FOLDER" for the errno values that mean them; an
// empty text for any other.
QString WriteFailureReason(int error, const QString& folder);

// Writes and removes a small file in `folder`; the errno of the first step that failed, else 0.
int ProbeWrite(const QString& folder);

// Why LibreOffice could not write a file in `folder`, given its message; `kind`, when given,
// gets NoSpace for a full disk and Other for the rest (the folder is our private one).
QString LibreOfficeWriteFailureReason(const QString& message, const QString& folder,
                                      FailureKind* kind = nullptr);

}  // namespace qn::server
