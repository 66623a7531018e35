#include "process_tree_usage.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QList>
#include <algorithm>

namespace qn::server {

namespace {
constexpr int kMaxProcesses = 256;  // more than LibreOffice ever starts

// A small /proc file whole; empty when the process has gone.
QByteArray readProcFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    QByteArray text(4096, Qt::Uninitialized);
    qsizetype used = 0;
    for (;;) {
        if (used == text.size()) text.resize(text.size() * 2);
        const ssize_t n = ::read(fd, text.data() + used, size_t(text.size() - used));
        if (n <= 0) break;
        used += n;
    }
    ::close(fd);
    text.truncate(used);
    return text;
}

QByteArray procPath(pid_t pid, const char* rest) {
    return "/proc/" + QByteArray::number(pid) + rest;
}

// utime + stime: the 12th and 13th fields after the name, which may hold spaces.
qint64 cpuTicksOf(const QByteArray& stat) {
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : 0;
}

// statm's sixth field: data and stack, in pages.
qint64 dataBytesOf(pid_t pid) {
    const QList<QByteArray> fields = readProcFile(procPath(pid, "/statm")).split(' ');
    return fields.size() > 5 ? fields[5].toLongLong() * ::sysconf(_SC_PAGESIZE) : 0;
}

// Children of every thread: a process may start one from any of them.
QList<pid_t> childrenOf(pid_t pid) {
    QList<pid_t> children;
    DIR* tasks = ::opendir(procPath(pid, "/task").constData());
    if (!tasks) return children;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        const QByteArray list =
            readProcFile(procPath(pid, "/task/") + task->d_name + QByteArray("/children"));
        for (const QByteArray& word : list.simplified().split(' '))
            if (const pid_t child = pid_t(word.toInt()); child > 0) children.append(child);
    }
    ::closedir(tasks);
    return children;
}
}  // namespace

ProcessTreeUsage ReadProcessTreeUsage(pid_t root) {
    ProcessTreeUsage usage;
    if (root <= 0) return usage;
    QList<pid_t> pending{root};
    while (!pending.isEmpty() && usage.processes < kMaxProcesses) {
        const pid_t pid = pending.takeLast();
        const QByteArray stat = readProcFile(procPath(pid, "/stat"));
        if (stat.isEmpty()) continue;
        ++usage.processes;
        usage.cpuTicks += cpuTicksOf(stat);
        usage.largestDataBytes = std::max(usage.largestDataBytes, dataBytesOf(pid));
        pending.append(childrenOf(pid));
    }
    return usage;
}

}  // namespace qn::server
