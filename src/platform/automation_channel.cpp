// The connection to an automation server: requests out, responses in by id, and the proxies of
// the server's objects.
#include "platform/automation_channel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <algorithm>
#include <csignal>

namespace qn {

namespace {

// $QN_CALL_TIMEOUT_MS shortens it, for tests of servers that overrun it.
int initialCallTimeoutMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("QN_CALL_TIMEOUT_MS", &ok);
    return ok && ms > 0 ? ms : 120000;
}

// Made on first use: code that runs before this file's statics are set (a test's server started
// from a static initialiser) must see the real bound, not zero.
int& callTimeout() {
    static int ms = initialCallTimeoutMs();
    return ms;
}

}  // namespace

int CallTimeoutMs() {
    return callTimeout();
}
void SetCallTimeoutMs(int ms) {
    callTimeout() = ms > 0 ? ms : 1;
}

namespace rpc {
RuntimeError callFailed(FailureKind kind) {
    return RuntimeError(kCallFailed, QStringLiteral("The remote procedure call failed."), kind);
}
RuntimeError serverUnavailable() {
    return RuntimeError(kServerUnavailable, QStringLiteral("The RPC server is unavailable."),
                        FailureKind::WordProcessorCrashed);
}
RuntimeError cannotCreate() {
    return RuntimeError(kCannotCreate, QStringLiteral("ActiveX component can't create object"));
}
}  // namespace rpc

// --- A server object ---

class RemoteObject : public DispatchTarget {
  public:
    RemoteObject(std::shared_ptr<AutomationChannel> channel, qint64 id)
        : channel_(std::move(channel)), id_(id) {}
    ~RemoteObject() override {
        try {
            channel_->release(id_);
        } catch (...) {
            // Releasing is best effort; a destructor never throws.
        }
    }

    Variant invoke(DispatchOp op, const QString& name, const QList<Variant>& args,
                   const QList<NamedArg>& named) override {
        return channel_->request(QLatin1String(DispatchOpName(op)), id_, name, args, named);
    }
    AutomationChannel* channel() const override { return channel_.get(); }
    qint64 remoteId() const override { return id_; }

  private:
    std::shared_ptr<AutomationChannel> channel_;
    qint64 id_;
};

// --- Channel ---

AutomationChannel::AutomationChannel(int fd, pid_t processGroup)
    : fd_(fd), processGroup_(processGroup) {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
}

AutomationChannel::~AutomationChannel() {
    close();
}

void AutomationChannel::close() {
    if (notifier_) {
        notifier_->setEnabled(false);
        if (inNotifier_)
            notifier_.release()->deleteLater();  // its signal is being handled right now
        else
            notifier_.reset();
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    wakeWaiters();
}

void AutomationChannel::wakeWaiters() {
    for (QEventLoop* loop : std::as_const(waiters_)) loop->quit();
    // Told from the event loop: the caller of a later request may be deep in another call.
    for (auto it = later_.begin(); it != later_.end();) {
        if (fd_ >= 0 && !arrived_.contains(it.key())) {
            ++it;
            continue;
        }
        QTimer::singleShot(0, [arrived = std::move(it.value())] { arrived(); });
        it = later_.erase(it);
    }
}

void AutomationChannel::breakDown() {
    const bool wasOpen = isOpen();
    close();
    // A copy: the hook may clear itself (the pool forgets a retired channel's hooks).
    if (auto hook = onBroken; wasOpen && hook) hook();
}

void AutomationChannel::ensureNotifier() {
    if (notifier_ || fd_ < 0) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return;
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    // Stays enabled between calls, so a server that goes away is noticed while idle too.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        auto self = shared_from_this();
        inNotifier_ = true;
        readAvailable();
        inNotifier_ = false;
    });
}

void AutomationChannel::readAvailable() {
    if (fd_ < 0) return;
    auto self = shared_from_this();
    for (;;) {
        const auto status = reader_.readFrom(fd_);
        if (status == wire::MessageReader::Status::Data) continue;
        if (status == wire::MessageReader::Status::WouldBlock) break;
        // Keep what arrived before the end: a server may answer, then exit.
        while (auto message = reader_.takeMessage()) {
            if (auto response = wire::DecodeResponse(*message))
                arrived_.insert(response->id, *response);
        }
        breakDown();
        return;
    }
    bool any = false;
    while (auto message = reader_.takeMessage()) {
        auto response = wire::DecodeResponse(*message);
        if (!response) {
            failProtocol();
            return;
        }
        if (discard_.remove(response->id)) continue;
        arrived_.insert(response->id, *response);
        any = true;
    }
    if (reader_.failed()) {
        failProtocol();
        return;
    }
    if (any) wakeWaiters();
}

void AutomationChannel::failProtocol() {
    // A server that talks nonsense cannot be trusted with the next call either.
    faulted_ = true;
    askServerToEnd();
    breakDown();
}

void AutomationChannel::askServerToEnd() {
    // Not SIGKILL: a killed server leaves its private folder (a copy of the document in it), its
    // running-object entry and LibreOffice's pipe behind. On SIGTERM it stops LibreOffice at once
    // and removes them; its pool kills it should it not end within its bound.
    if (processGroup_ <= 0) return;
    ::killpg(processGroup_, SIGTERM);
    askedToEnd_ = true;
}

bool AutomationChannel::send(const wire::Request& request, int ms) {
    return fd_ >= 0 && wire::WriteMessage(fd_, wire::EncodeRequest(request), ms);
}

std::optional<wire::Response> AutomationChannel::awaitResponse(qint64 id, int ms) {
    const QDeadlineTimer deadline(ms);
    auto self = shared_from_this();
    for (;;) {
        if (auto it = arrived_.find(id); it != arrived_.end()) {
            wire::Response response = *it;
            arrived_.erase(it);
            return response;
        }
        if (fd_ < 0 || deadline.hasExpired()) return std::nullopt;
        ensureNotifier();
        const int left = static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
        if (notifier_) {
            QEventLoop loop;
            QTimer timer;
            timer.setSingleShot(true);
            QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
            timer.start(left);
            waiters_.append(&loop);
            loop.exec();
            waiters_.removeOne(&loop);
        } else {
            pollfd p{fd_, POLLIN, 0};
            const int rc = ::poll(&p, 1, left);
            if (rc > 0) readAvailable();
        }
    }
}

Variant AutomationChannel::unbind(const Variant& value) const {
    if (!value.isObject() || !value.target()) return value;
    if (value.target()->channel() != this) throw err::invalidCall();  // another server's object
    return Variant::objectId(value.target()->remoteId());
}

Variant AutomationChannel::bind(const Variant& value) {
    if (!value.isObject() || value.target()) return value;
    return Variant(object(value.objectId()));
}

wire::Request AutomationChannel::newRequest(const QString& op, qint64 obj, const QString& name,
                                            const QList<Variant>& args,
                                            const QList<NamedArg>& named) {
    if (fd_ < 0) throw rpc::serverUnavailable();
    faulted_ = false;
    wire::Request request;
    request.id = nextId_++;
    request.op = op;
    request.obj = obj;
    request.name = name;
    for (const Variant& a : args) request.args.append(unbind(a));
    for (const NamedArg& n : named) request.named.append({n.name, unbind(n.value)});
    return request;
}

Variant AutomationChannel::request(const QString& op, qint64 obj, const QString& name,
                                   const QList<Variant>& args, const QList<NamedArg>& named) {
    auto self = shared_from_this();
    const wire::Request request = newRequest(op, obj, name, args, named);

    const int bound = timeoutMs > 0 ? timeoutMs : callTimeout();
    const QDeadlineTimer deadline(bound);
    if (!send(request, bound)) {
        // A peer that is gone refuses the write at once; one that stopped reading hits the bound.
        const bool hung = fd_ >= 0 && deadline.hasExpired();
        if (hung) askServerToEnd();
        breakDown();
        throw hung ? rpc::callFailed(FailureKind::TimedOut) : rpc::serverUnavailable();
    }
    const auto response =
        awaitResponse(request.id, static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
    return finish(request, response);
}

qint64 AutomationChannel::requestLater(const QString& op, qint64 obj, const QString& name,
                                       const QList<Variant>& args, std::function<void()> arrived) {
    auto self = shared_from_this();
    const wire::Request request = newRequest(op, obj, name, args, {});
    const int bound = timeoutMs > 0 ? timeoutMs : callTimeout();
    if (!send(request, bound)) {
        breakDown();
        throw rpc::serverUnavailable();
    }
    ensureNotifier();
    later_.insert(request.id, std::move(arrived));
    laterRequests_.insert(request.id, request);
    return request.id;
}

Variant AutomationChannel::finishRequest(qint64 id, bool timedOut) {
    auto self = shared_from_this();
    const wire::Request request = laterRequests_.take(id);
    later_.remove(id);
    std::optional<wire::Response> response;
    if (auto it = arrived_.find(id); it != arrived_.end()) {
        response = *it;
        arrived_.erase(it);
    } else if (!timedOut && fd_ >= 0) {
        throw rpc::callFailed();  // asked before its answer came
    }
    return finish(request, response);
}

Variant AutomationChannel::finish(const wire::Request& request,
                                  const std::optional<wire::Response>& response) {
    const QString& op = request.op;
    const qint64 obj = request.obj;
    const QString& name = request.name;
    if (!response) {
        if (fd_ < 0 && !faulted_) throw rpc::serverUnavailable();
        // A server that talked nonsense was ended: to the document, it stopped unexpectedly.
        if (faulted_) throw rpc::callFailed(FailureKind::WordProcessorCrashed);
        askServerToEnd();
        breakDown();
        throw rpc::callFailed(FailureKind::TimedOut);
    }
    if (!response->ok) {
        if (auto hook = onFailed) hook(response->number);
        throw RuntimeError(response->number, response->description, response->kind,
                           response->details)
            .setPlace(response->place);
    }
    if (auto hook = onCalled; hook && op == QLatin1String("call")) hook(obj, name);
    return bind(response->result);
}

Dispatch AutomationChannel::object(qint64 id) {
    if (auto existing = objects_.value(id).lock()) return Dispatch(existing);
    auto target = std::make_shared<RemoteObject>(shared_from_this(), id);
    objects_.insert(id, target);
    return Dispatch(target);
}

void AutomationChannel::release(qint64 id) {
    objects_.remove(id);
    if (fd_ >= 0) {
        wire::Request request;
        request.id = nextId_++;
        request.op = QStringLiteral("release");
        request.obj = id;
        // Best effort and without waiting: its answer is dropped when it comes.
        if (send(request, 1000)) discard_.insert(request.id);
    }
    if (auto hook = onReleased) hook(id);
}

}  // namespace qn
