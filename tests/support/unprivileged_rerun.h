#pragma once
// Checks that only permissions can make (an unreadable file or folder) do nothing as root. As
// root, such a test runs itself again in a copy of its test binary as the unprivileged user
// nobody (uid and gid 65534, no other groups, through setpriv), with a temporary folder of its
// own as TMPDIR and HOME, and takes that run's result as its own. So CI, which runs as root,
// still checks them.

namespace qn::test {

// False when this process is not root: the caller goes on with its check. True when it is root
// and the current test has run again unprivileged: the caller returns. A failure of that run
// fails the current test; a machine that cannot switch users skips it, saying why.
bool RerunUnprivilegedWhenRoot();

}  // namespace qn::test
