/*
 * Polls one wake pipe, the running-object-table listener and every peer socket on one thread. Each
 * decoded request goes to the object model, and its response is written before the next message is
 * read. The owner's channel is always first in peers_ and is never closed here. Attached peers are
 * closed when they fail or when the instance stops being live. stop() only writes one byte to the
 * pipe, so it may run from a signal handler, and run() returns 0 once it sees that byte.
 */
#include "request_loop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>
#include <atomic>
#include <cerrno>

#include "lo_engine.h"
#include "object_model.h"
#include "platform/automation_codec.h"
#include "platform/running_objects.h"
#include "platform/runtime_folder.h"

namespace qn::server {

namespace {

constexpr char kProgId[] = "Word.Application";
// How often the loop looks whether LibreOffice has been idle long enough to stop.
constexpr int kIdleCheckMs = 5000;

int wakePipe[2] = {-1, -1};

}  // namespace

RequestLoop::RequestLoop(int channelFd, LoEngine& engine, ObjectModel& model)
    : engine_(engine), model_(model) {
    auto owner = std::make_unique<Peer>();
    owner->fd = channelFd;
    owner->owner = true;
    peers_.push_back(std::move(owner));
    // The pipe is shared by every loop and made only once. If pipe2 fails, the read end stays -1,
    // which poll skips, and stop() does nothing.
    if (wakePipe[0] < 0 && pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) wakePipe[0] = -1;
    // From here on, changes of the model's instance open or close the table entry; the destructor
    // clears this before publishing false.
    model_.onInstanceChanged = [this](bool live) { publish(live); };
}

RequestLoop::~RequestLoop() {
    model_.onInstanceChanged = nullptr;
    publish(false);
    for (auto& peer : peers_)
        if (!peer->owner) ::close(peer->fd);
}

void RequestLoop::stop() {
    if (wakePipe[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] auto n = ::write(wakePipe[1], &byte, 1);
    }
}

void RequestLoop::publish(bool live) {
    if (live && rotListener_ < 0) {
        // Without an entry, GetObject cannot find us; the instance itself still works.
        rotPath_ = RotEntryPath(QString::fromLatin1(kProgId), getpid());
        rotListener_ = ListenOnRotEntry(rotPath_);
        if (rotListener_ >= 0) fcntl(rotListener_, F_SETFL, O_NONBLOCK);
    } else if (!live && rotListener_ >= 0) {
        ::close(rotListener_);
        rotListener_ = -1;
        QFile::remove(rotPath_);
        RemoveEmptyRuntimeFolders(QStringLiteral("rot"));
        // Attached clients of an ended instance are done with it too.
        std::erase_if(peers_, [](const std::unique_ptr<Peer>& peer) {
            if (peer->owner) return false;
            ::close(peer->fd);
            return true;
        });
    }
}

bool RequestLoop::serve(Peer& peer) {
    const auto status = peer.reader.readFrom(peer.fd);
    if (status == wire::MessageReader::Status::WouldBlock) return true;
    // Any status other than Data or WouldBlock, such as end of file or a read error, drops the
    // peer.
    if (status != wire::MessageReader::Status::Data) return false;
    while (auto message = peer.reader.takeMessage()) {
        QString error;
        const auto request = wire::DecodeRequest(*message, &error);
        if (!request) return false;  // a peer that breaks the protocol is dropped
        const auto response = model_.handle(*request, peer.owner);
        if (!wire::WriteMessage(peer.fd, wire::EncodeResponse(response))) return false;
    }
    return !peer.reader.failed();
}

int RequestLoop::run() {
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({wakePipe[0], POLLIN, 0});
        // While nothing is published this is -1, which poll ignores, so peers always start at
        // index 2.
        fds.push_back({rotListener_, POLLIN, 0});
        for (const auto& peer : peers_) fds.push_back({peer->fd, POLLIN, 0});
        const int ready = poll(fds.data(), fds.size(), kIdleCheckMs);
        if (ready < 0 && errno != EINTR) return 1;
        // Checked on every wakeup, including each timeout of kIdleCheckMs.
        engine_.stopIfIdle();
        if (ready <= 0) continue;
        if (fds[0].revents) return 0;
        if (fds[1].revents & POLLIN) {
            const int fd = accept4(rotListener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                auto peer = std::make_unique<Peer>();
                peer->fd = fd;
                peers_.push_back(std::move(peer));
            }
        }
        // Peers may be added or removed while serving: walk the ones polled, by fd.
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            const auto it = std::find_if(peers_.begin(), peers_.end(),
                                         [&](const auto& p) { return p->fd == fds[i].fd; });
            // The peer may already be gone, because publish(false) during an earlier serve in this
            // pass drops attached peers.
            if (it == peers_.end()) continue;
            if (serve(**it)) continue;
            if ((*it)->owner) return 0;  // our client went away
            ::close((*it)->fd);
            peers_.erase(it);
        }
    }
}

}  // namespace qn::server
