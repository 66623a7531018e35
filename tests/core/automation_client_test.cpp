/*
 * Tests the client side of a remote-automation layer: `Dispatch` proxies that send get, put, call
 * and release requests over an `AutomationChannel`, and the `RuntimeError` numbers, descriptions
 * and kinds that failures raise. It also covers the `ServerPool` that starts, reuses, recycles and
 * ends server processes, attaching to live instances through running-object entries, and the
 * recording fake. The test binary doubles as the server: when its command line has the channel
 * argument, `kServerMode`'s initializer runs `runFakeServer`, which answers framed requests on fd
 * 3 through `serveFake`. In-process tests use `ThreadServer`, which serves one socket on a thread
 * and records what it receives. Environment variables set before `CreateObject` steer how each new
 * fake server process behaves.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/automation_channel.h"
#include "platform/automation_client.h"
#include "platform/automation_codec.h"
#include "platform/automation_framing.h"
#include "platform/event_pump.h"
#include "platform/registry.h"
#include "platform/running_objects.h"
#include "platform/server_pool.h"
#include "recording_dispatch.h"
#include "temp_registry.h"

using namespace qn;
using namespace qn::wire;

// --- This test program doubles as a word-processor server when started with a channel ---

namespace {

// Keeps at most one live application object. `create` fails with 5 while one is live, and requests
// to any other object id fail with 5. For example, create gives id 1 with creates=1, Quit clears
// it, and the next create gives id 2 with creates=2, which tests read back through "Creates" to
// tell a reused process from a new one.
Response serveFake(const Request& r, int& nextId, qint64& app, int& creates) {
    // Read once per server process, so changing the variable later affects only processes started
    // afterwards.
    static const bool keepsInstance = qEnvironmentVariableIsSet("QN_FAKE_SERVER_KEEPS_INSTANCE");
    if (r.op == "create") {
        if (app > 0) return Response::failure(r.id, 5, "an instance is live");
        app = ++nextId;
        ++creates;
        return Response::success(r.id, Variant::objectId(app));
    }
    if (r.op == "release") {
        // The owner letting go of the application ends it, as our word-processor server does.
        if (r.obj == app) app = 0;
        return Response::success(r.id);
    }
    if (r.obj != app) return Response::failure(r.id, 5, "no such object");
    // An empty name is the default property.
    if (r.op == "get" && r.name.isEmpty()) return Response::success(r.id, "Microsoft Word");
    if (r.op == "get" && r.name == "Pid") return Response::success(r.id, qint32(::getpid()));
    if (r.op == "get" && r.name == "Creates") return Response::success(r.id, qint32(creates));
    if (r.op == "call" && r.name.compare("Quit", Qt::CaseInsensitive) == 0) {
        if (!keepsInstance) app = 0;
        return Response::success(r.id);
    }
    if (r.op == "call" && r.name == "Fail") return Response::failure(r.id, 5, "failed on purpose");
    if (r.op == "call" && r.name == "Fault")
        return Response::failure(r.id, rpc::kServerFaultLast, "broke on purpose");
    // Blocks forever without answering, so the caller's call time-out is what ends the call.
    if (r.op == "call" && r.name == "Hang")
        for (;;) ::pause();
    if (r.op == "call" && r.name == "Die") ::_exit(3);
    return Response::failure(r.id, 438, "Object doesn't support this property or method");
}

// Where a fake server told to end by SIGTERM notes that it was, before it ends.
QByteArray g_termMark;

// Only `open`, `close` and `_exit` run in this signal handler, which are async-signal-safe. The
// mark file it creates lets a test tell an ended-by-request process from a killed one.
void noteTermAndEnd(int) {
    const int fd = ::open(g_termMark.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    ::_exit(0);
}

// Reads requests from fd 3 until `ReadMessage` gives no message, for example at end of file. An
// undecodable request or a failed write exits with status 2. A stubborn server ignores SIGTERM
// and, after end of file, pauses forever, so only SIGKILL ends it.
[[noreturn]] void runFakeServer() {
    const bool stubborn = qEnvironmentVariableIsSet("QN_FAKE_SERVER_STUBBORN");
    if (stubborn) ::signal(SIGTERM, SIG_IGN);
    g_termMark = qgetenv("QN_FAKE_SERVER_TERM_MARK");
    // The handler is installed only when a mark path is given and the server is not stubborn.
    if (!stubborn && !g_termMark.isEmpty()) ::signal(SIGTERM, noteTermAndEnd);
    int nextId = 0, creates = 0;
    qint64 app = 0;
    while (auto message = ReadMessage(3)) {
        const auto request = DecodeRequest(*message);
        if (!request) ::_exit(2);
        if (!WriteMessage(3, EncodeResponse(serveFake(*request, nextId, app, creates)))) ::_exit(2);
    }
    if (stubborn)
        for (;;) ::pause();
    ::_exit(0);
}

// Arguments in `/proc/self/cmdline` are NUL-separated. The search string has an explicit length of
// 15, the 14 visible characters plus the NUL, so it matches only a whole argument that ends there.
// This runs during static initialization, before any test, so a server process never reaches the
// tests, because `runFakeServer` does not return.
const bool kServerMode = [] {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (all.find(std::string("--channel-fd=3\0", 15)) != std::string::npos) runFakeServer();
    return false;
}();

// --- An in-process server on a thread, over a socket pair ---

// Answers each request with the handler's response; no response: never answers.
using Handler = std::function<std::optional<Response>(const Request&)>;
// Sends any number of answers, in order, for each request.
using MultiHandler = std::function<QList<Response>(const Request&)>;

// Serves one end of a connected socket on its own thread and records each decoded request under a
// mutex. The destructor shuts the socket down before joining, because otherwise the thread would
// block in `ReadMessage` and the join would never return.
class ThreadServer {
  public:
    // An empty optional becomes an empty list, so that request is simply never answered.
    explicit ThreadServer(Handler handler)
        : ThreadServer(MultiHandler([handler](const Request& r) {
              const auto response = handler(r);
              return response ? QList<Response>{*response} : QList<Response>{};
          })) {}
    explicit ThreadServer(MultiHandler handler) : handler_(std::move(handler)) {
        int fds[2];
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        serverFd_ = fds[1];
        channel = std::make_shared<AutomationChannel>(fds[0]);
        // The thread starts last, once the handler and `serverFd_` are set.
        thread_ = std::thread([this] { run(); });
    }
    // Serves one accepted connection instead.
    ThreadServer(int acceptedFrom, Handler handler)
        : handler_([handler](const Request& r) {
              const auto response = handler(r);
              return response ? QList<Response>{*response} : QList<Response>{};
          }) {
        thread_ = std::thread([this, acceptedFrom] {
            serverFd_ = ::accept4(acceptedFrom, nullptr, nullptr, SOCK_CLOEXEC);
            if (serverFd_ >= 0) run();
        });
    }
    ~ThreadServer() {
        hangUp();
        thread_.join();
        if (serverFd_ >= 0) ::close(serverFd_);
    }
    void hangUp() {
        if (serverFd_ >= 0) ::shutdown(serverFd_, SHUT_RDWR);
    }
    // Returns a copy, because the server thread keeps appending.
    QList<Request> requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

    std::shared_ptr<AutomationChannel> channel;

  private:
    // Stops on end of file, on an undecodable request or on a failed write.
    void run() {
        while (auto message = ReadMessage(serverFd_)) {
            const auto request = DecodeRequest(*message);
            if (!request) return;
            {
                std::lock_guard lock(mutex_);
                requests_.append(*request);
            }
            // Responses go out in the handler's order and may answer earlier request ids, as the
            // nested-call test needs.
            for (const Response& response : handler_(*request))
                if (!WriteMessage(serverFd_, EncodeResponse(response))) return;
        }
    }

    MultiHandler handler_;
    int serverFd_ = -1;
    std::thread thread_;
    std::mutex mutex_;
    QList<Request> requests_;
};

// "Documents" gives object id 7, a call with arguments returns the first one, and anything else
// gives int16 5.
Response echo(const Request& r) {
    if (r.name == "Documents") return Response::success(r.id, Variant::objectId(7));
    if (!r.args.isEmpty()) return Response::success(r.id, r.args.first());
    return Response::success(r.id, qint16(5));
}

// Returns the `RuntimeError` that `f` raised. If none was raised, it records a test failure and
// returns an error numbered 0.
template <typename F>
RuntimeError errorOf(F&& f) {
    try {
        f();
    } catch (const RuntimeError& e) {
        return e;
    }
    ADD_FAILURE() << "no error raised";
    return RuntimeError(0, QString());
}

// Sets the global call bound for one scope and restores the previous value when destroyed.
class CallTimeout {
  public:
    explicit CallTimeout(int ms) : saved_(CallTimeoutMs()) { SetCallTimeoutMs(ms); }
    ~CallTimeout() { SetCallTimeoutMs(saved_); }

  private:
    int saved_;
};

// --- Dispatch against a server thread ---

TEST(AutomationCall, MembersGoOutAsWrittenWithTypedArguments) {
    ThreadServer server(echo);
    const Dispatch app = server.channel->object(1);

    // The member name goes out with its case as written. The result is Int16 because `echo`
    // answers int16 5.
    EXPECT_EQ(app.get("displayALERTS").type(), Variant::Type::Int16);
    app.put("DisplayAlerts", false);
    const QList<NamedArg> named = {
        {"fileName", ""},  {"Range", qint32(0)},        {"Copies", qint16(1)},
        {"Collate", true}, {"PrintZoomRow", qint16(0)}, {"Zoom", 1.5}};
    app.call("PrintOut", {}, named);
    const Variant echoed = app.call("Echo", {QString::fromUtf8("/d\u00f6cs/\u6587.doc")});
    EXPECT_EQ(echoed.toString(), QString::fromUtf8("/d\u00f6cs/\u6587.doc"));
    EXPECT_EQ(app.defaultProperty().type(), Variant::Type::Int16);

    // That makes five requests in order: get, put, call PrintOut, call Echo, and the
    // default-property get.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 5);
    EXPECT_EQ(requests[0].op, "get");
    EXPECT_EQ(requests[0].name, "displayALERTS");
    EXPECT_EQ(requests[0].obj, 1);
    EXPECT_EQ(requests[1].op, "put");
    EXPECT_EQ(requests[1].args, QList<Variant>{Variant(false)});
    EXPECT_EQ(requests[2].op, "call");
    EXPECT_TRUE(requests[2].args.isEmpty());
    ASSERT_EQ(requests[2].named.size(), named.size());
    // Named arguments keep their order, and each keeps its exact Variant type as well as its
    // value.
    for (int i = 0; i < named.size(); ++i) {
        EXPECT_EQ(requests[2].named[i].name, named[i].name);
        EXPECT_EQ(requests[2].named[i].value.type(), named[i].value.type()) << i;
        EXPECT_TRUE(requests[2].named[i].value == named[i].value) << i;
    }
    EXPECT_EQ(requests[4].op, "get");
    EXPECT_EQ(requests[4].name, "");
}

// Both gets of "Documents" return id 7 and map to one proxy, so a single release is sent once the
// last holder, `docs` or `held`, goes away. That release precedes "Sync". Request 2 is the Echo
// call carrying the object as `objectId(7)`.
TEST(AutomationCall, ObjectsAreProxiedPassedAndReleasedOnce) {
    ThreadServer server(echo);
    const Dispatch app = server.channel->object(1);
    {
        const Dispatch docs = app.get("Documents").toObject();
        ASSERT_FALSE(docs.isNothing());
        EXPECT_EQ(docs.target()->remoteId(), 7);
        // The same object comes back as the same proxy, so it is released once.
        EXPECT_TRUE(app.get("Documents").toObject() == docs);
        const Variant held = docs;  // a Variant keeps it alive as well
        const Variant passed = app.call("Echo", {held});
        EXPECT_TRUE(passed.toObject() == docs);
        docs.call("Open", {"/a.doc"});
    }
    app.get("Sync");  // the release went before this request

    QList<Request> releases;
    for (const Request& r : server.requests())
        if (r.op == "release") releases.append(r);
    ASSERT_EQ(releases.size(), 1);
    EXPECT_EQ(releases[0].obj, 7);
    EXPECT_EQ(server.requests()[2].args, QList<Variant>{Variant::objectId(7)});
    EXPECT_EQ(server.requests()[3].obj, 7);  // Open went to Documents
}

TEST(AutomationCall, ErrorsComeBackWithNumberAndDescription) {
    ThreadServer server([](const Request& r) -> std::optional<Response> {
        if (r.name == "Open")
            return Response::failure(r.id, 5174, "This file could not be found.",
                                     FailureKind::Missing);
        if (r.name == "Garbage") return std::nullopt;
        return Response::success(r.id);
    });
    const Dispatch docs = server.channel->object(2);
    const RuntimeError e = errorOf([&] { docs.call("Open", {"/missing.doc"}); });
    EXPECT_EQ(e.number(), 5174);
    EXPECT_EQ(e.description(), "This file could not be found.");
    EXPECT_EQ(e.kind(), FailureKind::Missing);
    docs.get("StillWorks");  // an error answer leaves the channel usable

    // A default-constructed `Dispatch` holds no object, and using it raises 91 without any
    // request.
    EXPECT_EQ(errorOf([] { Dispatch().get("Name"); }).number(), 91);

    // An object of another connection cannot be passed.
    ThreadServer other(echo);
    const Dispatch foreign = other.channel->object(1);
    // Passing a proxy from another channel is refused with 5.
    EXPECT_EQ(errorOf([&] { docs.call("Use", {foreign}); }).number(), 5);
}

TEST(AutomationCall, AServerThatNeverAnswersHitsTheBound) {
    // Call bound of 200 ms; the server never answers "Hang".
    CallTimeout bound(200);
    ThreadServer server([](const Request& r) -> std::optional<Response> {
        if (r.name == "Hang") return std::nullopt;
        return Response::success(r.id);
    });
    const Dispatch app = server.channel->object(1);
    const RuntimeError e = errorOf([&] { app.call("Hang"); });
    EXPECT_EQ(e.number(), -2147023170);
    EXPECT_EQ(e.description(), "The remote procedure call failed.");
    EXPECT_EQ(e.kind(), FailureKind::TimedOut);
    // The connection is given up: later calls fail at once.
    EXPECT_EQ(errorOf([&] { app.get("Name"); }).description(), "The RPC server is unavailable.");
}

TEST(AutomationCall, AServerThatDiesIsUnavailable) {
    ThreadServer server([](const Request&) -> std::optional<Response> { return std::nullopt; });
    const Dispatch app = server.channel->object(1);
    // Waits until the request has arrived, so the hang-up happens while the call is pending.
    std::thread killer([&] {
        // Dies while the call waits.
        while (server.requests().isEmpty()) std::this_thread::yield();
        server.hangUp();
    });
    const RuntimeError e = errorOf([&] { app.call("Open"); });
    killer.join();
    EXPECT_EQ(e.number(), -2147023174);
    EXPECT_EQ(e.description(), "The RPC server is unavailable.");
    // To the document being converted, the word processor stopped unexpectedly.
    EXPECT_EQ(e.kind(), FailureKind::WordProcessorCrashed);
}

TEST(AutomationCall, AGarbledAnswerFailsTheCall) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    auto channel = std::make_shared<AutomationChannel>(fds[0]);
    // The garbled message is written before any request, so it is the first thing the client reads
    // as an answer.
    ASSERT_TRUE(WriteMessage(fds[1], "not json"));
    // A garbled answer gives the same number as a time-out.
    EXPECT_EQ(errorOf([&] { channel->object(1).get("Name"); }).number(), -2147023170);
    ::close(fds[1]);
}

TEST(AutomationCall, TheWindowStaysLiveWhileACallWaits) {
    int argc = 1;
    char name[] = "automation_client_test";
    char* argv[] = {name, nullptr};
    // A `QCoreApplication` is needed for the zero-delay timer to fire while the call is waiting.
    QCoreApplication app(argc, argv);

    std::promise<void> timerRan;
    auto ran = timerRan.get_future().share();
    ThreadServer server([ran](const Request& r) -> std::optional<Response> {
        // Answers only once the caller's timer has run, which needs live events meanwhile.
        if (ran.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
            return Response::failure(r.id, 1, "events did not run");
        return Response::success(r.id, "Microsoft Word");
    });
    bool fired = false;
    QTimer::singleShot(0, [&] {
        fired = true;
        timerRan.set_value();
    });
    EXPECT_EQ(server.channel->object(1).defaultProperty().toString(), "Microsoft Word");
    EXPECT_TRUE(fired);
}

TEST(AutomationCall, ACallMadeWhileAnotherWaitsGetsItsOwnAnswer) {
    int argc = 1;
    char name[] = "automation_client_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    // The server holds the outer answer back until the inner call has been answered.
    qint64 outerId = -1;
    // The answer to "Outer" is held back. The timer issues "Inner" while "Outer" waits, and both
    // answers then arrive in one batch, inner first, so each waiting call must pick out the answer
    // with its own id.
    ThreadServer server([&](const Request& r) -> QList<Response> {
        if (r.name == "Outer") {
            outerId = r.id;
            return {};
        }
        return {Response::success(r.id, "inner"), Response::success(outerId, "outer")};
    });
    const Dispatch object = server.channel->object(1);
    QString inner;
    QTimer::singleShot(0, [&] { inner = object.get("Inner").toString(); });
    EXPECT_EQ(object.get("Outer").toString(), "outer");
    EXPECT_EQ(inner, "inner");
}

// --- Registration, the pool and real server processes ---

QString selfPath() {
    // `readlink` writes no terminating NUL, so `n` is used as the length; a failure gives an empty
    // path.
    char buffer[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return QString::fromLocal8Bit(buffer, n > 0 ? n : 0);
}

// Signal 0 only checks whether the process exists; ESRCH means it does not.
bool processGone(pid_t pid) {
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

class ServerProcesses : public ::testing::Test {
  protected:
    // Registers this binary as the server, so `CreateObject` starts the fake. The pool is a shared
    // singleton, so its limits are reset for every test.
    void SetUp() override {
        register_(selfPath());
        pool().maxInstancesPerProcess = 50;
        pool().exitGraceMs = 2000;
        pool().termGraceMs = 1000;
        pool().idleTimeoutMs = 60000;
    }
    // Ends every server process and clears the fake's switches, so nothing carries over into the
    // next test.
    void TearDown() override {
        pool().terminateAll();
        qunsetenv("QN_FAKE_SERVER_STUBBORN");
        qunsetenv("QN_FAKE_SERVER_KEEPS_INSTANCE");
        qunsetenv("QN_FAKE_SERVER_TERM_MARK");
    }
    static ServerPool& pool() { return ServerPool::instance(); }
    void register_(const QString& path) {
        Registry().setValue("Software\\Classes\\Word.Application\\LocalServer", QString(), REG_SZ,
                            path.toUtf8());
    }
    static pid_t pidOf(const Dispatch& app) { return app.get("Pid").toInt32(); }

    test::TempRegistry registry_;
};

// After Quit, the first process is idle and is reused for the third create. `activeCount` is 2:
// the second instance and the third.
TEST_F(ServerProcesses, EachCreateIsANewInstanceAndQuitProcessesAreReused) {
    const Dispatch first = CreateObject("Word.Application");
    EXPECT_EQ(first.defaultProperty().toString(), "Microsoft Word");
    const pid_t firstPid = pidOf(first);

    // Its own process group, the channel on fd 3, quiet standard streams.
    EXPECT_EQ(::getpgid(firstPid), firstPid);
    EXPECT_EQ(QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/1").arg(firstPid)), "/dev/null");

    const Dispatch second = CreateObject("Word.Application");  // the first is still live
    EXPECT_NE(pidOf(second), firstPid);
    EXPECT_FALSE(first == second);

    first.call("Quit", {}, {{"SaveChanges", qint32(0)}});
    const Dispatch third = CreateObject("Word.Application");
    EXPECT_EQ(pidOf(third), firstPid);
    EXPECT_EQ(third.get("Creates").toInt32(), 2);  // a fresh instance in the same process
    EXPECT_EQ(pool().activeCount(), 2);
}

// With a limit of 2 instances per process, the first process serves a and b, and c gets a new
// process.
TEST_F(ServerProcesses, ProcessesAreRecycled) {
    pool().maxInstancesPerProcess = 2;
    pid_t pid = 0;
    {
        const Dispatch a = CreateObject("Word.Application");
        pid = pidOf(a);
        a.call("Quit");
    }
    {
        const Dispatch b = CreateObject("Word.Application");
        EXPECT_EQ(pidOf(b), pid);
        b.call("Quit");  // its second instance: the process is done
    }
    const Dispatch c = CreateObject("Word.Application");
    const pid_t cPid = pidOf(c);
    EXPECT_NE(cPid, pid);
    c.call("Quit");
    pool().terminateAll();
    EXPECT_TRUE(processGone(pid));
    EXPECT_TRUE(processGone(cPid));
}

// A plain failure numbered 5 leaves the process reusable, whether the instance is quit or dropped.
// A failure numbered `rpc::kServerFaultLast` makes the pool start a new process for the next
// create.
TEST_F(ServerProcesses, OnlyAFaultTheServerReportsSpendsItsProcess) {
    struct Case {
        const char* failing;  // the member that fails, or nullptr
        bool quit;            // ended by Quit, else dropped (the server ends it then)
        bool reused;
    };
    const Case cases[] = {
        {nullptr, false, true}, {"Fail", true, true},    {"Fail", false, true},
        {"Fault", true, false}, {"Fault", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.failing ? c.failing : "no failure")
                                        << (c.quit ? ", Quit" : ", dropped"));
        pid_t first = 0;
        {
            Dispatch app = CreateObject("Word.Application");
            first = pidOf(app);
            if (c.failing) {
                EXPECT_FALSE(errorOf([&] { app.call(c.failing); }).description().isEmpty());
            }
            if (c.quit) app.call("Quit");
        }
        const Dispatch next = CreateObject("Word.Application");
        EXPECT_EQ(pidOf(next) == first, c.reused);
        EXPECT_EQ(next.get("Creates").toInt32(), c.reused ? 2 : 1);
        EXPECT_EQ(pool().activeCount(), 1);
        next.call("Quit");
        pool().terminateAll();
        EXPECT_TRUE(processGone(first));
    }
}

// The first process still holds its instance, so its next create fails with 5. The pool then
// starts a new process, whose Creates count is 1.
TEST_F(ServerProcesses, AnIdleProcessThatRefusesCreateIsReplaced) {
    qputenv("QN_FAKE_SERVER_KEEPS_INSTANCE", "1");  // answers Quit, yet keeps its instance
    const Dispatch app = CreateObject("Word.Application");
    const pid_t first = pidOf(app);
    app.call("Quit");
    qunsetenv("QN_FAKE_SERVER_KEEPS_INSTANCE");
    const Dispatch next = CreateObject("Word.Application");
    EXPECT_NE(pidOf(next), first);
    EXPECT_EQ(next.get("Creates").toInt32(), 1);
    pool().terminateAll();
    EXPECT_TRUE(processGone(first));
}

// The hung process is ended after the time-out, and the dead one counts as unavailable. Afterwards
// no instance is active.
TEST_F(ServerProcesses, AHungServerIsKilledAndADeadOneIsUnavailable) {
    CallTimeout bound(300);
    const Dispatch hung = CreateObject("Word.Application");
    const pid_t hungPid = pidOf(hung);
    const RuntimeError e = errorOf([&] { hung.call("Hang"); });
    EXPECT_EQ(e.number(), -2147023170);
    EXPECT_EQ(e.description(), "The remote procedure call failed.");

    const Dispatch dying = CreateObject("Word.Application");
    const pid_t dyingPid = pidOf(dying);
    EXPECT_NE(dyingPid, hungPid);
    const RuntimeError dead = errorOf([&] { dying.call("Die"); });
    EXPECT_EQ(dead.number(), -2147023174);
    EXPECT_EQ(dead.description(), "The RPC server is unavailable.");
    EXPECT_EQ(errorOf([&] { dying.call("Quit"); }).number(), -2147023174);

    EXPECT_EQ(pool().activeCount(), 0);
    pool().terminateAll();
    EXPECT_TRUE(processGone(hungPid));
    EXPECT_TRUE(processGone(dyingPid));
    // The pool still serves.
    EXPECT_EQ(CreateObject("Word.Application").defaultProperty().toString(), "Microsoft Word");
}

// The mark file shows SIGTERM arrived before any kill. The stubborn server ignores SIGTERM, so it
// is gone only because the pool escalates after `termGraceMs`.
TEST_F(ServerProcesses, AServerThatOverrunsACallIsAskedToEndThenKilled) {
    // Asked first (SIGTERM), so it can remove what it made; killed when it does not end.
    CallTimeout bound(300);
    QTemporaryDir dir;
    const QString mark = dir.filePath("terminated");
    qputenv("QN_FAKE_SERVER_TERM_MARK", QFile::encodeName(mark));
    const Dispatch polite = CreateObject("Word.Application");
    const pid_t politePid = pidOf(polite);
    EXPECT_EQ(errorOf([&] { polite.call("Hang"); }).number(), -2147023170);
    pool().terminateAll();
    EXPECT_TRUE(processGone(politePid));
    EXPECT_TRUE(QFileInfo::exists(mark)) << "it was killed without being asked to end";
    qunsetenv("QN_FAKE_SERVER_TERM_MARK");

    pool().termGraceMs = 100;
    qputenv("QN_FAKE_SERVER_STUBBORN", "1");  // ignores end of file and SIGTERM
    const Dispatch stubborn = CreateObject("Word.Application");
    const pid_t stubbornPid = pidOf(stubborn);
    EXPECT_EQ(errorOf([&] { stubborn.call("Hang"); }).number(), -2147023170);
    pool().terminateAll();
    EXPECT_TRUE(processGone(stubbornPid));
}

TEST_F(ServerProcesses, EndingThePoolEndsEvenAStubbornServer) {
    // Short grace periods keep the escalation to a kill quick.
    pool().exitGraceMs = 100;
    pool().termGraceMs = 100;
    qputenv("QN_FAKE_SERVER_STUBBORN", "1");  // ignores end of file and SIGTERM
    const Dispatch app = CreateObject("Word.Application");
    const pid_t pid = pidOf(app);
    pool().terminateAll();
    EXPECT_TRUE(processGone(pid));
    EXPECT_TRUE(pool().processIds().isEmpty());
    EXPECT_EQ(errorOf([&] { app.get("Name"); }).number(), -2147023174);
}

TEST_F(ServerProcesses, AnIdleServerGoesAfterItsTimeout) {
    int argc = 1;
    char name[] = "automation_client_test";
    char* argv[] = {name, nullptr};
    QCoreApplication qapp(argc, argv);
    // The pool's idle timer only runs while events are processed, so the loop pumps events for up
    // to 20 s.
    pool().idleTimeoutMs = 50;

    const Dispatch app = CreateObject("Word.Application");  // calls wait in the event loop here
    const pid_t pid = pidOf(app);
    app.call("Quit");
    const QDeadlineTimer bound(20000);
    while (!pool().processIds().isEmpty() && !bound.hasExpired()) RunEventsFor(20);
    EXPECT_TRUE(pool().processIds().isEmpty());
    EXPECT_TRUE(processGone(pid));
}

// Covered registrations are a missing key, a relative path, a path that does not exist and an
// existing file that is not executable. Each one, and any other class name, gives 429.
TEST_F(ServerProcesses, CreateFailsWith429WithoutAUsableRegistration) {
    const QString unusable[] = {QString(), "relative/server", "/nonexistent/server",
                                "/etc/hostname"};
    for (const QString& path : unusable) {
        SCOPED_TRACE(path.toStdString());
        if (path.isEmpty())
            Registry().deleteKey("Software\\Classes\\Word.Application");
        else
            register_(path);
        const RuntimeError e = errorOf([] { CreateObject("Word.Application"); });
        EXPECT_EQ(e.number(), 429);
        EXPECT_EQ(e.description(), "ActiveX component can't create object");
    }
    EXPECT_EQ(errorOf([] { CreateObject("Other.Application"); }).number(), 429);
}

// --- GetObject through the running-object table ---

class RunningObjects : public ::testing::Test {
  protected:
    // Running-object entries are placed under `XDG_RUNTIME_DIR`, so each test points it at its own
    // temporary directory and restores it afterwards.
    void SetUp() override {
        saved_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_RUNTIME_DIR", saved_); }
    QTemporaryDir runtime_;
    QByteArray saved_;
};

TEST_F(RunningObjects, NothingLiveGives429AndStartsNothing) {
    const RuntimeError e = errorOf([] { GetObject("", "Word.Application"); });
    EXPECT_EQ(e.number(), 429);
    EXPECT_EQ(e.description(), "ActiveX component can't create object");
    EXPECT_TRUE(ServerPool::instance().processIds().isEmpty());
}

TEST_F(RunningObjects, AttachesToALiveInstance) {
    QString error;
    // `ListenOnRotEntry` creates the rot folder with mode 0700 and listens on the entry's socket.
    const int listener = ListenOnRotEntry(RotEntryPath("Word.Application", 4242), &error);
    ASSERT_GE(listener, 0) << error.toStdString();
    EXPECT_EQ(QFileInfo(RotFolder()).absoluteFilePath(),
              QFileInfo(runtime_.path() + "/quennivar/rot").absoluteFilePath());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(RotFolder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ThreadServer server(listener, [](const Request& r) -> std::optional<Response> {
        if (r.op == "attach") return Response::success(r.id, Variant::objectId(3));
        if (r.op == "get" && r.obj == 3 && r.name.isEmpty())
            return Response::success(r.id, "Microsoft Word");
        return Response::success(r.id);
    });
    {
        // The class name is given in lower case and still finds the entry.
        const Dispatch word = GetObject("", "word.application");
        EXPECT_EQ(word.defaultProperty().toString(), "Microsoft Word");
    }
    ::shutdown(listener, SHUT_RDWR);
    ::close(listener);
}

// The socket file exists but has no listener. `GetObject` fails with 429 and deletes the entry.
TEST_F(RunningObjects, AStaleEntryIsRemoved) {
    const QString path = RotEntryPath("Word.Application", 999999);
    const int fd = ListenOnRotEntry(path);
    ASSERT_GE(fd, 0);
    ::close(fd);  // the socket file stays, nobody listens
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(errorOf([] { GetObject("", "Word.Application"); }).number(), 429);
    EXPECT_FALSE(QFileInfo::exists(path));
}

// --- The recording fake used by tests of the conversion code ---

TEST(RecordingDispatch, RecordsCallsNamedArgumentsAndReleasesInOrder) {
    // The recorder logs each operation with typed arguments. `app`, declared after `docs`, is
    // destroyed first, so its release is logged first.
    test::CallRecorder recorder;
    {
        const Dispatch docs = recorder.object("docs");
        const Dispatch app = recorder.object("app", [&](const test::RecordedCall& c) -> Variant {
            if (c.name == "Documents") return docs;
            if (c.name == "BackgroundPrintingStatus") return qint32(0);
            return {};
        });
        app.put("DisplayAlerts", false);
        app.get("Documents").toObject().call("Open", {"/a.doc"});
        app.call("PrintOut", {}, {{"fileName", ""}, {"Copies", qint16(1)}, {"Range", qint32(0)}});
        EXPECT_EQ(app.get("BackgroundPrintingStatus").toInt32(), 0);
    }
    EXPECT_EQ(recorder.lines(),
              (QStringList{"app.put DisplayAlerts(bool:false)", "app.get Documents()",
                           "docs.call Open(str:\"/a.doc\")",
                           "app.call PrintOut(fileName:=str:\"\", Copies:=i2:1, Range:=i4:0)",
                           "app.get BackgroundPrintingStatus()", "app.release", "docs.release"}));
    // Named arguments keep their declared types in the record.
    EXPECT_EQ(recorder.calls()[3].named[1].value.type(), Variant::Type::Int16);

    // `MakeHandlerDispatch` sends every operation to one handler, and a get arrives as op value 0.
    const Dispatch plain = test::MakeHandlerDispatch(
        [](DispatchOp op, const QString& name, const QList<Variant>&, const QList<NamedArg>&) {
            return Variant(QString("%1 %2").arg(int(op)).arg(name));
        });
    EXPECT_EQ(plain.get("X").toString(), "0 X");
}

}  // namespace
