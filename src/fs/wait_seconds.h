#pragma once
// Pausing while the window stays live.

#include <functional>

namespace qn {

// Seconds since local midnight, with fractions.
using SecondsClock = std::function<double()>;
// Lets events run for up to the given number of milliseconds.
using EventSlice = std::function<void(int ms)>;

double SecondsSinceMidnight();

// Waits `seconds` (fractions allowed) on `clock`, letting events run in slices of at most
// 50 ms. A clock that passes midnight during the wait counts on from 86400. Zero, negative
// or NaN returns at once without letting events run.
void WaitSeconds(double seconds, const SecondsClock& clock = SecondsSinceMidnight,
                 const EventSlice& letEventsRunFor = {});

}  // namespace qn
