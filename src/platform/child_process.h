#pragma once
// A program started without a shell. It runs in a process group of its own, so that it and
// everything it starts can be killed at once, and it is killed when the thread that started it
// ends (PR_SET_PDEATHSIG). Groups still alive when the program exits are killed then, so no
// child outlives the program.

#include <QObject>
#include <QProcess>
#include <QStringList>

namespace qn {

class ChildProcess : public QObject {
    Q_OBJECT
  public:
    explicit ChildProcess(QObject* parent = nullptr);
    // Kills the group when it is still running.
    ~ChildProcess() override;

    // Starts arguments[0] with the remaining arguments; a name without "/" is looked up in PATH.
    // Standard input and output are the null device; standard error is passed through.
    // Returns 0 when the start is under way, or the runtime error number why it cannot start:
    // 5 for an empty list, 53 for a program that is not there, 70 for one that may not be run.
    int start(const QStringList& arguments);
    // Before start(): standard output and error go, merged, to a pipe read through process().
    void captureOutput();

    bool isRunning() const;
    // The start failed after it was under way (for example an exec format error): the error
    // number as start() gives it, or 0.
    int startFailureNumber() const { return startFailureNumber_; }
    qint64 processId() const { return pid_; }
    // The exit code as a shell reports it: the program's own code, or 128 + the signal number
    // when a signal ended it. -1 while it runs or when it never ran.
    int exitCode() const;

    // Sends SIGKILL to the whole group. Does nothing once the program has ended.
    void killGroup();
    // Waits, keeping events running, up to `ms` milliseconds for the end.
    void waitForEnd(int ms);

    QProcess& process() { return process_; }

  Q_SIGNALS:
    // The program ended or could not be started.
    void ended();

  private:
    void forget();

    QProcess process_;
    qint64 pid_ = 0;
    int startFailureNumber_ = 0;
};

// Why `program` cannot be started: 53 not there, 70 a folder or not executable, 5 empty, or 0.
int StartFailureNumber(const QString& program);

// Kills the group of every child still running. Runs at program exit on its own.
void KillAllChildren();

}  // namespace qn
