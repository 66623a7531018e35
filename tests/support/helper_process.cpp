/*
 * Lets a test program act as its own helper process. A rerun of the same executable with the
 * helper option picks its function by name and exits with that function's code, while
 * HelperProcess starts, watches and ends such a run. The test and the helper talk through the
 * helper's standard streams: the helper prints "ready" and holds until its input reaches end of
 * file, and everything it writes collects in said_.
 */
#include "helper_process.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace qn::test {

namespace {
constexpr char kOption[] = "--qn-helper=";

QStringList ownCommandLine() {
    // The command line is read from /proc because this runs from a namespace-scope initializer,
    // before main has handed over its arguments.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QStringList args;
    for (const QByteArray& arg : QByteArray::fromStdString(all).split('\0'))
        args << QString::fromLocal8Bit(arg);
    // Each argument ends in a NUL, so splitting leaves one empty entry at the end.
    if (!args.isEmpty() && args.last().isEmpty()) args.removeLast();
    return args;
}
}  // namespace

bool RunHelperIfAsked(const std::map<QString, HelperMain>& helpers) {
    const QStringList args = ownCommandLine();
    if (args.size() < 2 || !args[1].startsWith(QLatin1String(kOption))) return false;
    const auto helper = helpers.find(args[1].mid(int(std::strlen(kOption))));
    if (helper == helpers.end()) {
        std::fprintf(stderr, "no helper named %s\n", qPrintable(args[1]));
        std::fflush(stderr);
        ::_exit(127);
    }
    const int code = helper->second(args.mid(2));
    // _exit skips static destructors and atexit handlers, so no tests run, but it does not flush
    // stdio buffers; the streams are flushed here for that reason.
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(code);
}

void ReadyThenHold() {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    char buffer[64];
    // Returns when read reports end of file, which happens after finish() closes the helper's
    // input, or when read fails.
    while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
}

HelperProcess::HelperProcess(const QString& name, const QStringList& args) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // The link target of /proc/self/exe is this same executable.
    process_.start(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget(),
                   QStringList{QLatin1String(kOption) + name} + args);
    process_.waitForStarted(10000);
}

HelperProcess::~HelperProcess() {
    if (process_.state() != QProcess::NotRunning) kill();
}

bool HelperProcess::waitUntilReady(int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    // Output is gathered into said_ because "ready" may arrive across several reads.
    while (!said_.contains("ready\n")) {
        if (process_.state() == QProcess::NotRunning || deadline.hasExpired()) return false;
        // Each wait lasts at least 1 ms; the loop, not this call, enforces the deadline.
        if (process_.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            said_ += process_.readAll();
    }
    return true;
}

int HelperProcess::finish(int timeoutMs) {
    // Closing the write channel gives the helper end of file, which ends ReadyThenHold.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(timeoutMs)) {
        kill();
        return -1;
    }
    said_ += process_.readAll();
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

void HelperProcess::kill() {
    process_.kill();
    process_.waitForFinished(10000);
    said_ += process_.readAll();
}

QString HelperProcess::output() {
    said_ += process_.readAll();
    return QString::fromLocal8Bit(said_);
}

}  // namespace qn::test
