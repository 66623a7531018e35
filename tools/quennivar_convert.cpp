// quennivar-convert: the conversion run for scripts and batch use.
//   quennivar-convert [--output-folder DIR | --beside-source] [--extension EXT] [--force] PATH...
// Folders are scanned like "Add All Word File(s) In Folder" (extension "*" unless given).
// Exit status: 0 all converted, 1 some document failed, 2 bad usage, 3 the run did not start.

#include <sys/resource.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

#include "convert/console_host.h"
#include "convert/conversion_run.h"
#include "filelist/add_folder.h"
#include "fs/file_checks.h"
#include "platform/child_process.h"
#include "platform/server_pool.h"

namespace {

int usage(const char* problem) {
    std::fprintf(stderr,
                 "quennivar-convert: %s\n"
                 "usage: quennivar-convert [--output-folder DIR | --beside-source] "
                 "[--extension EXT] [--force] PATH...\n",
                 problem);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    QString outputFolder;
    bool besideSource = false;
    QString extension = "*";
    bool force = false;
    QStringList paths;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == "--output-folder" && i + 1 < args.size()) {
            outputFolder = args[++i];
        } else if (arg == "--beside-source") {
            besideSource = true;
        } else if (arg == "--extension" && i + 1 < args.size()) {
            extension = args[++i];
        } else if (arg == "--force") {
            force = true;
        } else if (arg == "--") {
            paths += args.mid(i + 1);
            break;
        } else if (arg.startsWith("--")) {
            return usage(qPrintable("unknown option " + arg));
        } else {
            paths += arg;
        }
    }
    if (paths.isEmpty()) return usage("no documents given");
    if (besideSource == !outputFolder.isEmpty())
        return usage("give either --output-folder DIR or --beside-source");
    if (!besideSource) outputFolder = QFileInfo(outputFolder).absoluteFilePath() + "/";

    // A running word processor shares the printer's redirection with us; only --force goes on.
    qn::ConsolePrompts prompts(force ? qn::Answer::Yes : qn::Answer::No);
    qn::MemoryFileList documents;
    for (const QString& path : paths) {
        const QString absolute = QFileInfo(path).absoluteFilePath();
        if (qn::IsFolder(absolute))
            qn::AppendFolderTreeFiles(documents, absolute, extension, prompts);
        else
            documents.Add(absolute);
    }

    qn::ConsoleHost host(qn::ItemTexts(documents), outputFolder, besideSource,
                         QCoreApplication::applicationDirPath(), prompts);
    qn::ConversionRun run(host);

    QElapsedTimer clock;
    clock.start();
    run.PushButton3_Click();
    const double seconds = clock.elapsed() / 1000.0;

    const int notRun = host.list().Count() - host.converted() - host.failed();
    std::printf("%d converted, %d failed, %.1f s\n", host.converted(), host.failed() + notRun,
                seconds);
    // The run's own cost, apart from the word processor and the converter it starts.
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    std::printf("cpu: %.2f s user, %.2f s system (this process)\n",
                self.ru_utime.tv_sec + self.ru_utime.tv_usec / 1e6,
                self.ru_stime.tv_sec + self.ru_stime.tv_usec / 1e6);
    qn::ServerPool::instance().terminateAll();
    qn::KillAllChildren();
    if (host.converted() + host.failed() == 0 && host.list().Count() > 0) return 3;
    return host.failed() + notRun > 0 ? 1 : 0;
}
