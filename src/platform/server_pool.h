#pragma once
// Automation server processes kept for reuse, so the word processor is not restarted for every
// document. A process hosts one live instance at a time; once that instance has ended (by Quit,
// or by its owner dropping it: the server then ends it), the process serves the next
// CreateObject. A process is retired (its channel closed, then SIGTERM and SIGKILL to its group
// after a bound) when a call breaks the channel (the server crashed, hung or broke the protocol),
// after a failure the server reports as a fault of its own (rpc::IsServerFault), after
// maxInstancesPerProcess instances, and when idle for idleTimeoutMs. A clean failure (a document
// that cannot be opened or printed) leaves the process in service.
// Every process is terminated when the pool goes: at program exit at the latest.
//
// Used from one thread (the one that runs the window).

#include <sys/types.h>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "platform/dispatch.h"

class QTimer;

namespace qn {

class ServerPool {
  public:
    // The program's pool; terminated at program exit.
    static ServerPool& instance();

    ServerPool();
    ~ServerPool();
    ServerPool(const ServerPool&) = delete;
    ServerPool& operator=(const ServerPool&) = delete;

    // A new instance from an idle process of `serverPath`, or from a newly started one.
    // Throws 429 when the server cannot be started or gives no object; an error the server
    // reports for "create" is passed on.
    Dispatch createInstance(const QString& serverPath);

    // Closes every channel and ends every process within the bounds below.
    void terminateAll();

    // Processes started and not yet ended (including those being retired).
    QList<pid_t> processIds() const;
    // Processes that may serve a CreateObject (live instance or idle).
    int activeCount() const;

    int maxInstancesPerProcess = 50;
    int idleTimeoutMs = 60000;
    int exitGraceMs = 2000;  // after the channel closes, before SIGTERM
    // After SIGTERM, before SIGKILL: the server stops LibreOffice and removes its private folder.
    int termGraceMs = 3000;

  private:
    struct Server;
    struct Retiring;

    Server* spawn(const QString& serverPath);
    // Its live instance ended: it serves the next CreateObject, unless it is due to go.
    void instanceEnded(Server* server);
    void retire(Server* server);
    void escalate();
    void sweep();
    void startIdleTimer(Server* server);
    Server* find(pid_t pid) const;

    std::vector<std::unique_ptr<Server>> servers_;
    std::vector<Retiring> retiring_;
    std::unique_ptr<QTimer> escalateTimer_;
    QTimer* firingTimer_ = nullptr;  // the idle timer whose timeout is being handled
};

}  // namespace qn
