#pragma once
// Runs our LibreOffice calls on soffice's own main thread, the way `soffice --convert-to`
// does, and keeps that thread from returning to its event loop while a document is open.
//
// Why: a document loaded from a UNO worker thread leaves soffice's main loop free to run the
// view's deferred jobs. Writer's comment side-bar is built that way, and a GUI-less LibreOffice
// has no UI files for it: soffice aborts on any document with comments. --convert-to never hits
// this because it loads, exports and closes on the main thread without going back to the loop.
//
// How: soffice's main thread is asked (awt.AsyncCallback) to call us back. Our callback holds it
// there and runs the queued tasks; UNO routes the nested calls made from the callback thread
// back onto soffice's main thread. The callback returns when the session ends.

#include <com/sun/star/uno/XComponentContext.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace qn::server {

class MainThreadSession : public std::enable_shared_from_this<MainThreadSession> {
  public:
    // Asks soffice for the callback. Throws css::uno::Exception when that fails.
    static std::shared_ptr<MainThreadSession> begin(
        const css::uno::Reference<css::uno::XComponentContext>& remote);

    enum class Outcome { Done, NotRun };

    // Runs `task` on soffice's main thread and waits for it, up to `wait`. NotRun when the
    // session never started or ended, or the wait ran out (the task may still run later, so it
    // must own everything it touches).
    Outcome run(std::function<void()> task, std::chrono::milliseconds wait);

    // Lets soffice's main thread go back to its loop.
    void end();

    // The callback's body (on a UNO bridge thread of ours).
    void serve();

  private:
    struct Task {
        std::function<void()> work;
        bool done = false;
    };

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Task>> queue_;
    bool ended_ = false;
};

}  // namespace qn::server
