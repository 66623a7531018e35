// Times "Add All Word File(s) In Folder" over a folder tree through the real command:
//   quennivar_scan_benchmark TREE [EXTENSION] [--memory]
// The items go into the window's list widget (offscreen) unless --memory is given. A timer
// ticking every 10 ms measures how long the event loop was kept waiting during the command.

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "bench_prompts.h"
#include "filelist/add_folder.h"
#include "filelist/widgets/file_list_view.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s TREE [EXTENSION] [--memory]\n", argv[0]);
        return 2;
    }
    QTemporaryDir registry;  // the command stores "Extension" and "LastFolder"
    if (qEnvironmentVariableIsEmpty("QUENNIVAR_REGISTRY"))
        qputenv("QUENNIVAR_REGISTRY", (registry.path() + "/registry.sqlite3").toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString tree = QString::fromLocal8Bit(argv[1]);
    const QString extension = argc > 2 && argv[2][0] != '-' ? QString::fromLocal8Bit(argv[2]) : "*";
    const bool memory = QByteArray(argv[argc - 1]) == "--memory";

    qn::MemoryFileList memoryList;
    qn::FileListView view;
    view.AddColumnHeader();
    view.SetColumnWidth();
    if (!memory) view.show();
    qn::FileList& list = memory ? static_cast<qn::FileList&>(memoryList) : view;
    qn::bench::FixedPrompts prompts(extension, tree);

    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (sinceTick.isValid()) longestGap = qMax(longestGap, sinceTick.elapsed());
        sinceTick.start();
        ++ticks;
    });
    ticker.start(10);

    QElapsedTimer clock;
    int busyAt = 0;
    qint64 scanEnded = 0;
    clock.start();
    qn::AddAllWordFilesInFolder(list, prompts, [&](int mode) {
        if (mode == 11) busyAt = int(clock.elapsed());
        if (mode == 0) scanEnded = clock.elapsed();
    });
    const qint64 total = clock.elapsed();
    if (sinceTick.isValid()) longestGap = qMax(longestGap, sinceTick.elapsed());

    std::printf(
        "add-all %s, extension \"%s\", into %s: %d items in %lld ms "
        "(hourglass from %d ms to %lld ms); event loop ran %d timer ticks, longest "
        "wait %lld ms; error boxes: %d\n",
        qPrintable(tree), qPrintable(extension), memory ? "memory list" : "list widget",
        list.Count(), static_cast<long long>(total), busyAt, static_cast<long long>(scanEnded),
        ticks, static_cast<long long>(longestGap), prompts.boxes);
    return 0;
}
