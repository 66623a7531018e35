#include "app/end_program.h"

#include <unistd.h>

#include <cstdio>

#include "platform/child_process.h"

namespace qn {

void EndProgram(int exitCode) {
    KillAllChildren();
    std::fflush(nullptr);
    ::_exit(exitCode);
}

}  // namespace qn
