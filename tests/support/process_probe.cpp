/*
 * Inspects running processes through Linux's /proc for tests. Children are read from each thread's
 * children list, and OfficeOf searches them breadth-first for soffice.bin. Socket paths come from
 * matching a process's descriptor links against the system's Unix socket table. The environment
 * and thread states are read from the process's own files.
 */
#include "process_probe.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QThread>

namespace qn::test {

QList<pid_t> ChildrenOf(pid_t pid) {
    QList<pid_t> children;
    const QString folder = QStringLiteral("/proc/%1/task").arg(pid);
    // Each thread lists only the children it forked, so every task is read to collect them all;
    // the ids are space-separated.
    for (const QString& task : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(folder + QLatin1Char('/') + task + QStringLiteral("/children"));
        if (!file.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& child : file.readAll().split(' '))
            if (!child.trimmed().isEmpty()) children.append(child.trimmed().toInt());
    }
    return children;
}

pid_t OfficeOf(pid_t server) {
    // Treated as a queue, this finds the shallowest soffice.bin first; the name is compared with
    // the whole comm file, trimmed.
    QList<pid_t> next = ChildrenOf(server);
    while (!next.isEmpty()) {
        const pid_t pid = next.takeFirst();
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "soffice.bin") return pid;
        next += ChildrenOf(pid);
    }
    return 0;
}

QStringList SocketPathsOf(pid_t pid) {
    // Socket inode -> path, for every bound Unix socket on the system.
    QHash<QByteArray, QString> paths;
    QFile table(QStringLiteral("/proc/net/unix"));
    if (table.open(QIODevice::ReadOnly)) {
        table.readLine();  // header
        while (!table.atEnd()) {
            const QList<QByteArray> fields = table.readLine().simplified().split(' ');
            // The columns are Num, RefCount, Protocol, Flags, Type, St, Inode, Path; sockets
            // without a bound path have only seven fields and are skipped.
            if (fields.size() >= 8) paths.insert(fields[6], QFile::decodeName(fields[7]));
        }
    }
    QStringList result;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char buffer[256];
        const ssize_t n =
            readlink(QFile::encodeName(fds + '/' + fd).constData(), buffer, sizeof buffer - 1);
        if (n <= 0) continue;
        const QByteArray text(buffer, n);
        if (!text.startsWith("socket:[")) continue;
        // For a link "socket:[12345]", the slice drops "socket:[" and "]" to leave the inode
        // "12345".
        const QString path = paths.value(text.mid(8, text.size() - 9));
        // One socket held through several descriptors is listed once.
        if (!path.isEmpty() && !result.contains(path)) result.append(path);
    }
    return result;
}

QByteArray EnvironmentOf(pid_t pid, const QByteArray& name) {
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray& entry : file.readAll().split('\0'))
        if (entry.startsWith(name + '=')) return entry.mid(name.size() + 1);
    return {};
}

bool WaitUntilEnded(pid_t pid, int timeoutMs) {
    // Ended once every thread has: a leader can be a zombie while the others still run.
    const auto running = [pid] {
        const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(tasks + QLatin1Char('/') + task + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            const QByteArray text = stat.readAll();
            // The command name in parentheses may itself hold spaces or parentheses, so the state
            // letter is read two bytes past the last ')': "1234 (soffice.bin) S ..." gives "S".
            const int close = text.lastIndexOf(')');
            const QByteArray state = close > 0 ? text.mid(close + 2, 1) : QByteArray();
            // A thread whose stat cannot be read is skipped, and a process with no task folder
            // counts as ended.
            if (state != "Z" && state != "X") return true;
        }
        return false;
    };
    const QDeadlineTimer deadline(timeoutMs);
    while (running()) {
        if (deadline.hasExpired()) return false;
        // Polls every 20 ms until no thread runs or the deadline passes.
        QThread::msleep(20);
    }
    return true;
}

}  // namespace qn::test
