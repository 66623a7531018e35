/*
 * Turns the test program into a small automation server. It answers requests from its owner on
 * descriptor 3 and, while it has a live instance, from peers that connect through its
 * running-object-table entry. The owner's "create" publishes the entry and opens the listener.
 * Quit, or the end of the owner's channel, withdraws both. Two helpers let tests register the
 * program as the word processor's local server, or start it the way an outside program would.
 */
#include "listed_word_server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/automation_channel.h"
#include "platform/automation_codec.h"
#include "platform/automation_framing.h"
#include "platform/registry.h"
#include "platform/running_objects.h"

namespace qn::test {

namespace {

using wire::Request;
using wire::Response;

// These are the object ids handed out in responses: the application and its Documents collection.
constexpr qint64 kApp = 1;
constexpr qint64 kDocuments = 2;

QString selfPath() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

void noteAsked(const Request& r) {
    const QString log = qEnvironmentVariable("QN_ASKED_LOG");
    if (log.isEmpty()) return;
    QFile file(log);
    if (file.open(QIODevice::Append))
        file.write((r.op + (r.op == "attach" ? QString() : " " + r.name) + "\n").toUtf8());
}

class Server {
  public:
    [[noreturn]] void run() {
        for (;;) {
            std::vector<pollfd> fds{{3, POLLIN, 0}};
            // Serving the owner may start the listener: only what was polled is looked at.
            const bool listening = listener_ >= 0;
            if (listening) fds.push_back({listener_, POLLIN, 0});
            for (int peer : peers_) fds.push_back({peer, POLLIN, 0});
            // A failed poll, such as one interrupted by a signal, is simply retried.
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;
            // When the owner's channel ends or a request from it cannot be handled, the loop ends
            // and the server withdraws its entry and exits.
            if (fds[0].revents && !serve(3, true)) break;
            std::size_t next = 1;
            // When the listener was polled, it always sits at index 1, so the peers start after
            // it.
            if (listening && fds[next++].revents) {
                const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (peer >= 0) peers_.push_back(peer);
            }
            for (; next < fds.size(); ++next) {
                // A peer whose request fails is closed and dropped; the others keep being served.
                if (!fds[next].revents || serve(fds[next].fd, false)) continue;
                ::close(fds[next].fd);
                std::erase(peers_, fds[next].fd);
            }
        }
        publish(false);
        ::_exit(0);
    }

  private:
    bool serve(int fd, bool owner) {
        const auto message = wire::ReadMessage(fd);
        if (!message) return false;
        const auto request = wire::DecodeRequest(*message);
        if (!request) return false;
        if (!owner) noteAsked(*request);
        // Also returns false when the response cannot be written, which closes that peer or ends
        // the server.
        return wire::WriteMessage(fd, wire::EncodeResponse(answer(*request, owner)));
    }

    Response answer(const Request& r, bool owner) {
        if (r.op == "release") return Response::success(r.id);
        // Only the owner can create, and only when no instance is live; any other create falls
        // through to the errors below.
        if (r.op == "create" && owner && !live_) {
            publish(true);
            return Response::success(r.id, Variant::objectId(kApp));
        }
        // While nothing is live, everything but release and the owner's create fails with 429,
        // including requests from peers still connected after Quit.
        if (!live_) return Response::failure(r.id, 429, "ActiveX component can't create object");
        if (r.op == "attach") return Response::success(r.id, Variant::objectId(kApp));
        if (r.op == "get" && r.obj == kApp && r.name.isEmpty())
            return Response::success(r.id, "Microsoft Word");
        if (r.op == "get" && r.obj == kApp && r.name == "Documents")
            return Response::success(r.id, Variant::objectId(kDocuments));
        // Quit withdraws the entry but leaves the owner's channel open, so the owner can create
        // again.
        if (r.op == "call" && r.obj == kApp && r.name.compare("Quit", Qt::CaseInsensitive) == 0) {
            publish(false);
            return Response::success(r.id);
        }
        // Other puts and calls succeed with no value; unknown gets fail with 438.
        if (r.op == "put" || r.op == "call") return Response::success(r.id);
        return Response::failure(r.id, 438, "Object doesn't support this property or method");
    }

    void publish(bool live) {
        live_ = live;
        // The entry is named by the class and this process's id, so each server process has an
        // entry of its own.
        const QString entry = RotEntryPath(QStringLiteral("Word.Application"), ::getpid());
        if (live && listener_ < 0) listener_ = ListenOnRotEntry(entry);
        if (!live && listener_ >= 0) {
            ::close(listener_);
            listener_ = -1;
            // Peers that are already connected stay open; only the listener and the entry go.
            QFile::remove(entry);
        }
    }

    bool live_ = false;
    int listener_ = -1;
    std::vector<int> peers_;
};

}  // namespace

bool RunListedWordServerIfAsked() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The pattern's 15 bytes include a trailing NUL, so the match must end where an argument ends,
    // and "--channel-fd=30" does not count.
    if (all.find(std::string("--channel-fd=3\0", 15)) == std::string::npos) return false;
    Server().run();
}

void RegisterListedWordServer() {
    // The default value of LocalServer names this executable, so a server started for
    // Word.Application runs this test program.
    Registry().setValue("Software\\Classes\\Word.Application\\LocalServer", QString(), REG_SZ,
                        selfPath().toUtf8());
}

std::shared_ptr<AutomationChannel> StartServerAsAnotherProgram() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
    const QByteArray exe = QFile::encodeName(selfPath());
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child's end must sit at descriptor 3 without close-on-exec. dup2 clears the flag on
        // its copy, but dup2 onto the same number does nothing, so in that case the flag is
        // cleared directly.
        if (pair[1] == 3)
            ::fcntl(3, F_SETFD, 0);
        else
            ::dup2(pair[1], 3);
        ::execl(exe.constData(), exe.constData(), "--channel-fd=3", nullptr);
        ::_exit(127);
    }
    ::close(pair[1]);
    // The parent has closed its copy of the child's end, so the server holds the only one, and
    // closing this channel gives the server end of file and ends its loop.
    auto channel = std::make_shared<AutomationChannel>(pair[0]);
    // The create request publishes the instance before the channel is handed back.
    channel->request(QStringLiteral("create"), 0, QString());
    return channel;
}

}  // namespace qn::test
