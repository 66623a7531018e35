#pragma once
// What a test can see of a running process from /proc: its children, the Unix sockets it
// listens on, its environment.

#include <sys/types.h>
#include <QByteArray>
#include <QList>
#include <QStringList>

namespace qn::test {

// The children of `pid` (soffice, or the sandbox it runs in, is the word-processor server's only
// child).
QList<pid_t> ChildrenOf(pid_t pid);
// The soffice.bin among the descendants of `server`, however deep in its sandbox; 0 for none.
pid_t OfficeOf(pid_t server);
// The paths of the named Unix sockets `pid` holds open (LibreOffice's pipes, for soffice).
QStringList SocketPathsOf(pid_t pid);
// The value of `name` in the environment `pid` was started with; null when unset.
QByteArray EnvironmentOf(pid_t pid, const QByteArray& name);
// Waits (bounded) until every thread of `pid` has ended (a zombie counts as ended); whether
// it did.
bool WaitUntilEnded(pid_t pid, int timeoutMs);

}  // namespace qn::test
