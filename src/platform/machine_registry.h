#pragma once
// The machine-wide registry: a read-only registry file installed beside the program's
// executables, holding what set-up would otherwise write for each user (the word-processor
// server's class and the virtual printer). It answers only what this user's registry has no
// entry for, as HKEY_LOCAL_MACHINE fills in HKEY_CLASSES_ROOT on Windows; settings stay per
// user. Its key paths are those of the user's registry.

#include <QString>
#include <optional>

#include "platform/registry_types.h"

namespace qn {

// $QUENNIVAR_MACHINE_REGISTRY when set, else "machine-registry.sqlite3" in the folder of the
// running executable (the folder a link to it leads to); empty when that folder is unknown.
QString MachineRegistryPath();

// The value from this user's registry, else from the machine-wide one; nullopt when neither
// holds it. A missing machine-wide registry holds nothing. Faults of either throw RuntimeError.
std::optional<RegValue> QueryUserThenMachine(const QString& keyPath, const QString& valueName);

}  // namespace qn
