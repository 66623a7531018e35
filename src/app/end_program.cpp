#include "app/end_program.h"

#include <unistd.h>

#include <cstdio>

#include "platform/child_process.h"
#include "platform/exit_cleanup.h"
#include "platform/running_objects.h"
#include "platform/server_pool.h"

namespace qn {

void EndProgram(int exitCode) {
    // Closing their channel lets the word-processor servers stop LibreOffice themselves; the
    // pool kills what does not end within its grace period.
    ServerPool::instance().terminateAll();
    KillAllChildren();
    RemovePendingFiles();  // only now: a killed child can no longer rename one into place
    ReleaseCreatorMark();
    std::fflush(nullptr);
    ::_exit(exitCode);
}

}  // namespace qn
