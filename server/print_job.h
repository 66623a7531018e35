#pragma once
// A print job of an application instance, run now or in the background. A background job runs
// on a thread of its own; its failure is kept to be reported once, by the next call after it.

#include <QString>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/runtime_error.h"

namespace qn::server {

class PrintJob {
  public:
    PrintJob() = default;
    ~PrintJob() { wait(); }
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    // Runs `work` on a worker thread (one job at a time: waits for an earlier one first).
    void startInBackground(std::function<void()> work);
    // 1 while a background job runs, else 0.
    int status() const { return running_ ? 1 : 0; }
    // The failure of the last background job, once; then nothing.
    std::optional<RuntimeError> takeFailure();
    // Waits for the running job to end.
    void wait();

  private:
    std::thread thread_;
    std::atomic<bool> running_ = false;
    std::mutex mutex_;
    std::optional<RuntimeError> failure_;
};

}  // namespace qn::server
