/*
 * Keeps registry connections per thread while a RegistrySession is open on that thread. Sessions
 * nest through a depth count, and only the outermost one's end drops every kept connection.
 * KeepRegistryConnection records a connection with the device and inode of the file the path then
 * names. KeptRegistryConnection hands the connection back only while the path still names that
 * same file, and forgets it otherwise.
 */
#include "platform/registry_session.h"

#include <sys/stat.h>

#include <QFile>
#include <QHash>

namespace qn {

namespace {

// Device and inode are taken when the connection is kept and compared on every lookup.
struct Kept {
    std::shared_ptr<sqlite3> connection;
    dev_t device = 0;
    ino_t inode = 0;
};

struct ThreadSessions {
    int depth = 0;
    QHash<QString, Kept> kept;
};

thread_local ThreadSessions sessions;

bool identify(const QString& path, dev_t* device, ino_t* inode) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return false;
    *device = info.st_dev;
    *inode = info.st_ino;
    return true;
}

}  // namespace

RegistrySession::RegistrySession() {
    ++sessions.depth;
}

RegistrySession::~RegistrySession() {
    // A nested session's end leaves the connections to the enclosing session.
    if (--sessions.depth == 0) sessions.kept.clear();
}

std::shared_ptr<sqlite3> KeptRegistryConnection(const QString& path) {
    const auto found = sessions.kept.find(path);
    if (found == sessions.kept.end()) return nullptr;
    dev_t device = 0;
    ino_t inode = 0;
    // Removed or replaced by someone else: what the path names now is what counts.
    if (!identify(path, &device, &inode) || device != found->device || inode != found->inode) {
        sessions.kept.erase(found);
        return nullptr;
    }
    return found->connection;
}

void KeepRegistryConnection(const QString& path, std::shared_ptr<sqlite3> connection) {
    // Outside any session the connection is not kept.
    if (sessions.depth == 0) return;
    Kept kept{std::move(connection)};
    // A path that cannot be stat'ed is not kept. Insert replaces an earlier entry for the same
    // path.
    if (identify(path, &kept.device, &kept.inode)) sessions.kept.insert(path, std::move(kept));
}

}  // namespace qn
