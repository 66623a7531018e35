#pragma once
// Helper-process bodies (see helper_process.h) that hold what a conversion needs from another
// process: the print lock, or a write transaction on this user's registry.

#include <QString>
#include <map>

#include "helper_process.h"

namespace qn::test {

// "hold-print-lock": takes the print lock and holds it; exit 2 when it cannot.
int HoldPrintLock(const QStringList& args);
// "try-print-lock": exit 0 when it took the print lock, 1 when another holds it, 2 when the
// lock cannot be used.
int TryPrintLock(const QStringList& args);
// "hold-registry-write": begins a write transaction on the registry file (which must exist)
// and holds it, as another program writing its settings would.
int HoldRegistryWrite(const QStringList& args);

// All of the above, under their names, for RunHelperIfAsked().
std::map<QString, HelperMain> LockHolders();

}  // namespace qn::test
