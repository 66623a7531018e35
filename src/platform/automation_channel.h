#pragma once
// One connection to an automation server, and the proxies of the objects it hands out. When the
// last copy of a server object goes (Variants holding it count), the server is told to release it.
//
// Calls wait for the reply without freezing the window: a nested event loop woken by the
// channel's socket, bounded by CallTimeoutMs(). Without an application object they wait in
// poll() with the same bound. Channels and their objects are used from the thread that made them.

#include <sys/types.h>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/automation_codec.h"
#include "platform/automation_framing.h"
#include "platform/automation_value.h"
#include "platform/dispatch.h"
#include "platform/runtime_error.h"

class QEventLoop;
class QSocketNotifier;

namespace qn {

// The bound of every call, in milliseconds (default 120000, or $QN_CALL_TIMEOUT_MS). Applies to
// calls made after it.
int CallTimeoutMs();
void SetCallTimeoutMs(int ms);

namespace rpc {
constexpr int kCallFailed = -2147023170;         // "The remote procedure call failed."
constexpr int kServerUnavailable = -2147023174;  // "The RPC server is unavailable."
constexpr int kCannotCreate = 429;               // "ActiveX component can't create object"
// A server reports a failure that leaves it unfit for more work (what it drives crashed, hung or
// stopped answering) with a number in [kServerFaultFirst, kServerFaultLast]; its process is not
// reused. Any other error it reports failed that call only, and the process serves on.
constexpr int kServerFaultFirst = err::kObjectErrorBase + 0x100;
constexpr int kServerFaultLast = err::kObjectErrorBase + 0x1ff;
constexpr bool IsServerFault(int number) {
    return number >= kServerFaultFirst && number <= kServerFaultLast;
}
// The kinds say what it means to a document: a call past its bound timed out; a server that
// went away stopped unexpectedly.
RuntimeError callFailed(FailureKind kind = FailureKind::TimedOut);
RuntimeError serverUnavailable();
RuntimeError cannotCreate();
}  // namespace rpc

// One connection to an automation server: requests go out, responses come back by id.
class AutomationChannel : public std::enable_shared_from_this<AutomationChannel> {
  public:
    // Takes ownership of `fd`. `processGroup` > 0 is a server process started by us: its group
    // is asked to end (SIGTERM) when a call times out or it breaks the protocol, and whoever
    // started it kills it when it does not end. Otherwise (an attached server) only the
    // connection closes.
    explicit AutomationChannel(int fd, pid_t processGroup = -1);
    ~AutomationChannel();
    AutomationChannel(const AutomationChannel&) = delete;
    AutomationChannel& operator=(const AutomationChannel&) = delete;

    // Sends a request and waits for its response; returns the result with objects bound to this
    // channel. Throws the server's error, or the RPC errors when the server fails or hangs.
    Variant request(const QString& op, qint64 obj, const QString& name,
                    const QList<Variant>& args = {}, const QList<NamedArg>& named = {});
    // The same request without waiting: `arrived` is told (from the event loop, never from
    // inside this call) once its answer is there or the channel broke; finishRequest() then
    // gives the result as request() would. Throws as request() does when it cannot be sent.
    qint64 requestLater(const QString& op, qint64 obj, const QString& name,
                        const QList<Variant>& args, std::function<void()> arrived);
    // The result of a requestLater(); `timedOut` gives up on it as request() does past its bound.
    Variant finishRequest(qint64 id, bool timedOut = false);
    bool hasResponse(qint64 id) const { return arrived_.contains(id); }

    // The proxy of object `id`; one shared target per id, released once when the last goes.
    Dispatch object(qint64 id);

    bool isOpen() const { return fd_ >= 0; }
    // Closes the connection; calls in flight and later fail with "The RPC server is unavailable."
    void close();
    pid_t processGroup() const { return processGroup_; }
    // The server was sent SIGTERM: it overran a call or broke the protocol.
    bool askedServerToEnd() const { return askedToEnd_; }

    // The bound of each call; 0 follows CallTimeoutMs().
    int timeoutMs = 0;
    // Told when the channel breaks (closed by the peer, a timeout, a protocol fault).
    std::function<void()> onBroken;
    // Told after each successful call (op "call"), with the object and the member name.
    std::function<void(qint64 obj, const QString& name)> onCalled;
    // Told when the server answers a request with an error, with its number.
    std::function<void(int number)> onFailed;
    // Told when the last proxy of an object has gone (after "release" was sent).
    std::function<void(qint64 obj)> onReleased;

  private:
    friend class RemoteObject;
    void release(qint64 id);
    void forget(qint64 id);
    // The next request, its objects as the server knows them; throws when the channel is closed.
    wire::Request newRequest(const QString& op, qint64 obj, const QString& name,
                             const QList<Variant>& args, const QList<NamedArg>& named);
    bool send(const wire::Request& request, int timeoutMs);
    // Waits until the response to `id` has arrived, the channel breaks, or the deadline passes.
    std::optional<wire::Response> awaitResponse(qint64 id, int timeoutMs);
    void ensureNotifier();
    void readAvailable();
    void breakDown();
    void failProtocol();
    void askServerToEnd();
    void wakeWaiters();
    Variant finish(const wire::Request& request, const std::optional<wire::Response>& response);
    Variant bind(const Variant& value);
    Variant unbind(const Variant& value) const;

    int fd_ = -1;
    pid_t processGroup_ = -1;
    bool faulted_ = false;  // the connection broke on a malformed message
    bool askedToEnd_ = false;
    qint64 nextId_ = 1;
    wire::MessageReader reader_;
    QHash<qint64, wire::Response> arrived_;
    QSet<qint64> discard_;                        // requests whose answers nobody waits for
    QHash<qint64, std::function<void()>> later_;  // requestLater()s not yet answered
    QHash<qint64, wire::Request> laterRequests_;  // requestLater()s not yet finished
    QHash<qint64, std::weak_ptr<DispatchTarget>> objects_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool inNotifier_ = false;
    QList<QEventLoop*> waiters_;
};

}  // namespace qn
