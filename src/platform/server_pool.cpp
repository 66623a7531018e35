/*
 * Starts automation server processes on a socket pair, hands out their instances and retires them
 * in stages. createInstance sweeps out expired or broken servers, reuses an idle one for the same
 * path or spawns one, and asks it for "create". Callbacks on each channel find their server by pid
 * and end its instance on Quit or release, mark it spent, or retire it when the channel breaks.
 * retire closes the channel and moves the process to retiring_, where escalate signals its group
 * on deadlines until it has ended and is reaped. Timers drive idle retirement and escalation on
 * the application's thread; elsewhere sweep and terminateAll do it.
 */
#include "platform/server_pool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/automation_channel.h"

namespace qn {

// One started process. Callbacks and timers hold only its pid and look it up with find, because
// retire destroys the struct.
struct ServerPool::Server {
    pid_t pid = -1;
    int pidfd = -1;
    QString path;
    std::shared_ptr<AutomationChannel> channel;
    // Instances created over the process's life, compared with maxInstancesPerProcess; it never
    // goes down.
    int instances = 0;
    // Object id of the live instance, matched against Quit calls and releases; -1 until "create"
    // succeeds.
    qint64 appId = -1;
    bool live = false;   // hosts an instance that has not quit
    bool spent = false;  // the server reported a fault of its own: not reused
    // Forever while live; idleTimeoutMs from the instance's end. sweep reads it where no timer can
    // run.
    QDeadlineTimer idleDeadline{QDeadlineTimer::Forever};
    std::unique_ptr<QTimer> idleTimer;
};

// A process whose channel is closed, kept until it has ended and been reaped; deadline is when the
// next signal goes.
struct ServerPool::Retiring {
    pid_t pid = -1;
    int pidfd = -1;
    int stage = 0;  // 0: channel closed, 1: SIGTERM sent, 2: SIGKILL sent
    QDeadlineTimer deadline;
};

namespace {

// QTimer needs the application's thread; without an application this is false, so no timers are
// made.
bool onOwnThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// -1 when the call is missing or fails; terminateAll then re-checks such a process every 20 ms
// instead of polling it.
int openPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Whether the process has ended, without reaping it (its group can still be signalled safely).
bool hasEnded(pid_t pid) {
    // WNOWAIT leaves the ended process unreaped, so its pid cannot be reused and killpg in
    // escalate still reaches its own group.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    // With WNOHANG, si_pid stays 0 while the process runs; ECHILD above means it was already
    // reaped and counts as ended.
    return info.si_pid != 0;
}

// fd `fd` duplicated to a number above the standard three and the channel's 3.
int above3(int fd) {
    // From 4 up, so that in the child the dup2 calls onto 0, 1, 2 and 3 cannot overwrite devNull
    // or childEnd before they are used.
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 4);
    ::close(fd);
    return moved;
}

struct Started {
    pid_t pid = -1;
    int channelFd = -1;
};

// Starts `path --channel-fd=3` with the child's end of a socket pair as fd 3, the null device as
// its standard streams, a process group of its own, and SIGKILL when this thread ends.
std::optional<Started> startServer(const QString& path) {
    const QByteArray exe = QFile::encodeName(path);
    const QByteArray channelArg = "--channel-fd=3";
    char* const argv[] = {const_cast<char*>(exe.constData()),
                          const_cast<char*>(channelArg.constData()), nullptr};

    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return std::nullopt;
    int errorPipe[2];
    if (::pipe2(errorPipe, O_CLOEXEC) != 0) {
        ::close(pair[0]);
        ::close(pair[1]);
        return std::nullopt;
    }
    const int childEnd = above3(pair[1]);
    const int errorWrite = above3(errorPipe[1]);
    const int devNull = above3(::open("/dev/null", O_RDWR | O_CLOEXEC));
    // Taken before fork: if the parent dies before PR_SET_PDEATHSIG is armed, the child sees
    // another parent and exits.
    const pid_t parent = ::getpid();

    // With every signal blocked across fork, no handler inherited from this process can run in the
    // child before exec.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &previous);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec.
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
        if (devNull >= 0) {
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
        }
        ::dup2(childEnd, 3);  // the copy does not inherit close-on-exec
        ::signal(SIGPIPE, SIG_DFL);
        ::signal(SIGCHLD, SIG_DFL);
        // The mask survives exec, so the server would otherwise start with every signal blocked.
        sigset_t none;
        sigemptyset(&none);
        ::pthread_sigmask(SIG_SETMASK, &none, nullptr);
        ::execv(exe.constData(), argv);
        const int error = errno;
        [[maybe_unused]] ssize_t ignored = ::write(errorWrite, &error, sizeof error);
        ::_exit(127);
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ::close(childEnd);
    ::close(errorWrite);
    if (devNull >= 0) ::close(devNull);
    if (pid < 0) {
        ::close(pair[0]);
        ::close(errorPipe[0]);
        return std::nullopt;
    }
    ::setpgid(pid, pid);  // also here, so the group exists before anyone signals it

    // The pipe closes at exec; an errno arrives only when exec failed.
    int execError = 0;
    ssize_t n;
    do {
        n = ::read(errorPipe[0], &execError, sizeof execError);
    } while (n < 0 && errno == EINTR);
    ::close(errorPipe[0]);
    // The child has exited 127; reaping it leaves no zombie. Its errno is read but not passed on.
    if (n > 0) {
        ::waitpid(pid, nullptr, 0);
        ::close(pair[0]);
        return std::nullopt;
    }
    // The child's end was closed above, so the server's exit shows as end of file on this channel.
    return Started{pid, pair[0]};
}

}  // namespace

// Built on first use and destroyed at exit, where the destructor terminates every process.
ServerPool& ServerPool::instance() {
    static ServerPool pool;
    return pool;
}

ServerPool::ServerPool() = default;

ServerPool::~ServerPool() {
    terminateAll();
}

// Linear search; nullptr once retire has removed the server, which every caller checks.
ServerPool::Server* ServerPool::find(pid_t pid) const {
    for (const auto& s : servers_)
        if (s->pid == pid) return s.get();
    return nullptr;
}

QList<pid_t> ServerPool::processIds() const {
    QList<pid_t> pids;
    for (const auto& s : servers_) pids.append(s->pid);
    for (const Retiring& r : retiring_) pids.append(r.pid);
    return pids;
}

int ServerPool::activeCount() const {
    return static_cast<int>(servers_.size());
}

ServerPool::Server* ServerPool::spawn(const QString& serverPath) {
    const auto started = startServer(serverPath);
    // A failed start becomes rpc::cannotCreate, the 429 the header names.
    if (!started) throw rpc::cannotCreate();
    auto server = std::make_unique<Server>();
    server->pid = started->pid;
    server->pidfd = openPidFd(started->pid);
    server->path = serverPath;
    server->channel = std::make_shared<AutomationChannel>(started->channelFd, started->pid);

    const pid_t pid = started->pid;
    server->channel->onBroken = [this, pid] {
        if (Server* s = find(pid)) retire(s);
    };
    server->channel->onFailed = [this, pid](int number) {
        Server* s = find(pid);
        // Only faults of the server's own mark it spent; a clean failure leaves it in service.
        if (s && rpc::IsServerFault(number)) s->spent = true;
    };
    server->channel->onCalled = [this, pid](qint64 obj, const QString& name) {
        Server* s = find(pid);
        if (s && s->live && obj == s->appId &&
            name.compare(QLatin1String("Quit"), Qt::CaseInsensitive) == 0)
            instanceEnded(s);
    };
    server->channel->onReleased = [this, pid](qint64 obj) {
        // Dropped without Quit: the server ends an instance its owner lets go of.
        Server* s = find(pid);
        // Matches appId only while live, so a late release from an earlier instance ends nothing.
        if (s && s->live && obj == s->appId) instanceEnded(s);
    };
    servers_.push_back(std::move(server));
    return servers_.back().get();
}

Dispatch ServerPool::createInstance(const QString& serverPath) {
    static bool exitHookSet = false;
    // Registered once and only for the program's pool, so its processes end while the application
    // is still torn down.
    if (!exitHookSet && this == &instance() && QCoreApplication::instance()) {
        qAddPostRoutine([] { ServerPool::instance().terminateAll(); });
        exitHookSet = true;
    }
    // Removes idle-expired and broken servers first, so the search below never picks a closed
    // channel.
    sweep();

    // Two attempts: a reused process that fails is retired and the second attempt takes another
    // idle one or spawns one; a fresh process that fails throws.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Server* server = nullptr;
        for (const auto& s : servers_) {
            if (s->path == serverPath && !s->live && !s->spent && s->channel->isOpen() &&
                s->instances < maxInstancesPerProcess) {
                server = s.get();
                break;
            }
        }
        const bool reused = server != nullptr;
        if (!server) server = spawn(serverPath);
        if (server->idleTimer) server->idleTimer->stop();
        server->idleDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
        // Marked live before the request so a nested call cannot reuse it; the Forever deadline
        // keeps sweep from retiring it meanwhile.
        server->live = true;
        server->appId = -1;
        const pid_t pid = server->pid;
        // Held as shared_ptr because a callback may retire the server during request, destroying
        // the Server struct.
        const auto channel = server->channel;

        Variant app;
        try {
            app = channel->request(QStringLiteral("create"), 0, QString());
        } catch (const RuntimeError& error) {
            if (Server* s = find(pid)) retire(s);
            // A reused process may have gone or gone wrong while idle: start a fresh one once.
            if (reused) continue;
            if (error.number() == rpc::kCallFailed || error.number() == rpc::kServerUnavailable)
                throw rpc::cannotCreate();
            throw;
        }
        // Looked up again: the request may have run callbacks that retired it.
        Server* s = find(pid);
        if (!s || !app.isObject()) {
            if (s) retire(s);
            throw rpc::cannotCreate();
        }
        s->instances += 1;
        s->appId = app.objectId();
        return app.toObject();
    }
    // Reached only when both attempts took reused processes that failed.
    throw rpc::cannotCreate();
}

void ServerPool::instanceEnded(Server* server) {
    server->live = false;
    // With the default 50, the end of a process's 50th instance retires it instead of idling it.
    if (server->spent || server->instances >= maxInstancesPerProcess)
        retire(server);
    else
        startIdleTimer(server);
}

void ServerPool::startIdleTimer(Server* server) {
    server->idleDeadline = QDeadlineTimer(idleTimeoutMs);
    if (!onOwnThread()) return;  // checked by sweep() instead
    if (!server->idleTimer) {
        server->idleTimer = std::make_unique<QTimer>();
        server->idleTimer->setSingleShot(true);
        const pid_t pid = server->pid;
        QTimer* timer = server->idleTimer.get();
        // firingTimer_ tells retire that this timer's signal is running, so it defers the timer's
        // deletion.
        QObject::connect(timer, &QTimer::timeout, [this, pid, timer] {
            Server* s = find(pid);
            firingTimer_ = timer;
            // The check on live skips a server that was reused after the timer started.
            if (s && !s->live) retire(s);
            firingTimer_ = nullptr;
        });
    }
    server->idleTimer->start(idleTimeoutMs);
}

void ServerPool::retire(Server* server) {
    const auto it = std::find_if(servers_.begin(), servers_.end(),
                                 [server](const auto& s) { return s.get() == server; });
    if (it == servers_.end()) return;
    // Taken out of servers_ first, so find already misses it while the channel closes.
    std::unique_ptr<Server> owned = std::move(*it);
    servers_.erase(it);

    auto& channel = *owned->channel;
    // Cleared so that closing the channel cannot call back into the pool for a server no longer in
    // servers_.
    channel.onBroken = nullptr;
    channel.onFailed = nullptr;
    channel.onCalled = nullptr;
    channel.onReleased = nullptr;
    channel.close();  // the server exits on its own at end of file
    if (owned->idleTimer) {
        owned->idleTimer->stop();
        if (owned->idleTimer.get() == firingTimer_)
            owned->idleTimer.release()->deleteLater();  // its signal is being handled now
        else
            owned->idleTimer.reset();
    }
    // One the channel already sent SIGTERM (it overran a call) is given termGraceMs from now.
    if (channel.askedServerToEnd())
        retiring_.push_back(Retiring{owned->pid, owned->pidfd, 1, QDeadlineTimer(termGraceMs)});
    else
        retiring_.push_back(Retiring{owned->pid, owned->pidfd, 0, QDeadlineTimer(exitGraceMs)});
    escalate();
}

// Stage 0 waits exitGraceMs, then SIGTERM; stage 1 waits termGraceMs, then SIGKILL; stage 2 waits
// for the kernel. With the defaults that is SIGTERM after about 2 s and SIGKILL after about 5 s.
void ServerPool::escalate() {
    for (auto it = retiring_.begin(); it != retiring_.end();) {
        Retiring& r = *it;
        // Ended: its group is killed for leftovers, it is reaped, and its pidfd is closed.
        if (hasEnded(r.pid)) {
            ::killpg(r.pid, SIGKILL);  // anything it left behind in its group
            ::waitpid(r.pid, nullptr, WNOHANG);
            if (r.pidfd >= 0) ::close(r.pidfd);
            it = retiring_.erase(it);
            continue;
        }
        if (r.deadline.hasExpired() && r.stage < 2) {
            r.stage += 1;
            ::killpg(r.pid, r.stage == 1 ? SIGTERM : SIGKILL);
            r.deadline = QDeadlineTimer(r.stage == 1 ? termGraceMs : 5000);
        }
        ++it;
    }
    // No timer when nothing is retiring, or off the application's thread, where sweep and
    // terminateAll call this instead.
    if (retiring_.empty() || !onOwnThread()) {
        if (escalateTimer_) escalateTimer_->stop();
        return;
    }
    if (!escalateTimer_) {
        escalateTimer_ = std::make_unique<QTimer>();
        escalateTimer_->setSingleShot(true);
        QObject::connect(escalateTimer_.get(), &QTimer::timeout, [this] { escalate(); });
    }
    qint64 next = 5000;
    // An expired deadline gives 0, clamped to 10 ms; one 1.8 s away still re-checks in 250 ms.
    for (const Retiring& r : retiring_) next = std::min(next, r.deadline.remainingTime());
    // A gentle re-check also reaps processes that end before their deadline.
    escalateTimer_->start(static_cast<int>(std::clamp<qint64>(next, 10, 250)));
}

// Restarts the scan after each retire, since retire erases from servers_ and the loop's iterator
// is then invalid.
void ServerPool::sweep() {
    for (bool again = true; again;) {
        again = false;
        for (const auto& s : servers_) {
            if ((!s->live && s->idleDeadline.hasExpired()) || !s->channel->isOpen()) {
                retire(s.get());
                again = true;
                break;
            }
        }
    }
    escalate();
}

void ServerPool::terminateAll() {
    while (!servers_.empty()) retire(servers_.front().get());
    // Bounded by the grace periods: SIGKILL ends the rest.
    while (!retiring_.empty()) {
        escalate();
        if (retiring_.empty()) break;
        // poll wakes as soon as a pidfd shows its process ended; entries without a pidfd cap the
        // wait at 20 ms.
        std::vector<pollfd> fds;
        qint64 wait = 5000;
        bool gaveUp = true;
        for (const Retiring& r : retiring_) {
            if (r.pidfd >= 0) fds.push_back(pollfd{r.pidfd, POLLIN, 0});
            wait = std::min(wait, r.deadline.remainingTime());
            // Gives up only when every entry has had SIGKILL and its 5 s wait after it has passed.
            if (r.stage < 2 || !r.deadline.hasExpired()) gaveUp = false;
        }
        if (gaveUp) break;  // unkillable (stuck in the kernel); nothing more to do
        if (fds.size() < retiring_.size()) wait = std::min<qint64>(wait, 20);
        ::poll(fds.data(), fds.size(), static_cast<int>(std::max<qint64>(wait, 1)));
    }
    if (escalateTimer_ && retiring_.empty()) escalateTimer_->stop();
}

}  // namespace qn
