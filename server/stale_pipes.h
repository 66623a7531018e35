#pragma once
// LibreOffice's named pipes are Unix sockets in /tmp ("OSL_PIPE_<uid>_<name>"), wherever its
// temporary folder is. A soffice that is killed leaves them behind; these helpers find the ones
// a soffice listens on and remove them once nobody does.

#include <sys/types.h>
#include <QSet>
#include <QString>

namespace qn::server {

// The LibreOffice pipe sockets of this user that process `pid` holds open.
QSet<QString> LibreOfficePipesOf(pid_t pid);
// The socket path of the named pipe `name`.
QString LibreOfficePipePath(const QString& name);
// Removes each path that is one of this user's LibreOffice pipe sockets and that nobody listens
// on; returns those of them somebody still listens on.
QSet<QString> RemoveStalePipes(const QSet<QString>& paths);

}  // namespace qn::server
