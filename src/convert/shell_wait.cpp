/*
 * Runs a converter program as a child process with its own temporary folder, polling it until it
 * ends, times out or the application quits. Each poll waits up to the interval, gathers captured
 * output, then updates the bar through WaitNoticeText and CreepingValue. Every way out after a
 * successful start goes through finish, which gathers the last output and restores the bar's text;
 * a time-out or a quit first kills the process group.
 */
#include "convert/shell_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcessEnvironment>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "convert/progress_display.h"
#include "platform/child_process.h"
#include "platform/command_line.h"
#include "platform/event_pump.h"
#include "platform/exit_cleanup.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {

// From this poll on the notice shows, and the notice's count and the value's steps are measured
// from it.
constexpr int kNoticeFromPoll = 50;
constexpr int kPollsPerStep = 150;
constexpr int kMaxStyle = 6;
// How long a killed process group gets to end before the wait returns anyway.
constexpr int kKilledEndMs = 5000;

// Integer conversion as the runtime does it: to nearest, ties to even.
int RoundHalfEven(double value) {
    // nearbyint follows the current rounding mode, which by default rounds to nearest with ties to
    // even, so 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}

// Once the application is told to quit, every event loop returns at once, so a poll would spin.
bool ApplicationQuitting() {
    if (!QCoreApplication::instance()) return false;
    QEventLoop probe;
    QTimer::singleShot(0, &probe, &QEventLoop::quit);
    // The zero-delay timer quits the probe normally with 0; -1 means exec() returned without
    // running because the application is already quitting.
    return probe.exec() == -1;
}

}  // namespace

int NormalizeWindowStyle(std::optional<int> windowStyle) {
    if (!windowStyle || *windowStyle < 0 || *windowStyle > kMaxStyle) return kMaxStyle;
    return *windowStyle;
}

std::optional<QString> WaitNoticeText(const QString& savedText, int counter) {
    if (counter < kNoticeFromPoll) return std::nullopt;
    QString text = savedText;
    if (!savedText.isEmpty()) text += QStringLiteral(", ");
    // At poll 50 with savedText "Doc 1" this gives "Doc 1, Please wait.. 0", at poll 51 "Doc 1,
    // Please wait.. 1".
    return text + QStringLiteral("Please wait.. ") + QString::number(counter - kNoticeFromPoll);
}

std::optional<double> CreepingValue(int counter, int startValue, int shareCount) {
    if (counter < kNoticeFromPoll || shareCount < 1) return std::nullopt;
    const int since = counter - kNoticeFromPoll;
    if (since % kPollsPerStep != 0) return std::nullopt;
    const double share = 100.0 / shareCount;
    // With shareCount 4 and startValue 25: share 25, step round(2.5) = 2, cap round(48) = 48;
    // polls 50, 200, 350 give 25, 27, 29, and from the twelfth step (49) the value stays at 48.
    const int step = RoundHalfEven(share / 10);
    const int cap = RoundHalfEven(share + startValue - step);
    const double value = static_cast<double>(since / kPollsPerStep) * step + startValue;
    // The cap of the last document lies above the bar's maximum.
    return std::min(value >= cap ? static_cast<double>(cap) : value, 100.0);
}

QString RestoredText(const QString& savedText) {
    return savedText.isEmpty() ? QStringLiteral("Progress Bar") : savedText;
}

QString LastOutputLine(const QByteArray& output) {
    const QList<QByteArray> lines = output.trimmed().split('\n');
    return lines.isEmpty() ? QString() : QString::fromUtf8(lines.last().trimmed());
}

int ShellWait(const QString& commandLine, std::optional<int> windowStyle, ProgressDisplay* bar,
              const QString& savedText, int startValue, int shareCount,
              const ShellWaitOptions& options) {
    NormalizeWindowStyle(windowStyle);
    // The program's own temporary files go to a folder of ours, so a program killed midway
    // leaves nothing in the system's temporary folder. Declared before the child: the child
    // has ended (its destructor waits) before the folder goes.
    const ScratchFolder scratch("quennivar-run");
    ChildProcess child;
    if (options.output) child.captureOutput();
    // The child inherits the whole system environment with only TMPDIR replaced.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", scratch.path());
    child.process().setProcessEnvironment(environment);
    // A failure to start returns here, before the clock starts and before the bar is touched.
    if (const int number = child.start(SplitCommandLine(commandLine))) {
        return number + err::kObjectErrorBase;
    }
    // Both values are clamped to at least 1, so an interval or a time-out of 0 or less cannot make
    // the loop spin or end at once.
    const int interval = std::max(1, options.pollIntervalMs);
    const qint64 limitMs = static_cast<qint64>(std::max(1, options.timeoutSeconds)) * 1000;
    QElapsedTimer clock;
    clock.start();

    const auto collect = [&] {
        if (!options.output) return;
        *options.output += child.process().readAll();
        // Trimmed from the front after every read, so only the newest 64 KiB survive, and
        // LastOutputLine then sees the program's last words.
        if (options.output->size() > kCapturedOutputBytes)
            *options.output = options.output->right(kCapturedOutputBytes);
    };
    const auto finish = [&](int result) {
        collect();
        if (bar) bar->setText(RestoredText(savedText));
        return result;
    };
    const auto killAndFinish = [&](int result) {
        child.killGroup();
        // After killing the group the wait is bounded by kKilledEndMs; finish then gathers
        // whatever output arrived meanwhile.
        child.waitForEnd(kKilledEndMs);
        return finish(result);
    };

    int counter = 0;
    for (;;) {
        // Returns once the child ends or the interval passes, so each pass of the loop is one
        // poll.
        child.waitForEnd(interval);
        collect();
        // A start failure reported only after start() returned also leaves here at once.
        if (child.startFailureNumber()) return child.startFailureNumber() + err::kObjectErrorBase;
        if (child.isRunning() && ApplicationQuitting()) return killAndFinish(kConverterAbandoned);
        if (bar) {
            ++counter;
            if (const auto text = WaitNoticeText(savedText, counter)) {
                bar->setText(*text);
                if (const auto value = CreepingValue(counter, startValue, shareCount)) {
                    bar->setValue(*value);
                }
                // Events are let run only with a bar and from the 50th poll on.
                LetEventsRun();
            }
        }
        // The end is checked after the bar update, so the last poll still counts; the time limit
        // is checked only while the child runs.
        if (!child.isRunning()) break;
        if (clock.elapsed() >= limitMs) return killAndFinish(kConverterTimedOut);
    }
    // The child's exit code, after the last output is gathered and the bar text restored.
    return finish(child.exitCode());
}

}  // namespace qn
