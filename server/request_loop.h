#pragma once
// The server's event loop: requests from the owner's channel and from running-object-table
// connections, answered in arrival order on one thread. Ends when the owner's channel closes
// or a termination signal arrives. Publishes the live instance in the running-object table.

#include <QString>
#include <memory>
#include <vector>

#include "platform/automation_framing.h"

namespace qn::server {

class LoEngine;
class ObjectModel;

class RequestLoop {
  public:
    RequestLoop(int channelFd, LoEngine& engine, ObjectModel& model);
    ~RequestLoop();
    RequestLoop(const RequestLoop&) = delete;
    RequestLoop& operator=(const RequestLoop&) = delete;

    // Runs until the channel reaches end of file, breaks, or stop() is called (from a signal
    // handler too). Returns the process exit code.
    int run();
    static void stop();

  private:
    struct Peer {
        int fd = -1;
        bool owner = false;
        wire::MessageReader reader;
    };

    void publish(bool live);
    // False when the peer must be dropped.
    bool serve(Peer& peer);

    LoEngine& engine_;
    ObjectModel& model_;
    std::vector<std::unique_ptr<Peer>> peers_;
    int rotListener_ = -1;
    QString rotPath_;
};

}  // namespace qn::server
