#pragma once
// The setting "Sandbox": "required" refuses to convert where LibreOffice cannot run in a
// sandbox; anything else (the default, "auto") converts without one there, and says so.

#include <QString>

#include "platform/sandbox.h"

namespace qn {

// Read afresh at each call; a store that cannot be read counts as not required (the run reports
// that store where it writes to it).
bool SandboxRequired();

// One plain line each: the refusal when a sandbox is required, the warning when there is none.
QString SandboxRefusal(const SandboxSupport& support);
QString SandboxMissingWarning(const SandboxSupport& support);
// The refusal as the window's box says it.
QString SandboxRefusedRunText(const SandboxSupport& support);

}  // namespace qn
