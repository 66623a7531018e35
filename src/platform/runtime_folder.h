#pragma once
// The user's private folder for what lives only while programs run (sockets, marks, locks):
// $XDG_RUNTIME_DIR/quennivar, or /tmp/quennivar-<uid> when XDG_RUNTIME_DIR is unset or empty.
// Folders made here are mode 0700; under /tmp one found there must be ours and private, since
// anyone could have made it first.

#include <QString>

namespace qn {

QString RuntimeFolder();

// Makes `path` (one level) with mode 0700. An existing one must be a real folder and, with
// `mustBeOurs`, this user's and private. False with the reason otherwise.
bool MakePrivateFolder(const QString& path, bool mustBeOurs, QString* error = nullptr);

// Makes RuntimeFolder() and, below it, `sub` when not empty. False with the reason.
bool EnsureRuntimeFolder(const QString& sub = {}, QString* error = nullptr);

// Removes RuntimeFolder()/`sub` and then RuntimeFolder() where they are empty, so that the last
// program to leave them leaves nothing behind. A folder still in use stays.
void RemoveEmptyRuntimeFolders(const QString& sub);

}  // namespace qn
