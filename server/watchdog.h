#pragma once
// Bounds a blocking call: when the call is still running after its time, or made no progress
// for its stall time, the expiry action runs on the watchdog's own thread (it kills
// LibreOffice, which makes the call return). Progress is asked for every tick while armed.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qn::server {

struct WatchdogBound {
    std::chrono::milliseconds timeout;
    // 0: no stall bound.
    std::chrono::milliseconds stall{0};
    // Asked every tick, on the watchdog's thread: true when the call made progress since.
    std::function<bool()> progressed;
};

class Watchdog {
  public:
    Watchdog();
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Arms for one call; a later arm() replaces it.
    void arm(WatchdogBound bound, std::function<void()> onExpiry);
    // Answers whether the armed call expired (its time ran out, or it stalled).
    bool disarm();
    // Whether the last expiry was a stall, not the end of the time.
    bool stalled();

  private:
    void run();
    void expire(bool stalled);

    std::mutex mutex_;
    std::condition_variable wake_;
    bool armed_ = false;
    bool expired_ = false;
    bool stalled_ = false;
    bool quit_ = false;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::steady_clock::time_point lastProgress_;
    WatchdogBound bound_{};
    std::function<void()> onExpiry_;
    std::thread thread_;
};

// Arms a watchdog for the lifetime of a scope.
class WatchdogScope {
  public:
    WatchdogScope(Watchdog& dog, WatchdogBound bound, std::function<void()> onExpiry) : dog_(dog) {
        dog_.arm(std::move(bound), std::move(onExpiry));
    }
    WatchdogScope(Watchdog& dog, std::chrono::milliseconds timeout, std::function<void()> onExpiry)
        : WatchdogScope(dog, WatchdogBound{timeout, {}, {}}, std::move(onExpiry)) {}
    ~WatchdogScope() { dog_.disarm(); }
    bool expired() { return dog_.disarm(); }

  private:
    Watchdog& dog_;
};

}  // namespace qn::server
