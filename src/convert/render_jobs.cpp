/*
 * Works out the default number of word-processor instances from the cores and the memory, and
 * reads the physical memory from sysconf.
 */
#include "convert/render_jobs.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace qn {

int DefaultRenderJobs(int cpus, qint64 memoryBytes) {
    cpus = std::max(1, cpus);
    // With 8 cores the share is 0.17 / 1.07 ≈ 0.159, so ceil(1.27) + 1 gives 3; 4 GiB of memory
    // allows 1 GiB / 200 MiB = 5, so the result stays 3.
    const double renderShare = kRenderCpuSeconds / (kRenderCpuSeconds + kConvertCpuSeconds);
    // More renders than cores only take turns with the converters.
    int jobs = std::min(cpus, int(std::ceil(cpus * renderShare)) + 1);
    if (memoryBytes > 0) jobs = std::min<qint64>(jobs, memoryBytes / 4 / kRenderProcessBytes);
    return std::max(1, jobs);
}

qint64 PhysicalMemoryBytes() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return qint64(pages) * qint64(pageSize);
}

}  // namespace qn
