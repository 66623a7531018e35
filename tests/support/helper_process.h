#pragma once
// A second process for tests that need a real one: the test program runs itself again with
// "--qn-helper=NAME ARG...", and instead of its tests runs the helper function registered
// under NAME. A helper that holds something (a lock, a transaction) says "ready" and holds it
// until the test closes its input or kills it.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>

namespace qn::test {

using HelperMain = std::function<int(const QStringList& args)>;

// When this process was started as a helper, runs it and exits with its code; otherwise
// returns false. Call it from a namespace-scope initializer of the test file, so it runs
// before the tests would:
//   const bool kHelpers = test::RunHelperIfAsked({{"hold-x", holdX}});
bool RunHelperIfAsked(const std::map<QString, HelperMain>& helpers);

// In a helper: says "ready" to the test, then waits until the test closes the helper's input.
void ReadyThenHold();

// One helper process of this test program, in this process's environment.
class HelperProcess {
  public:
    explicit HelperProcess(const QString& name, const QStringList& args = {});
    // Kills it when it still runs.
    ~HelperProcess();
    HelperProcess(const HelperProcess&) = delete;
    HelperProcess& operator=(const HelperProcess&) = delete;

    // Waits for its "ready"; false when it ended or did not say it in time (output() tells).
    bool waitUntilReady(int timeoutMs = 10000);
    // Closes its input and waits for its end: its exit code, or -1 after a crash or a timeout.
    int finish(int timeoutMs = 30000);
    // Ends it at once, as a crash would, and waits until it is gone.
    void kill();
    qint64 pid() const { return process_.processId(); }
    // All it wrote to its output and error streams so far.
    QString output();

  private:
    QProcess process_;
    QByteArray said_;
};

}  // namespace qn::test
