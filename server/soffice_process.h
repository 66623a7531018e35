#pragma once
// A headless LibreOffice process of our own: its own session and process group (no terminal),
// its own profile and temporary folder, killed with the server; inside a sandbox when given one.
// LibreOffice's chatter goes to /dev/null; none of our descriptors leak into it.

#include <sys/types.h>
#include <QString>
#include <QStringList>

#include <atomic>

namespace qn::server {

class SofficeProcess {
  public:
    SofficeProcess() = default;
    ~SofficeProcess() { kill(); }
    SofficeProcess(const SofficeProcess&) = delete;
    SofficeProcess& operator=(const SofficeProcess&) = delete;

    // Starts soffice.bin listening on the named pipe, with `tempFolder` as its temporary folder
    // (TMPDIR, TMP, TEMP), run by the `sandbox` command (its program and arguments) when that
    // is not empty. `dataLimitBytes` > 0 bounds the data of each of its processes
    // (RLIMIT_DATA: unlike RLIMIT_AS it leaves LibreOffice's address-space reservations alone,
    // needs no privilege and holds inside the sandbox). Must be called from a thread that lives as
    // long as the process (the death signal follows the thread that forked). Throws RuntimeError
    // when the program cannot be started.
    void start(const QString& profileUrl, const QString& pipeName, const QString& tempFolder,
               const QStringList& sandbox = {}, qint64 dataLimitBytes = 0);

    // True while the process runs; reaps it when it has ended.
    bool running();
    // Its exit status once ended (-1 while running or when killed by a signal).
    int exitCode() const { return exitCode_; }

    // Kills the whole process group and reaps the process. Safe from any thread, any time.
    void kill();
    // Only sends SIGKILL to the group, for a watchdog on another thread; kill() reaps later.
    void signalKill() const;

    pid_t pid() const { return pid_; }

    // Kills the group of every soffice this process runs; async-signal-safe, for a
    // termination signal handler.
    static void killAllFromSignalHandler();

    // The program to run: $QN_SOFFICE or LibreOffice's soffice.bin.
    static QString program();

  private:
    std::atomic<pid_t> pid_ = -1;
    int exitCode_ = -1;
};

}  // namespace qn::server
