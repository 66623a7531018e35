#include "platform/child_process.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QFileInfo>
#include <QStandardPaths>
#include <cstdlib>
#include <mutex>
#include <set>

#include "platform/event_pump.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {

// Process groups of the children still running, killed at exit.
struct LiveChildren {
    std::mutex mutex;
    std::set<qint64> groups;
};

LiveChildren& Live() {
    static LiveChildren* live = new LiveChildren;  // never destroyed: used by the exit handler
    return *live;
}

void RegisterLive(qint64 pid) {
    static std::once_flag exitHandler;
    std::call_once(exitHandler, [] { std::atexit(KillAllChildren); });
    std::lock_guard lock(Live().mutex);
    Live().groups.insert(pid);
}

void UnregisterLive(qint64 pid) {
    std::lock_guard lock(Live().mutex);
    Live().groups.erase(pid);
}

void KillGroupOf(qint64 pid) {
    // The child may not have made its group yet: kill the leader by its own id as well.
    ::kill(static_cast<pid_t>(-pid), SIGKILL);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}

QString ResolveProgram(const QString& program) {
    if (program.contains(u'/')) return program;
    return QStandardPaths::findExecutable(program);
}

}  // namespace

int StartFailureNumber(const QString& program) {
    if (program.isEmpty()) return err::kInvalidCall;
    const QString resolved = ResolveProgram(program);
    if (resolved.isEmpty()) return err::kFileNotFound;
    const QFileInfo info(resolved);
    if (!info.exists()) return err::kFileNotFound;
    if (info.isDir() || !info.isExecutable()) return err::kPermissionDenied;
    return 0;
}

void KillAllChildren() {
    std::lock_guard lock(Live().mutex);
    for (qint64 pid : Live().groups) KillGroupOf(pid);
    Live().groups.clear();
}

ChildProcess::ChildProcess(QObject* parent) : QObject(parent) {
    process_.setStandardInputFile(QProcess::nullDevice());
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const pid_t parentPid = ::getpid();
    // Runs in the child between fork and exec: only async-signal-safe calls.
    process_.setChildProcessModifier([parentPid] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parentPid) ::_exit(127);  // the parent died before the line above
    });
    connect(&process_, &QProcess::finished, this, [this] {
        // Whatever the program left behind in its group goes with it.
        if (pid_ > 0) ::kill(static_cast<pid_t>(-pid_), SIGKILL);
        forget();
        Q_EMIT ended();
    });
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        startFailureNumber_ = StartFailureNumber(process_.program());
        if (startFailureNumber_ == 0) startFailureNumber_ = err::kInvalidCall;
        forget();
        Q_EMIT ended();
    });
}

ChildProcess::~ChildProcess() {
    if (isRunning()) {
        killGroup();
        // What ~QProcess would do anyway; SIGKILL cannot be ignored, so this returns at once.
        process_.waitForFinished(1000);
    }
    forget();
}

int ChildProcess::start(const QStringList& arguments) {
    if (arguments.isEmpty()) return err::kInvalidCall;
    if (const int number = StartFailureNumber(arguments.first())) return number;
    startFailureNumber_ = 0;
    process_.start(arguments.first(), arguments.mid(1), QIODevice::ReadOnly);
    if (process_.state() == QProcess::NotRunning) {
        return startFailureNumber_ ? startFailureNumber_ : err::kInvalidCall;
    }
    pid_ = process_.processId();
    if (pid_ > 0) {
        ::setpgid(static_cast<pid_t>(pid_), static_cast<pid_t>(pid_));  // either side may win
        RegisterLive(pid_);
    }
    return 0;
}

void ChildProcess::captureOutput() {
    process_.setStandardOutputFile(QString());  // an empty name ends the redirection
    process_.setProcessChannelMode(QProcess::MergedChannels);
}

bool ChildProcess::isRunning() const {
    return process_.state() != QProcess::NotRunning;
}

int ChildProcess::exitCode() const {
    if (pid_ == 0 || startFailureNumber_ || isRunning()) return -1;
    if (process_.exitStatus() == QProcess::CrashExit) return 128 + process_.exitCode();
    return process_.exitCode();
}

void ChildProcess::killGroup() {
    if (pid_ > 0 && isRunning()) KillGroupOf(pid_);
}

void ChildProcess::waitForEnd(int ms) {
    if (!isRunning()) return;
    if (QCoreApplication::instance()) {
        RunEventsFor(ms, this, &ChildProcess::ended);
    } else {
        process_.waitForFinished(ms);
    }
}

void ChildProcess::forget() {
    if (pid_ > 0) UnregisterLive(pid_);
}

}  // namespace qn
