/*
 * Runs work on soffice's main thread. begin() posts an AsyncCallback whose notify() enters
 * serve(), a loop on that thread that takes tasks from a queue that run() fills from other
 * threads. run() waits up to `wait` for its own task, and end() wakes both the loop and every
 * waiter. The callback keeps only a weak pointer, so once the session is gone notify() returns at
 * once.
 */
#include "main_thread_session.h"

#include <com/sun/star/awt/AsyncCallback.hpp>
#include <com/sun/star/awt/XCallback.hpp>
#include <com/sun/star/awt/XRequestCallback.hpp>
#include <cppuhelper/implbase1.hxx>

namespace qn::server {

using namespace css;

namespace {

class Callback : public cppu::WeakImplHelper1<awt::XCallback> {
  public:
    explicit Callback(std::weak_ptr<MainThreadSession> session) : session_(std::move(session)) {}
    void SAL_CALL notify(const uno::Any&) override {
        if (auto session = session_.lock()) session->serve();
    }

  private:
    std::weak_ptr<MainThreadSession> session_;
};

}  // namespace

std::shared_ptr<MainThreadSession> MainThreadSession::begin(
    const uno::Reference<uno::XComponentContext>& remote) {
    auto session = std::make_shared<MainThreadSession>();
    uno::Reference<awt::XRequestCallback> async = awt::AsyncCallback::create(remote);
    // The callback is posted once, so serve() holds the main thread until end() is called.
    async->addCallback(uno::Reference<awt::XCallback>(new Callback(session)), uno::Any());
    return session;
}

MainThreadSession::Outcome MainThreadSession::run(std::function<void()> work,
                                                  std::chrono::milliseconds wait) {
    auto task = std::make_shared<Task>();
    task->work = std::move(work);
    std::unique_lock lock(mutex_);
    if (ended_) return Outcome::NotRun;
    queue_.push_back(task);
    changed_.notify_all();
    const bool finished = changed_.wait_for(lock, wait, [&] { return task->done || ended_; });
    // A task that serve() has already taken but not finished within `wait` is no longer in the
    // queue, so erasing finds nothing and the work still runs to its end.
    if (finished && task->done) return Outcome::Done;
    // Never picked up: drop it so it cannot run after its caller gave up.
    std::erase(queue_, task);
    return Outcome::NotRun;
}

void MainThreadSession::end() {
    std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
}

void MainThreadSession::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return ended_ || !queue_.empty(); });
        // The loop returns only when ended with an empty queue, so a task still queued at end()
        // may yet run.
        if (queue_.empty()) return;  // ended
        auto task = queue_.front();
        queue_.pop_front();
        // The lock is released while the work runs, so run() and end() can proceed meanwhile.
        lock.unlock();
        try {
            task->work();
        } catch (...) {
            // Tasks report their own failures; nothing may escape into the UNO bridge.
        }
        lock.lock();
        task->done = true;
        changed_.notify_all();
    }
}

}  // namespace qn::server
