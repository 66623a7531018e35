#pragma once
// The sandbox LibreOffice runs in: bubblewrap (bwrap) with namespaces of its own (no network,
// its own processes), the system's files read-only, and nothing of the user's until the caller
// binds it. Whether one can be made here is found out once per process, by making one.
//
// Test hook: QN_BWRAP names the bwrap program in place of the one on PATH; a path that is not an
// executable stands for "not installed".

#include <QString>
#include <QStringList>

namespace qn {

struct SandboxSupport {
    QString program;  // bwrap's path, when there is one
    QString problem;  // why no sandbox can be made here, in plain words; empty when one can
    bool usable() const { return problem.isEmpty(); }
};

// Made on first use; the same answer for the rest of the process.
SandboxSupport ProbeSandbox();

// bwrap's arguments for the namespaces and the read-only system files, to which the caller adds
// its own binds and then the command.
QStringList SandboxBaseArguments();

}  // namespace qn
