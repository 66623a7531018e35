#pragma once
// Lets pending events run now and then during a long loop: often enough that the window
// repaints and reacts, seldom enough that the loop's own work (a folder listing, a long list
// laid out again after every item) is not swamped by it. Each loop picks its interval.

#include <QElapsedTimer>

#include "platform/event_pump.h"

namespace qn {

class PacedEvents {
  public:
    explicit PacedEvents(qint64 intervalMs = 50) : intervalMs_(intervalMs) { since_.start(); }

    void operator()() {
        if (since_.elapsed() < intervalMs_) return;
        LetEventsRun();
        since_.start();
    }

  private:
    qint64 intervalMs_;
    QElapsedTimer since_;
};

}  // namespace qn
