#pragma once
// Bounds a blocking call: when the call is still running after its time, the expiry action
// runs on the watchdog's own thread (it kills LibreOffice, which makes the call return).

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace qn::server {

class Watchdog {
  public:
    Watchdog();
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // Arms for one call; a later arm() replaces it.
    void arm(std::chrono::milliseconds timeout, std::function<void()> onExpiry);
    // Answers whether the armed call expired.
    bool disarm();

  private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_;
    bool armed_ = false;
    bool expired_ = false;
    bool quit_ = false;
    std::chrono::steady_clock::time_point deadline_;
    std::function<void()> onExpiry_;
    std::thread thread_;
};

// Arms a watchdog for the lifetime of a scope.
class WatchdogScope {
  public:
    WatchdogScope(Watchdog& dog, std::chrono::milliseconds timeout, std::function<void()> onExpiry)
        : dog_(dog) {
        dog_.arm(timeout, std::move(onExpiry));
    }
    ~WatchdogScope() { dog_.disarm(); }
    bool expired() { return dog_.disarm(); }

  private:
    Watchdog& dog_;
};

}  // namespace qn::server
