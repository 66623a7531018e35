#include "fs/wait_seconds.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <cmath>
#include <vector>

namespace qn {
namespace {

// A clock in whole milliseconds, as the system's, that only moves when the wait lets events run.
struct FakeTime {
    long long nowMs;
    long long stepMs;  // per slice; 0 means "as long as the slice asked for"
    std::vector<int> slices;

    SecondsClock clock() {
        return [this] { return nowMs / 1000.0; };
    }
    EventSlice slice() {
        return [this](int ms) {
            slices.push_back(ms);
            nowMs = (nowMs + (stepMs > 0 ? stepMs : ms)) % 86400000;
        };
    }
};

TEST(WaitSeconds, CountsOnPastMidnight) {
    FakeTime time{86395000, 1000, {}};  // five seconds before midnight
    WaitSeconds(10, time.clock(), time.slice());
    EXPECT_EQ(time.nowMs, 5000);  // not at midnight, not a day later
    EXPECT_EQ(time.slices.size(), 10u);
}

TEST(WaitSeconds, LetsEventsRunInShortSlices) {
    FakeTime time{100000, 0, {}};
    WaitSeconds(0.12, time.clock(), time.slice());
    EXPECT_EQ(time.slices, (std::vector<int>{50, 50, 20}));
    EXPECT_EQ(time.nowMs, 100120);
}

TEST(WaitSeconds, NothingToWaitForReturnsAtOnce) {
    for (double seconds : {0.0, -1.0, std::nan("")}) {
        FakeTime time{100000, 1000, {}};
        WaitSeconds(seconds, time.clock(), time.slice());
        EXPECT_TRUE(time.slices.empty()) << seconds;
    }
}

TEST(WaitSeconds, TheRealClockWaitsAtLeastTheRequest) {
    QElapsedTimer timer;
    timer.start();
    WaitSeconds(0.05);
    EXPECT_GE(timer.elapsed(), 45);
}

TEST(SecondsSinceMidnight, StaysWithinADay) {
    const double now = SecondsSinceMidnight();
    EXPECT_GE(now, 0.0);
    EXPECT_LT(now, 86400.0);
}

}  // namespace
}  // namespace qn
