#pragma once
// LibreOffice's named pipes are Unix sockets in /tmp ("OSL_PIPE_<uid>_<name>"). A soffice that
// is killed leaves them behind; these helpers find the ones a start created and remove them
// once nobody listens on them.

#include <QSet>
#include <QString>

namespace qn::server {

// The paths of LibreOffice pipe sockets of this user now present.
QSet<QString> LibreOfficePipes();
// The socket path of the named pipe `name`.
QString LibreOfficePipePath(const QString& name);
// Removes each path that is a socket nobody listens on.
void RemoveStalePipes(const QSet<QString>& paths);

}  // namespace qn::server
