#pragma once
// Why a file could not be written, in the user's words. Our own writes know their errno;
// LibreOffice reports only an error code of its own ("SfxBaseModel::impl_store <url> failed:
// 0x20d(Error Area:Io ...)"), so the folder it wrote into is looked at instead, and its own words
// go to the details, never to the user's line.

#include <QString>

#include "platform/failure_kind.h"
#include "platform/runtime_error.h"

namespace qn::server {

// "no space left in FOLDER" or "cannot write FOLDER" for the errno values that mean them; an
// empty text for any other.
QString WriteFailureReason(int error, const QString& folder);

// The failure `number` of a write of LibreOffice's into our own folder (`message`: its words,
// for the details only); a full disk is told by the caller, who knows the folder.
RuntimeError LibreOfficeWriteFailure(int number, const QString& message);

// Whether LibreOffice's failure `error` may have had a full disk behind it: a document it
// "cannot read", a crash, a failure of no known kind.
bool MayBeOutOfSpace(const RuntimeError& error);

}  // namespace qn::server
