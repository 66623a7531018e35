// Losing the window in the middle of a conversion ends the program cleanly: the converter ends
// and the run's unfinished files go, whether the user closed the window or the window system
// destroyed it; a good result from before stays as it was.

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <iterator>
#include <optional>

#include "app/widgets/quennivar_program.h"
#include "fake_word.h"
#include "form1_fixture.h"
#include "pdf_pages.h"
#include "platform/printer_list.h"
#include "process_probe.h"
#include "scoped_env.h"
#include "scripted_prompts.h"
#include "temp_registry.h"

namespace qn::test {
namespace {

constexpr char kFolderVariable[] = "QN_TEST_STOP_FOLDER";
constexpr char kDisplayVariable[] = "QN_TEST_STOP_DISPLAY";

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool processGone(qint64 pid) {
    const QByteArray line = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    if (line.isEmpty()) return true;
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.mid(end + 2, 1) == "Z";
}

QList<pid_t> convertersOf(pid_t parent) {
    QList<pid_t> found;
    for (pid_t child : ChildrenOf(parent))
        if (readAll(QStringLiteral("/proc/%1/comm").arg(child)).trimmed() == "pdf2djvu")
            found << child;
    return found;
}

// What another X client does to our window: XDestroyWindow. libxcb is already loaded by Qt's
// xcb platform; this program does not link it.
void destroyFromAnotherClient(quintptr window) {
    void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW);
    if (!xcb) ::_exit(20);
    const auto connect = reinterpret_cast<decltype(&xcb_connect)>(::dlsym(xcb, "xcb_connect"));
    const auto destroy =
        reinterpret_cast<decltype(&xcb_destroy_window)>(::dlsym(xcb, "xcb_destroy_window"));
    const auto flush = reinterpret_cast<decltype(&xcb_flush)>(::dlsym(xcb, "xcb_flush"));
    if (!connect || !destroy || !flush) ::_exit(21);
    xcb_connection_t* other = connect(nullptr, nullptr);
    destroy(other, xcb_window_t(window));
    flush(other);
}

// A private X server for the rows that need the real window system.
class XServer {
  public:
    XServer() {
        process_.start("Xvfb",
                       {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
        if (process_.waitForReadyRead(20000))
            display_ = ":" + QString::fromLatin1(process_.readLine().trimmed());
    }
    ~XServer() {
        process_.kill();
        process_.waitForFinished(5000);
    }
    QString display() const { return display_; }

  private:
    QProcess process_;
    QString display_;
};

struct Stop {
    const char* what;
    std::function<void(Form1&)> act;
    bool realWindowSystem = false;  // xcb on a private X server, not the offscreen platform
};

// Runs in the death test's own process: one long document converted into `folder`/out, ended
// by `stop` as soon as the intermediate PDF and the DjVu being written are both there. What it
// saw then goes to `folder`/seen: those files, then "pid N" of the running converter.
[[noreturn]] void convertThenStop(const Stop& stop, const QString& folder) {
    TempRegistry registry;
    AddPrinter("Velmarist PDF Writer", "CPW2:");
    FakeWord word;
    word.printedBytes = PdfWithPages(40);
    ScriptedPrompts prompts;
    QuennivarProgram program(QStringLiteral(QN_PROGRAM_DIR), &prompts);
    Form1& form = program.form();
    form.Form_Load();
    const QString out = folder + "/out";
    form.Text1->setText(out + "/");
    form.list().Add(folder + "/report.doc");
    form.show();

    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        const QStringList ours = QDir(out).entryList({".quennivar-*"}, QDir::Files | QDir::Hidden);
        if (ours.filter(".pdf").isEmpty() || ours.filter(".djvu").isEmpty()) return;
        // The DjVu's name is taken before the converter starts, and a child shows its own
        // name only once it has exec'd: wait for the converter itself.
        const QList<pid_t> converters = convertersOf(::getpid());
        if (converters.isEmpty()) return;
        watcher.stop();
        QStringList seen = ours;
        for (pid_t converter : converters) seen << QString("pid %1").arg(converter);
        QFile note(folder + "/seen");
        if (!note.open(QIODevice::WriteOnly)) ::_exit(22);
        note.write(seen.join('\n').toUtf8());
        note.close();
        stop.act(form);
    });
    watcher.start(5);
    QTest::mouseClick(form.PushButton3, Qt::LeftButton);
    ::_exit(7);  // the run went to its end: the stop did not end the program
}

TEST(Form1ConversionStop, LosingTheWindowMidRunEndsTheConverterAndRemovesTheUnfinishedFiles) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Stop stops[] = {
        {"the user closes the window", [](Form1& form) { form.close(); }},
        {"its platform window is destroyed", [](Form1& form) { form.windowHandle()->destroy(); }},
        {"another X client destroys the window",
         [](Form1& form) { destroyFromAnotherClient(form.winId()); }, true},
    };
    // The death tests run in fresh copies of this program, which find the folder through the
    // environment that they inherit.
    QTemporaryDir dir;
    if (!qEnvironmentVariableIsSet(kFolderVariable)) qputenv(kFolderVariable, dir.path().toUtf8());
    const QString base = qEnvironmentVariable(kFolderVariable);
    std::optional<XServer> xServer;

    for (int row = 0; row < int(std::size(stops)); ++row) {
        const Stop& stop = stops[row];
        SCOPED_TRACE(stop.what);
        const QString folder = QString("%1/row%2").arg(base).arg(row);
        QDir().mkpath(folder + "/out");
        QFile document(folder + "/report.doc");
        ASSERT_TRUE(document.open(QIODevice::WriteOnly));
        document.write("a document");
        document.close();
        const QByteArray old = "a good result of an earlier run";
        QFile earlier(folder + "/out/report.djvu");
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write(old);
        earlier.close();

        std::optional<ScopedEnv> platform, display;
        if (stop.realWindowSystem) {
            // The copy that runs the stop uses the parent's server; it must not start its own.
            if (!qEnvironmentVariableIsSet(kDisplayVariable)) {
                xServer.emplace();
                ASSERT_FALSE(xServer->display().isEmpty()) << "Xvfb did not start";
                qputenv(kDisplayVariable, xServer->display().toUtf8());
            }
            platform.emplace("QT_QPA_PLATFORM", "xcb");
            display.emplace("DISPLAY", qgetenv(kDisplayVariable));
        }
        EXPECT_EXIT(convertThenStop(stop, folder), ::testing::ExitedWithCode(0), "");
        platform.reset();
        display.reset();
        if (xServer) qunsetenv(kDisplayVariable);

        const QStringList seen = QString::fromUtf8(readAll(folder + "/seen")).split('\n');
        EXPECT_EQ(seen.filter(QRegularExpression("^\\.quennivar-\\w+\\.pdf$")).size(), 1)
            << seen.join(", ").toStdString();
        EXPECT_EQ(seen.filter(QRegularExpression("^\\.quennivar-\\w+\\.djvu$")).size(), 1)
            << seen.join(", ").toStdString();
        const QStringList converters = seen.filter(QRegularExpression("^pid \\d+$"));
        EXPECT_EQ(converters.size(), 1) << "the converter ran when the window went";
        for (const QString& converter : converters) {
            const qint64 pid = converter.mid(4).toLongLong();
            for (int i = 0; i < 100 && !processGone(pid); ++i) QTest::qWait(50);
            EXPECT_TRUE(processGone(pid));
            if (!processGone(pid)) ::kill(pid_t(pid), SIGKILL);
        }
        EXPECT_EQ(QDir(folder + "/out")
                      .entryList(QDir::Files | QDir::Hidden | QDir::System)
                      .join(", ")
                      .toStdString(),
                  "report.djvu")
            << "the intermediate PDF and the unfinished DjVu are gone";
        EXPECT_TRUE(readAll(folder + "/out/report.djvu") == old) << "the old result is untouched";
    }
}

TEST(Form1ConversionStop, TheProgramsOwnEndOfItsWindowIsNoLoss) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            TempRegistry registry;
            ScriptedPrompts prompts;
            auto program = std::make_unique<QuennivarProgram>(QN_PROGRAM_DIR, &prompts);
            program->form().show();
            if (!program->form().windowHandle()) ::_exit(3);
            program.reset();
            ::_exit(9);  // still here: the window's end with its program was not taken as a loss
        },
        ::testing::ExitedWithCode(9), "");
}

}  // namespace
}  // namespace qn::test
