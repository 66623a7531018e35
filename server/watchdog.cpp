/*
 * Runs one thread that sleeps while unarmed and, once arm() sets a deadline, waits for it, waking
 * every kTick instead when a progress test is given. An overrun or a stall ends in expire(), which
 * runs the action once. All state is shared with that thread under mutex_.
 */
#include "watchdog.h"

#include <algorithm>

namespace qn::server {

namespace {
// Often enough to see a memory peak before it ends the process; a tick reads a few /proc files.
constexpr std::chrono::milliseconds kTick{100};
}  // namespace

Watchdog::Watchdog() : thread_([this] { run(); }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Watchdog::arm(WatchdogBound bound, std::function<void()> onExpiry) {
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        expired_ = false;
        stalled_ = false;
        const auto now = std::chrono::steady_clock::now();
        deadline_ = now + bound.timeout;
        lastProgress_ = now;
        bound_ = std::move(bound);
        onExpiry_ = std::move(onExpiry);
    }
    wake_.notify_all();
}

bool Watchdog::disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
    onExpiry_ = nullptr;
    bound_.progressed = nullptr;
    // expired_ is cleared only by arm(), so repeated disarm() calls give the same answer.
    return expired_;
}

bool Watchdog::stalled() {
    std::lock_guard lock(mutex_);
    return stalled_;
}

void Watchdog::expire(bool stalled) {
    armed_ = false;
    expired_ = true;
    stalled_ = stalled;
    auto action = std::move(onExpiry_);
    onExpiry_ = nullptr;
    bound_.progressed = nullptr;
    // The action, like progressed(), runs on the watchdog thread with mutex_ held, so neither may
    // call arm(), disarm() or stalled().
    if (action) action();
}

void Watchdog::run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!armed_) {
            wake_.wait(lock);
            continue;
        }
        const bool ticking = bool(bound_.progressed);
        const auto now = std::chrono::steady_clock::now();
        wake_.wait_until(lock, ticking ? std::min(deadline_, now + kTick) : deadline_);
        if (!armed_ || quit_) continue;
        const auto then = std::chrono::steady_clock::now();
        if (then >= deadline_) {
            expire(false);
            continue;
        }
        if (!bound_.progressed) continue;
        // Example: with a stall of 300 ms and no progress reported, the tick about 300 ms after
        // lastProgress_ calls expire(true).
        if (bound_.progressed())
            lastProgress_ = then;
        else if (bound_.stall.count() > 0 && then - lastProgress_ >= bound_.stall)
            expire(true);
    }
}

}  // namespace qn::server
