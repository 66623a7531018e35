// The converter wait: the display rules, the run of a real process, start failures, the time
// limit, and that no child outlives the program.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <variant>
#include <vector>

#include "convert/progress_display.h"
#include "convert/shell_wait.h"
#include "platform/child_process.h"
#include "platform/command_line.h"
#include "platform/event_pump.h"
#include "platform/runtime_error.h"

namespace qn {
namespace {

// QCoreApplication keeps references to argc and argv for its lifetime, so both are static; the
// application is made once, and only if none exists yet.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "shell_wait_test";
    static char* argv[] = {name, nullptr};
    static auto* app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}

// A bar that records every change in order; onText may react to a text.
class RecordingBar : public ProgressDisplay {
  public:
    using Event = std::variant<QString, double>;
    QString text() const override { return text_; }
    void setText(const QString& text) override {
        text_ = text;
        events.emplace_back(text);
        // The event is recorded before onText runs, so a text that makes the callback throw or
        // write a flag still shows in events.
        if (onText) onText(text);
    }
    double value() const override { return value_; }
    void setValue(double value) override {
        value_ = value;
        events.emplace_back(value);
    }

    std::vector<QString> texts() const {
        std::vector<QString> out;
        for (const auto& e : events)
            if (auto* t = std::get_if<QString>(&e)) out.push_back(*t);
        return out;
    }
    std::vector<double> values() const {
        std::vector<double> out;
        for (const auto& e : events)
            if (auto* v = std::get_if<double>(&e)) out.push_back(*v);
        return out;
    }

    std::vector<Event> events;
    std::function<void(const QString&)> onText;

  private:
    QString text_;
    double value_ = 0;
};

QString Quoted(const QStringList& arguments) {
    QStringList quoted;
    for (const QString& a : arguments) quoted << QuoteCommandLineArgument(a);
    return quoted.join(u' ');
}

// Alive and not a zombie left for a parent that does not reap.
bool IsAlive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    // In /proc/<pid>/stat the state letter comes two characters after the last ')', which closes
    // the command name even when that name holds ')'; no file means the process is gone and
    // reaped.
    return close >= 0 && line.size() > close + 2 && line[close + 2] != 'Z';
}

// Bounded: a SIGKILL takes effect at once, but delivery is asynchronous.
bool EndsSoon(qint64 pid) {
    // At most 500 checks 10 ms apart, about five seconds.
    for (int i = 0; i < 500 && IsAlive(pid); ++i) QThread::msleep(10);
    return !IsAlive(pid);
}

// The child writes its pid file while the test is already reading, so an empty or partial file is
// retried; 0 means none appeared in about five seconds.
qint64 ReadPid(const QString& path) {
    for (int i = 0; i < 500; ++i) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const qint64 pid = file.readAll().trimmed().toLongLong(&ok);
            if (ok) return pid;
        }
        QThread::msleep(10);
    }
    return 0;
}

// ---- The display rules ----------------------------------------------------------------------

TEST(ShellWaitRules, WindowStyleOutsideZeroToSixIsSix) {
    EXPECT_EQ(NormalizeWindowStyle(std::nullopt), 6);
    EXPECT_EQ(NormalizeWindowStyle(7), 6);
    EXPECT_EQ(NormalizeWindowStyle(-1), 6);
    EXPECT_EQ(NormalizeWindowStyle(0), 0);
    EXPECT_EQ(NormalizeWindowStyle(3), 3);
    EXPECT_EQ(NormalizeWindowStyle(6), 6);
}

// The notice counts from the fiftieth poll: poll 1234 shows 1234 - 50 = 1184.
TEST(ShellWaitRules, NoticeStartsAtTheFiftiethPoll) {
    EXPECT_EQ(WaitNoticeText("Processing: a.doc", 1), std::nullopt);
    EXPECT_EQ(WaitNoticeText("Processing: a.doc", 49), std::nullopt);
    EXPECT_EQ(WaitNoticeText("Processing: a.doc", 50), "Processing: a.doc, Please wait.. 0");
    EXPECT_EQ(WaitNoticeText("Processing: a.doc", 51), "Processing: a.doc, Please wait.. 1");
    EXPECT_EQ(WaitNoticeText("", 50), "Please wait.. 0");
    EXPECT_EQ(WaitNoticeText("", 1234), "Please wait.. 1184");
    EXPECT_EQ(RestoredText("Processing: a.doc"), "Processing: a.doc");
    EXPECT_EQ(RestoredText(""), "Progress Bar");
}

// shares and start are the last two numbers ShellWait takes before its options, start first.
struct CreepCase {
    int shares;
    int start;
    std::vector<double> values;  // at polls 50, 200, 350, ...
};

// From the fiftieth poll on, each 150 polls add 100 / shares / 10, itself rounded, until the value
// stops: for 4 shares the step 2.5 rounds to 2, giving 25, 27, 29, and for 20 shares 0.5 rounds to
// 0, so the value stays 5.
TEST(ShellWaitRules, ValueCreepsByTheTableAndStopsAtCapAndHundred) {
    const CreepCase cases[] = {
        // The last document's cap (190) lies above the bar: held at 100.
        {1, 100, {100, 100, 100, 100}},
        {3, 33, {33, 36, 39, 42, 45, 48, 51, 54, 57, 60, 63, 63, 63}},
        {4, 25, {25, 27, 29, 31, 33, 35, 37, 39, 41, 43, 45, 47, 48, 48}},
        {15, 7, {7, 8, 9, 10, 11, 12, 13, 13, 13}},
        {20, 5, {5, 5, 5, 5}},
        // 100 / 4 / 10 = 2.5 and 100 / 8 / 10 = 1.25: ties and fractions round half to even.
        {8, 50, {50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 62}},
        {2, 50, {50, 55, 60, 65, 70, 75, 80, 85, 90, 95, 95}},
    };
    for (const auto& c : cases) {
        for (size_t k = 0; k < c.values.size(); ++k) {
            const int counter = 50 + 150 * static_cast<int>(k);
            EXPECT_EQ(CreepingValue(counter, c.start, c.shares), c.values[k])
                << "n=" << c.shares << " poll " << counter;
        }
    }
}

// A value comes only when the counter is 50 plus a multiple of 150: 1700 is eleven steps, 25 + 11
// * 2 = 47, and 1850 would be 49, held at the cap 48; zero shares gives none.
TEST(ShellWaitRules, ValueMovesOnlyEveryHundredFiftyPolls) {
    for (int counter : {1, 49, 51, 199, 201, 349}) {
        EXPECT_EQ(CreepingValue(counter, 25, 4), std::nullopt) << counter;
    }
    // 185 seconds of 100 ms polls: the cap 48 is reached and kept.
    EXPECT_EQ(CreepingValue(1850, 25, 4), 48);
    EXPECT_EQ(CreepingValue(1700, 25, 4), 47);
    EXPECT_EQ(CreepingValue(50, 25, 0), std::nullopt);
}

// ---- A real process -------------------------------------------------------------------------

class ShellWaitRun : public ::testing::Test {
  protected:
    // ShellWait runs under an application, and the quitting test needs qApp to exist.
    static void SetUpTestSuite() { EnsureApplication(); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

// The child ends only when the bar has shown a given notice, so the sequence does not depend on
// how fast the polls run.
TEST_F(ShellWaitRun, ShowsEveryPollsNoticeAndTheCreepingValueThenRestoresTheText) {
    const QString flag = path("go");
    RecordingBar bar;
    bar.onText = [&](const QString& text) {
        if (text.endsWith("Please wait.. 400")) QFile(flag).open(QIODevice::WriteOnly);
    };
    const QString line =
        Quoted({"/bin/sh", "-c", "while [ ! -e \"$0\" ]; do sleep 0.01; done", flag});
    // One-millisecond polls keep the run short; the child ends only after the flag, so at least
    // notices 0 to 400 and the restored text arrive.
    const int code = ShellWait(line, 0, &bar, "Processing: a.doc", 25, 4, {.pollIntervalMs = 1});
    EXPECT_EQ(code, 0);

    const auto texts = bar.texts();
    ASSERT_GE(texts.size(), 402u);
    for (size_t i = 0; i + 1 < texts.size(); ++i) {
        ASSERT_EQ(texts[i], QString("Processing: a.doc, Please wait.. %1").arg(i)) << i;
    }
    EXPECT_EQ(texts.back(), "Processing: a.doc");
    const size_t notices = texts.size() - 1;
    const std::vector<double> expected = {25, 27, 29, 31, 33, 35, 37, 39, 41};
    const auto values = bar.values();
    // A value follows notices 0, 150, 300 and so on, so n notices bring (n - 1) / 150 + 1 values;
    // 401 notices give 3.
    ASSERT_EQ(values.size(), (notices - 1) / 150 + 1);
    EXPECT_TRUE(std::equal(values.begin(), values.end(), expected.begin()));
    // Each value follows the notice of its poll.
    EXPECT_EQ(std::get<double>(bar.events[1]), 25);
    // Notice 0 is event 0 and its value event 1; notices 1 to 150 take events 2 to 151, so the
    // value after notice 150 is event 152.
    EXPECT_EQ(std::get<double>(bar.events[152]), 27);
}

// With no saved text the notices are bare and the end shows "Progress Bar"; the first value is the
// start, 7.
TEST_F(ShellWaitRun, EmptySavedTextGivesBareNoticeAndProgressBarAtTheEnd) {
    const QString flag = path("go");
    RecordingBar bar;
    bar.onText = [&](const QString& text) {
        if (text == "Please wait.. 1") QFile(flag).open(QIODevice::WriteOnly);
    };
    const QString line =
        Quoted({"/bin/sh", "-c", "while [ ! -e \"$0\" ]; do sleep 0.01; done", flag});
    EXPECT_EQ(ShellWait(line, std::nullopt, &bar, "", 7, 15, {.pollIntervalMs = 1}), 0);
    const auto texts = bar.texts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0], "Please wait.. 0");
    EXPECT_EQ(texts[1], "Please wait.. 1");
    EXPECT_EQ(texts.back(), "Progress Bar");
    EXPECT_EQ(bar.values().front(), 7);
}

// A program that ends before the fiftieth poll gets no notice and no value, only the restored
// text; one ended by a signal reports 128 plus its number, as shells do.
TEST_F(ShellWaitRun, QuickProgramOnlyRestoresTheTextAndReturnsItsExitCode) {
    RecordingBar bar;
    EXPECT_EQ(ShellWait(Quoted({"/bin/sh", "-c", "exit 7"}), 0, &bar, "Processing: a.doc", 100, 1),
              7);
    ASSERT_EQ(bar.events.size(), 1u);
    EXPECT_EQ(std::get<QString>(bar.events[0]), "Processing: a.doc");
    EXPECT_EQ(ShellWait(Quoted({"/bin/sh", "-c", "exit 0"}), 0, nullptr, "", 0, 1), 0);
    EXPECT_EQ(ShellWait(Quoted({"/bin/sh", "-c", "kill -SEGV $$"}), 0, nullptr, "", 0, 1),
              128 + SIGSEGV);
}

// ShellWait splits the line itself and runs no shell on it, so quotes, backslashes, $HOME,
// backticks, ";" and "*" reach printf unchanged; "sh" fills $0.
TEST_F(ShellWaitRun, PassesNastyArgumentsExactlyWithoutAShell) {
    const QString out = path("out");
    const QString nasty = QString::fromUtf8("a \"b\" \\ c\\ $HOME `x` ; * -d 😀\\");
    const QString line = Quoted({"/bin/sh", "-c", "printf %s \"$1\" > \"$2\"", "sh", nasty, out});
    ASSERT_EQ(ShellWait(line, 0, nullptr, "", 0, 1), 0);
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), nasty);
}

// A start failure returns the error's number plus kObjectErrorBase at once and never touches the
// bar, not even to restore its text.
TEST_F(ShellWaitRun, ProgramThatCannotStartReturnsAtOnceAndTouchesNothing) {
    const QString script = path("script");
    QFile(script).open(QIODevice::WriteOnly);  // there, but not executable
    struct Case {
        QString line;
        int number;
    };
    // A file without execute permission and a folder both fail as permission denied; an empty line
    // is an invalid call.
    const Case cases[] = {
        {Quoted({"/nonexistent/pdf2djvu/pdf2djvu", "-o", "a.djvu", "a.pdf"}), err::kFileNotFound},
        {"no-such-program-on-the-path x", err::kFileNotFound},
        {"", err::kInvalidCall},
        {Quoted({script}), err::kPermissionDenied},
        {Quoted({dir_.path()}), err::kPermissionDenied},
    };
    for (const auto& c : cases) {
        RecordingBar bar;
        EXPECT_EQ(ShellWait(c.line, 0, &bar, "Processing: a.doc", 25, 4),
                  c.number + err::kObjectErrorBase)
            << c.line.toStdString();
        EXPECT_TRUE(bar.events.empty());
    }
    // Pins the combined number callers receive for a missing program.
    EXPECT_EQ(err::kFileNotFound + err::kObjectErrorBase, -2147221451);
}

// The sleep runs in the shell's process group; at the limit the whole group is killed, so the
// grandchild ends too, and the wait returns kConverterTimedOut with the text restored.
TEST_F(ShellWaitRun, HungProgramIsKilledWithItsGroupAfterTheTimeLimit) {
    const QString pidFile = path("pid");
    RecordingBar bar;
    const QString line = Quoted({"/bin/sh", "-c", "sleep 60 & echo $! > \"$0\"; wait", pidFile});
    EXPECT_EQ(ShellWait(line, 0, &bar, "Processing: a.doc", 25, 4,
                        {.pollIntervalMs = 20, .timeoutSeconds = 1}),
              kConverterTimedOut);
    EXPECT_EQ(bar.texts().back(), "Processing: a.doc");
    const qint64 grandchild = ReadPid(pidFile);
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(EndsSoon(grandchild));
}

// The first script ends by itself, the second is killed at the one-second limit; either way the
// TMPDIR it was given, under the temporary folder with its own prefix, is gone afterwards.
TEST_F(ShellWaitRun, TheProgramsTemporaryFilesGoWithItEvenWhenItIsKilled) {
    for (const char* script : {"touch \"$TMPDIR/left\"; echo \"$TMPDIR\" > \"$0\"",
                               "touch \"$TMPDIR/left\"; echo \"$TMPDIR\" > \"$0\"; sleep 60"}) {
        SCOPED_TRACE(script);
        const QString folderFile = path("tmpdir");
        ShellWait(Quoted({"/bin/sh", "-c", script, folderFile}), 0, nullptr, "", 0, 1,
                  {.pollIntervalMs = 20, .timeoutSeconds = 1});
        QFile file(folderFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString folder = QString::fromUtf8(file.readAll()).trimmed();
        EXPECT_TRUE(folder.startsWith(QDir::tempPath() + "/quennivar-run-"))
            << folder.toStdString();
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
}

// The error thrown from setText leaves ShellWait as it is, and the child, which exec turned into
// the sleep itself, must still end.
TEST_F(ShellWaitRun, FailingBarEndsTheWaitWithThatFailureAndKillsTheProgram) {
    const QString pidFile = path("pid");
    RecordingBar bar;
    bar.onText = [](const QString& text) {
        if (text.endsWith("Please wait.. 0")) throw err::overflow();
    };
    const QString line = Quoted({"/bin/sh", "-c", "echo $$ > \"$0\"; exec sleep 60", pidFile});
    EXPECT_THROW(ShellWait(line, 0, &bar, "Processing: a.doc", 25, 4, {.pollIntervalMs = 1}),
                 RuntimeError);
    const qint64 child = ReadPid(pidFile);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(EndsSoon(child));
}

// The timer calls exit while ShellWait waits; the wait answers kConverterAbandoned instead of
// running to its ten-second limit.
TEST_F(ShellWaitRun, QuittingApplicationEndsTheWaitAndKillsTheProgram) {
    const QString pidFile = path("pid");
    QTimer::singleShot(300, qApp, [] { QCoreApplication::exit(0); });
    const QString line = Quoted({"/bin/sh", "-c", "echo $$ > \"$0\"; exec sleep 60", pidFile});
    EXPECT_EQ(ShellWait(line, 0, nullptr, "", 0, 1, {.timeoutSeconds = 10}), kConverterAbandoned);
    const qint64 child = ReadPid(pidFile);
    // Let the application's loops run again for the tests that follow.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    // exec returns through the quit just queued.
    QCoreApplication::exec();
    ASSERT_GT(child, 0);
    EXPECT_TRUE(EndsSoon(child));
}

// ---- No child outlives the program ----------------------------------------------------------

// Runs this test binary again as a holder that starts a child and then dies.
qint64 RunHolder(const QString& mode, const QString& pidFile) {
    // The holder is this same binary with a filter that runs only StartChildThenDie, told its mode
    // and pid file through the environment.
    QProcess holder;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QN_HOLDER_MODE", mode);
    env.insert("QN_HOLDER_PIDFILE", pidFile);
    holder.setProcessEnvironment(env);
    holder.start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=ChildProcessHolder.StartChildThenDie"});
    // Up to 30 seconds for the holder; the pid is read afterwards, with ReadPid's own retries.
    EXPECT_TRUE(holder.waitForFinished(30000));
    return ReadPid(pidFile);
}

TEST(ChildProcessHolder, StartChildThenDie) {
    const QByteArray mode = qgetenv("QN_HOLDER_MODE");
    if (mode.isEmpty()) GTEST_SKIP() << "runs only as the holder of another test";
    EnsureApplication();
    const QString pidFile = QString::fromLocal8Bit(qgetenv("QN_HOLDER_PIDFILE"));
    auto* child = new ChildProcess;  // left alive on purpose
    if (mode == "sudden") {
        ASSERT_EQ(child->start({"/bin/sh", "-c", "echo $$ > \"$0\"; exec sleep 60", pidFile}), 0);
        // The pid file must hold the pid before the holder dies, or the parent test would read
        // nothing.
        ReadPid(pidFile);
        ::_exit(0);  // no exit handlers: only the death signal can end the child
    }
    // In exit mode the shell leaves its sleep as a grandchild in the child's group and waits for
    // it.
    ASSERT_EQ(child->start({"/bin/sh", "-c", "sleep 60 & echo $! > \"$0\"; wait", pidFile}), 0);
    ReadPid(pidFile);
    std::exit(0);  // exit handlers run: the grandchild in the group goes too
}

// The holder died by _exit, so only the death signal can end this child.
TEST(ChildProcess, DiesWithItsParent) {
    EnsureApplication();
    QTemporaryDir dir;
    const qint64 child = RunHolder("sudden", dir.filePath("pid"));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(EndsSoon(child));
}

TEST(ChildProcess, ItsWholeGroupIsKilledAtProgramExit) {
    EnsureApplication();
    QTemporaryDir dir;
    const qint64 grandchild = RunHolder("exit", dir.filePath("pid"));
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(EndsSoon(grandchild));
}

TEST(ChildProcess, RunsInAGroupOfItsOwn) {
    EnsureApplication();
    ChildProcess child;
    ASSERT_EQ(child.start({"/bin/sleep", "30"}), 0);
    QFile stat(QStringLiteral("/proc/%1/stat").arg(child.processId()));
    ASSERT_TRUE(stat.open(QIODevice::ReadOnly));
    const QByteArray line = stat.readAll();
    // After the last ')' come the state, the parent pid and the group id; a group id equal to the
    // child's pid means it leads a group of its own.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    EXPECT_EQ(fields.value(2).toLongLong(), child.processId());  // pgrp
    child.killGroup();
    child.waitForEnd(5000);
    EXPECT_FALSE(child.isRunning());
    // Killed by SIGKILL, it reports 128 plus the signal number.
    EXPECT_EQ(child.exitCode(), 128 + SIGKILL);
}

}  // namespace
}  // namespace qn
