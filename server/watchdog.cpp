#include "watchdog.h"

namespace qn::server {

Watchdog::Watchdog() : thread_([this] { run(); }) {}

Watchdog::~Watchdog() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void Watchdog::arm(std::chrono::milliseconds timeout, std::function<void()> onExpiry) {
    {
        std::lock_guard lock(mutex_);
        armed_ = true;
        expired_ = false;
        deadline_ = std::chrono::steady_clock::now() + timeout;
        onExpiry_ = std::move(onExpiry);
    }
    wake_.notify_all();
}

bool Watchdog::disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
    onExpiry_ = nullptr;
    return expired_;
}

void Watchdog::run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (!armed_) {
            wake_.wait(lock);
            continue;
        }
        if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && armed_ &&
            std::chrono::steady_clock::now() >= deadline_) {
            armed_ = false;
            expired_ = true;
            auto action = std::move(onExpiry_);
            onExpiry_ = nullptr;
            if (action) action();
        }
    }
}

}  // namespace qn::server
