#pragma once
// The private user profile our soffice runs with, made fresh for each server process: macros
// off, no links to untrusted places, no lock files.

#include <QString>

namespace qn::server {

// Writes the profile's settings into the folder `profileDir` (which exists).
void WriteLibreOfficeProfile(const QString& profileDir);

}  // namespace qn::server
