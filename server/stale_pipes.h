#pragma once
// LibreOffice's named pipes are Unix sockets in /tmp ("OSL_PIPE_<uid>_<name>"), wherever its
// temporary folder is. A sandboxed soffice has a /tmp of its own, so its pipe is reached by a
// link of ours in /tmp. A soffice that is killed leaves them behind; these helpers find the ones
// a soffice listens on and remove them (sockets and links) once nobody does.

#include <sys/types.h>
#include <QSet>
#include <QString>

namespace qn::server {

// The LibreOffice pipe sockets of this user that process `pid` holds open.
QSet<QString> LibreOfficePipesOf(pid_t pid);
// The socket path of the named pipe `name`.
QString LibreOfficePipePath(const QString& name);
// Makes the pipe `name` of a soffice whose /tmp is the folder `tmp` reachable here: a link at
// LibreOfficePipePath(name) to the socket it will make there. False when that name is taken.
bool LinkPipe(const QString& name, const QString& tmp);
// Removes the links among `paths` that are ours, whoever still listens behind them: for a
// sandboxed soffice just killed, which may take a moment to close its sockets.
void RemovePipeLinks(const QSet<QString>& paths);
// Removes the links of ours in /tmp whose sandbox folder is gone (their server was killed and its
// private folder removed by someone else); a live server's link always has its folder.
void RemoveOrphanedPipeLinks();
// Removes each path that is one of this user's LibreOffice pipe sockets and that nobody listens
// on; returns those of them somebody still listens on.
QSet<QString> RemoveStalePipes(const QSet<QString>& paths);

}  // namespace qn::server
