#pragma once
// File modes and a bare SQLite read, for tests of the registry file and the files beside it.

#include <sys/types.h>

#include <QString>

namespace qn::test {

void SetMode(const QString& path, mode_t mode);
// The permission bits of `path`, or 0 when it cannot be read.
mode_t ModeOf(const QString& path);
// A read by SQLite alone, as this program made it before: the files SQLite makes beside a
// read-only registry get the registry's mode.
void ReadWithSqliteAlone(const QString& path);

}  // namespace qn::test
