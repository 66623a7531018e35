#pragma once
// The private user profile our soffice runs with, made fresh for each server process: macros
// off, no links to untrusted places, no lock files.

#include <QString>

namespace qn::server {

// Makes a new profile folder in the user's cache (else the temporary folder) and returns its
// path. Throws RuntimeError errc::kEngineFailed when no folder can be made.
QString MakeLibreOfficeProfile();

}  // namespace qn::server
