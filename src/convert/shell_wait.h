#pragma once
// Runs a program from a command line and waits for its end while the window stays live. While
// it runs, a progress bar shows a waiting notice after 50 polls and a value that creeps forward
// every 150 polls.

#include <QByteArray>
#include <QString>
#include <optional>

namespace qn {

class ProgressDisplay;

struct ShellWaitOptions {
    int pollIntervalMs = 100;
    // After this the program's whole process group is killed (values below 1 count as 1).
    int timeoutSeconds = 600;
    // When set, the program's standard output and error, merged, are kept here (their last
    // kCapturedOutputBytes) instead of passing through.
    QByteArray* output = nullptr;
};

inline constexpr qsizetype kCapturedOutputBytes = 64 * 1024;

// Results that are not the program's own exit code (0 to 255, or 128 + signal number).
// The time limit passed; the program was killed.
constexpr int kConverterTimedOut = -1;
// The application is quitting while the program ran; the program was killed.
constexpr int kConverterAbandoned = -2;

// The window style of the show-window numbering, 0 to 6; anything else, or none, is 6.
// Console programs get no window on Linux, so the value has no effect beyond this.
int NormalizeWindowStyle(std::optional<int> windowStyle);

// The bar text at poll `counter` (counted from 1), or nothing before the 50th poll:
// savedText, ", " when savedText is not empty, "Please wait.. " and counter - 50.
std::optional<QString> WaitNoticeText(const QString& savedText, int counter);

// The bar value set at poll `counter`, or nothing when it does not move at that poll (before the
// 50th poll, between every 150th, and for a share count below 1). It starts at startValue and
// grows by 100 / shareCount / 10 (rounded half to even) every 150 polls, up to the cap
// 100 / shareCount + startValue - step (rounded the same way) and never above 100.
std::optional<double> CreepingValue(int counter, int startValue, int shareCount);

// The bar text once the program has ended: savedText, or "Progress Bar" when it is empty.
QString RestoredText(const QString& savedText);

// The last line of captured output that is not blank, trimmed; empty when there is none.
QString LastOutputLine(const QByteArray& output);

// Starts the program of `commandLine` (split by SplitCommandLine, no shell) and waits for its
// end. Returns its exit code; when it cannot be started, at once and touching nothing,
// the runtime error number + kObjectErrorBase (53 not found gives -2147221451); and
// kConverterTimedOut or kConverterAbandoned as described above. Without a bar no display is
// touched; with one, the text is restored at the end and the value is left where it is.
int ShellWait(const QString& commandLine, std::optional<int> windowStyle, ProgressDisplay* bar,
              const QString& savedText, int startValue, int shareCount,
              const ShellWaitOptions& options = {});

}  // namespace qn
