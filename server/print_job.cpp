/*
 * Runs a job's work on a thread of its own, one job at a time, and hands back its failure once.
 * The worker stores any failure under the mutex before it clears running_, so takeFailure sees it
 * as soon as it finds running_ false.
 */
#include "print_job.h"

#include "server_errors.h"

namespace qn::server {

void PrintJob::startInBackground(std::function<void()> work) {
    wait();
    {
        std::lock_guard lock(mutex_);
        failure_.reset();
    }
    running_ = true;
    thread_ = std::thread([this, work = std::move(work)] {
        std::optional<RuntimeError> failure;
        try {
            work();
        } catch (const RuntimeError& e) {
            failure = e;
        } catch (const std::exception& e) {
            // Any other standard exception becomes a print failure that carries its text.
            failure = RuntimeError(errc::kPrintFailed, QString::fromLocal8Bit(e.what()));
        }
        {
            std::lock_guard lock(mutex_);
            failure_ = failure;
        }
        running_ = false;
    });
}

std::optional<RuntimeError> PrintJob::takeFailure() {
    if (running_) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto failure = failure_;
    failure_.reset();
    return failure;
}

void PrintJob::wait() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace qn::server
