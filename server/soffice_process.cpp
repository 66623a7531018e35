#include "soffice_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <iterator>
#include <vector>

#include "platform/runtime_error.h"

namespace qn::server {

namespace {
// The running soffice, for the signal handler (one engine per server process).
std::atomic<pid_t> currentGroup = -1;

void forgetGroup(pid_t group) {
    currentGroup.compare_exchange_strong(group, -1);
}

// The child makes its group itself (setsid); until it has, only the child itself exists to kill.
void killGroup(pid_t leader) {
    ::kill(-leader, SIGKILL);
    ::kill(leader, SIGKILL);
}
}  // namespace

void SofficeProcess::killAllFromSignalHandler() {
    const pid_t group = currentGroup.load();
    if (group > 0) killGroup(group);
}

QString SofficeProcess::program() {
    const QByteArray custom = qgetenv("QN_SOFFICE");
    if (!custom.isEmpty()) return QString::fromLocal8Bit(custom);
    return QStringLiteral("/usr/lib/libreoffice/program/soffice.bin");
}

namespace {

// Our environment, with the temporary folder LibreOffice uses (a luNNNN.tmp per process, left
// behind when it is killed) pointing at `tempFolder`.
std::vector<QByteArray> environmentWithTemp(const QString& tempFolder) {
    static const char* const kNames[] = {"TMPDIR=", "TMP=", "TEMP="};
    std::vector<QByteArray> env;
    for (char** entry = environ; *entry; ++entry) {
        const QByteArray text(*entry);
        if (std::none_of(std::begin(kNames), std::end(kNames),
                         [&](const char* name) { return text.startsWith(name); }))
            env.push_back(text);
    }
    for (const char* name : kNames) env.push_back(name + QFile::encodeName(tempFolder));
    return env;
}

}  // namespace

void SofficeProcess::start(const QString& profileUrl, const QString& pipeName,
                           const QString& tempFolder, const QStringList& sandbox,
                           qint64 dataLimitBytes) {
    kill();
    const QByteArray exe = program().toLocal8Bit();
    if (!QFileInfo(program()).isExecutable())
        throw RuntimeError(err::kFileNotFound,
                           QStringLiteral("LibreOffice was not found at %1.").arg(program()));

    // Everything the child needs is built before fork(): only async-signal-safe calls after it.
    const std::vector<QByteArray> office = {
        exe,
        "--headless",
        "--invisible",
        "--nologo",
        "--norestore",
        "--nodefault",
        "--nolockcheck",
        "--nofirststartwizard",
        ("-env:UserInstallation=" + profileUrl).toUtf8(),
        ("--accept=pipe,name=" + pipeName + ";urp;StarOffice.ComponentContext").toUtf8(),
    };
    std::vector<QByteArray> args;
    for (const QString& word : sandbox) args.push_back(QFile::encodeName(word));
    args.insert(args.end(), office.begin(), office.end());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> env = environmentWithTemp(tempFolder);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t parent = getpid();
    const QByteArray logPath = qgetenv("QN_SOFFICE_LOG");

    const pid_t pid = fork();
    if (pid < 0)
        throw RuntimeError(err::kPermissionDenied, QStringLiteral("LibreOffice could not be "
                                                                  "started: fork failed."));
    if (pid == 0) {
        // A session of its own: no terminal to reach, and a process group to kill it all by.
        setsid();
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        if (!logPath.isEmpty()) {
            const int log = open(logPath.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (log >= 0) {
                dup2(log, 1);
                dup2(log, 2);
            }
        }
        if (dataLimitBytes > 0) {
            const rlimit limit{rlim_t(dataLimitBytes), rlim_t(dataLimitBytes)};
            setrlimit(RLIMIT_DATA, &limit);
        }
        syscall(SYS_close_range, 3U, ~0U, 0U);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    pid_ = pid;
    currentGroup = pid;
    exitCode_ = -1;
}

bool SofficeProcess::running() {
    if (pid_ <= 0) return false;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    if (r == pid_) exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Helpers it may have started go with it. (Reaped: its own pid may be someone else's now.)
    ::kill(-pid_, SIGKILL);
    forgetGroup(pid_);
    pid_ = -1;
    return false;
}

void SofficeProcess::signalKill() const {
    const pid_t pid = pid_;
    if (pid > 0) killGroup(pid);
}

void SofficeProcess::kill() {
    if (pid_ <= 0) return;
    killGroup(pid_);
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    forgetGroup(pid_);
    pid_ = -1;
}

}  // namespace qn::server
