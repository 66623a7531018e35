// The window's run without the window: "Start Converting" over every file of one folder, one
// document at a time, exactly as Form1 runs it. Prints the time and this process's CPU.
//   quennivar_window_run_benchmark PROGRAM_FOLDER INPUT_FOLDER OUTPUT_FOLDER

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

#include "convert/console_host.h"
#include "convert/conversion_run.h"
#include "platform/child_process.h"
#include "platform/server_pool.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER INPUT_FOLDER OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    QStringList documents;
    const QDir in(QString::fromLocal8Bit(argv[2]));
    for (const QString& name : in.entryList(QDir::Files, QDir::Name))
        documents << in.absoluteFilePath(name);

    qn::ConsolePrompts prompts(qn::Answer::Yes);
    qn::ConsoleHost host(documents, QDir(QString::fromLocal8Bit(argv[3])).absolutePath() + "/",
                         false, QDir(QString::fromLocal8Bit(argv[1])).absolutePath(), prompts);
    QElapsedTimer clock;
    clock.start();
    qn::ConversionRun(host).PushButton3_Click();
    const double seconds = clock.elapsed() / 1000.0;

    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    std::printf("window run: %d converted, %d failed, %.1f s\n", host.converted(), host.failed(),
                seconds);
    std::printf("cpu: %.2f s (this process)\n", self.ru_utime.tv_sec + self.ru_utime.tv_usec / 1e6 +
                                                    self.ru_stime.tv_sec +
                                                    self.ru_stime.tv_usec / 1e6);
    qn::ServerPool::instance().terminateAll();
    qn::KillAllChildren();
    return 0;
}
