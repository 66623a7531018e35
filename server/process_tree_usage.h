#pragma once
// What a process and all its descendants use now, read from /proc: the CPU time they have
// taken, and the largest data size among them (what RLIMIT_DATA bounds, per process).
// soffice runs under bwrap, so the tree, not one process, is LibreOffice.

#include <sys/types.h>
#include <QtGlobal>

namespace qn::server {

struct ProcessTreeUsage {
    qint64 cpuTicks = 0;          // user and system time, in clock ticks
    qint64 largestDataBytes = 0;  // data and stack of the largest process
    int processes = 0;            // 0: the root has gone
};

ProcessTreeUsage ReadProcessTreeUsage(pid_t root);

}  // namespace qn::server
