#pragma once
// The folder picker as the commands use it: modal, titled, opening at the start folder when
// that folder still exists, accepting only real folders.

#include <QString>

#include "platform/prompts.h"

namespace qn {

// The chosen folder's full path without a trailing "/" ("/" itself for the root), or the
// empty text when the user cancelled or the answer is not an existing folder. Failures of the
// picker reach the caller.
QString BrowseForFolder(Prompts& prompts, const QString& title, const QString& startFolder);

}  // namespace qn
