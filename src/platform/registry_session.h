#pragma once
// Keeps the registry connections this thread opens while it lives, so a conversion run's many
// registry calls (the printer list, the server's registration, the printer's record for every
// document) reuse one connection per file instead of opening the file each time, which makes
// SQLite create, check and remove its files beside it for every call. Each value is still
// written and committed in its own transaction, so other processes see it at once, and a file
// that was removed or replaced meanwhile is opened afresh.

#include <QString>
#include <memory>

struct sqlite3;

namespace qn {

class RegistrySession {
  public:
    RegistrySession();
    ~RegistrySession();
    RegistrySession(const RegistrySession&) = delete;
    RegistrySession& operator=(const RegistrySession&) = delete;
};

// The connection kept for the registry file at `path` on this thread, or nullptr when no
// session is open or the file at `path` is no longer the one it was opened on.
std::shared_ptr<sqlite3> KeptRegistryConnection(const QString& path);
// Keeps `connection`, just opened on the file at `path`, while this thread's session lasts.
void KeepRegistryConnection(const QString& path, std::shared_ptr<sqlite3> connection);

}  // namespace qn
