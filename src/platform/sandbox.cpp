#include "platform/sandbox.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStandardPaths>
#include <cerrno>
#include <mutex>
#include <vector>

namespace qn {

namespace {

// A sandbox that does not come up within this is as good as none.
constexpr int kProbeTimeoutMs = 5000;

QString findProgram() {
    if (qEnvironmentVariableIsSet("QN_BWRAP")) return qEnvironmentVariable("QN_BWRAP");
    return QStandardPaths::findExecutable(QStringLiteral("bwrap"));
}

// Runs `argv` with everything but its exit status thrown away; its status, or -1 when it
// could not be run or did not end in time (it is killed then).
int runQuietly(const QStringList& arguments) {
    std::vector<QByteArray> bytes;
    for (const QString& argument : arguments) bytes.push_back(QFile::encodeName(argument));
    std::vector<char*> argv;
    for (QByteArray& b : bytes) argv.push_back(b.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        syscall(SYS_close_range, 3U, ~0U, 0U);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // A bounded wait that sleeps in poll(): the descriptor becomes readable when it ends.
    const int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
    bool ended = true;
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        int n;
        while ((n = poll(&p, 1, kProbeTimeoutMs)) < 0 && errno == EINTR) {
        }
        ended = n > 0;
        ::close(pidfd);
    }
    if (!ended) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

SandboxSupport probe(const QString& program) {
    SandboxSupport support;
    support.program = program;
    if (support.program.isEmpty() || !QFileInfo(support.program).isExecutable()) {
        support.problem = QStringLiteral("bubblewrap (bwrap) is not installed");
        return support;
    }
    const QString truePath = QStringLiteral("/usr/bin/true");
    const QStringList arguments =
        QStringList{support.program} + SandboxBaseArguments() + QStringList{truePath};
    if (runQuietly(arguments) != 0)
        support.problem = QStringLiteral(
            "bubblewrap (bwrap) cannot make one here (are user "
            "namespaces turned off?)");
    return support;
}

}  // namespace

SandboxSupport ProbeSandbox() {
    // Once per program: a test that names another one gets its own answer.
    static std::mutex mutex;
    static QHash<QString, SandboxSupport> known;
    const QString program = findProgram();
    std::lock_guard lock(mutex);
    auto found = known.find(program);
    if (found == known.end()) found = known.insert(program, probe(program));
    return *found;
}

QStringList SandboxBaseArguments() {
    QStringList args{
        // No network, no other processes to see or signal, no capabilities; it goes with us.
        // (No --new-session: the caller's process group must hold all of it, to kill it at once;
        // the caller gives it no terminal instead.)
        QStringLiteral("--unshare-all"),
        QStringLiteral("--die-with-parent"),
        QStringLiteral("--cap-drop"),
        QStringLiteral("ALL"),
        QStringLiteral("--ro-bind"),
        QStringLiteral("/usr"),
        QStringLiteral("/usr"),
        QStringLiteral("--ro-bind"),
        QStringLiteral("/etc"),
        QStringLiteral("/etc"),
        // The fonts' cache, so LibreOffice does not scan every font at each start.
        QStringLiteral("--ro-bind-try"),
        QStringLiteral("/var/cache/fontconfig"),
        QStringLiteral("/var/cache/fontconfig"),
        QStringLiteral("--proc"),
        QStringLiteral("/proc"),
        QStringLiteral("--dev"),
        QStringLiteral("/dev"),
    };
    // The merged-/usr links (or, on an older system, the folders themselves).
    for (const char* name : {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"}) {
        const QFileInfo info(QString::fromLatin1(name));
        if (info.isSymLink())
            args << QStringLiteral("--symlink") << info.symLinkTarget() << info.filePath();
        else if (info.isDir())
            args << QStringLiteral("--ro-bind") << info.filePath() << info.filePath();
    }
    return args;
}

}  // namespace qn
