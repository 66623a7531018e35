/*
 * Waits by letting the event loop run in short slices until the clock shows that the time has
 * gone.
 */
#include "fs/wait_seconds.h"

#include <QTime>
#include <algorithm>
#include <cmath>

#include "platform/event_pump.h"

namespace qn {

namespace {
constexpr double kSecondsPerDay = 86400.0;
constexpr double kLongestSliceMs = 50.0;
}  // namespace

double SecondsSinceMidnight() {
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

void WaitSeconds(double seconds, const SecondsClock& clock, const EventSlice& letEventsRunFor) {
    const double start = clock();
    for (;;) {
        const double now = clock();
        double elapsed = now - start;
        // Past midnight: a start of 86399.9 and a now of 0.1 give -86399.8, plus 86400 is 0.2 s.
        if (now < start) elapsed += kSecondsPerDay;
        if (!(elapsed < seconds)) return;
        const double leftMs = std::round((seconds - elapsed) * 1000.0);
        // 0.3 s left gives 300, clamped to 50; 0.0004 s rounds to 0 and is raised to 1.
        const int slice = int(std::clamp(leftMs, 1.0, kLongestSliceMs));
        if (letEventsRunFor) {
            letEventsRunFor(slice);
        } else {
            RunEventsFor(slice);
        }
    }
}

}  // namespace qn
