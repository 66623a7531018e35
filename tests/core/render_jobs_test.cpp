// How many documents the batch engine renders at once by default.

#include <gtest/gtest.h>

#include "convert/render_jobs.h"

using namespace qn;

namespace {
constexpr qint64 kGiB = 1024LL * 1024 * 1024;
}

TEST(DefaultRenderJobs, FeedsTheConvertersWithinTheCoresAndAQuarterOfTheMemory) {
    struct Case {
        int cpus;
        qint64 memory;
        int expected;
    };
    const Case cases[] = {
        {1, 8 * kGiB, 1},  // one core: a second render only takes turns with the converter
        {2, 8 * kGiB, 2},  // a sixth of 2, rounded up, plus one
        {4, 8 * kGiB, 2},     {8, 16 * kGiB, 3},  // 8 x 0.16 = 1.3 -> 2, plus one
        {16, 32 * kGiB, 4},                       // 2.5 -> 3, plus one
        {64, 64 * kGiB, 12},                      // 10.2 -> 11, plus one
        {64, 4 * kGiB, 5},                        // a quarter of 4 GiB holds five of 200 MB
        {16, 1 * kGiB, 1},                        // a quarter of 1 GiB holds one
        {16, 100LL << 20, 1}, {16, 0, 4},         // memory unknown: no bound from it
        {0, 8 * kGiB, 1},                         // a CPU count that could not be read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cpus << " CPUs, " << c.memory << " bytes");
        EXPECT_EQ(DefaultRenderJobs(c.cpus, c.memory), c.expected);
    }
}

TEST(DefaultRenderJobs, ThisMachinesMemoryIsKnown) {
    EXPECT_GT(PhysicalMemoryBytes(), 0);
}
