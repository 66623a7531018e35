#pragma once
// LibreOffice's named pipes are Unix sockets in /tmp ("OSL_PIPE_<uid>_<name>"), wherever its
// temporary folder is. A sandboxed soffice has a /tmp of its own in the server's private folder,
// so only an unsandboxed one makes them in the shared /tmp. A soffice that is killed leaves them
// behind; these helpers find the ones a soffice listens on and remove them once nobody does.

#include <sys/types.h>
#include <QSet>
#include <QString>

namespace qn::server {

// The LibreOffice pipe sockets of this user that process `pid` holds open.
QSet<QString> LibreOfficePipesOf(pid_t pid);
// The folder LibreOffice makes its pipe sockets in (its /tmp).
QString LibreOfficePipeFolder();
// The socket's file name of the named pipe `name`, in LibreOfficePipeFolder().
QString LibreOfficePipeFileName(const QString& name);
// The socket path of the named pipe `name`.
QString LibreOfficePipePath(const QString& name);
// Removes the links of ours in /tmp whose sandbox folder is gone: earlier versions reached a
// sandboxed soffice's pipe by such a link, and a killed server left it.
void RemoveOrphanedPipeLinks();
// Removes each path that is one of this user's LibreOffice pipe sockets and that nobody listens
// on; returns those of them somebody still listens on.
QSet<QString> RemoveStalePipes(const QSet<QString>& paths);

}  // namespace qn::server
