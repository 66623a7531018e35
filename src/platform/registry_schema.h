#pragma once
// The tables of a registry file, and their creation in a new file.

#include <QtGlobal>

namespace qn {

class RegistryFile;

// The row of HKEY_CURRENT_USER, the root of the key tree.
constexpr qint64 kRootKey = 1;

// Creates the tables in a new (empty) file; throws RuntimeError(ERROR_BADDB) for another
// program's database or another format. Called by RegistryFile::open on a new connection.
void ensureRegistrySchema(RegistryFile& file);

}  // namespace qn
