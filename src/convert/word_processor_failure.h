#pragma once
// What an error of the word processor means for the document it was working on. The reason
// comes from the error's kind; its description (which names the path, and is worded for an
// automation client) is used only for a failure of no known kind.

#include <QString>

#include "platform/failure_kind.h"
#include "platform/runtime_error.h"

namespace qn {

DocumentFailure WordProcessorFailure(const RuntimeError& error, const QString& document);

}  // namespace qn
