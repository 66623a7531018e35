#pragma once
// Waiting while the window stays live. Waits run a nested event loop with a timer, so pending
// events are handled and no core spins; without an application object they simply sleep.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace qn {

// Lets the pending events run once.
void LetEventsRun();

// Lets events run for up to `ms` milliseconds.
void RunEventsFor(int ms);

// Lets events run for up to `ms` milliseconds, returning early when `sender` emits `signal`.
template <typename Sender, typename Signal>
void RunEventsFor(int ms, const Sender* sender, Signal signal) {
    if (!QCoreApplication::instance()) return RunEventsFor(ms);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

}  // namespace qn
