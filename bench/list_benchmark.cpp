// Figures for a long list: 20,000 items added, looked up and reordered, and the samples
// loaded into it. quennivar_list_benchmark PROGRAM_FOLDER [COUNT]

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "bench_prompts.h"
#include "filelist/drag_reorder.h"
#include "filelist/sample_files.h"
#include "filelist/widgets/file_list_view.h"

namespace {

// Wall time of one call of work in milliseconds, from nsecsElapsed divided by a million.
double Milliseconds(const std::function<void()>& work) {
    QElapsedTimer clock;
    clock.start();
    work();
    return clock.nsecsElapsed() / 1e6;
}

// Runs the same sequence on any FileList, so the memory list and the widget can be compared. The
// list must start empty, because ItemText(count) is read as the item added last and the drag walks
// positions 1 to count. The list is cleared at the end.
void Measure(const char* kind, qn::FileList& list, int count, const QString& programFolder) {
    std::printf("%s, %d items:\n", kind, count);
    const double add = Milliseconds([&] {
        // Paths spread over 97 folders, each number padded to six digits: i = 200 gives folder 6
        // and "report 000200.docx".
        for (int i = 0; i < count; ++i)
            list.Add(QStringLiteral("/home/user/Documents/archive/%1/report %2.docx")
                         .arg(i % 97)
                         .arg(i, 6, 10, QChar(u'0')));
    });
    std::printf("  add                              %9.2f ms\n", add);

    const QString last = list.ItemText(count);
    bool found = true;
    const int lookups = 100;
    const double contains = Milliseconds([&] {
        // found stays true only if every one of the 100 lookups succeeds; otherwise the line
        // printed below says NOT FOUND.
        for (int i = 0; i < lookups; ++i) found = qn::ListContains(list, last) && found;
    });
    std::printf("  ListContains (whole list)        %9.3f ms each%s\n", contains / lookups,
                found ? "" : " (NOT FOUND)");

    const double reorder = Milliseconds([&] {
        int dragged = 1;
        // The return value is fed back as the next dragged position, so one item is carried from
        // position 1 past every other, count - 1 exchanges in all.
        for (int under = 2; under <= count; ++under)
            dragged = qn::ExchangeUnderPointer(list, dragged, under, qn::PointerBand::Middle);
    });
    std::printf("  drag first item to the end       %9.2f ms (%d exchanges)\n", reorder, count - 1);

    qn::bench::FixedPrompts prompts("", "");
    const int before = list.Count();
    const double samples =
        Milliseconds([&] { qn::LoadSampleFilesCommand(list, prompts, programFolder, {}); });
    std::printf("  load samples                     %9.2f ms (%d added)\n", samples,
                list.Count() - before);
    // The samples are loaded a second time into a list that already holds them, and the count
    // printed after it shows how many that load added.
    const int afterFirst = list.Count();
    const double again =
        Milliseconds([&] { qn::LoadSampleFilesCommand(list, prompts, programFolder, {}); });
    std::printf("  load samples again               %9.2f ms (%d added)\n", again,
                list.Count() - afterFirst);
    const double clear = Milliseconds([&] { list.Clear(); });
    std::printf("  clear                            %9.2f ms\n", clear);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM_FOLDER [COUNT]\n", argv[0]);
        return 2;
    }
    // The temporary folder lives until main returns, so its registry file serves both passes; a
    // QUENNIVAR_REGISTRY already set is kept.
    QTemporaryDir registry;
    if (qEnvironmentVariableIsEmpty("QUENNIVAR_REGISTRY"))
        qputenv("QUENNIVAR_REGISTRY", (registry.path() + "/registry.sqlite3").toUtf8());
    // Set before QApplication is built, which is when the platform is read; offscreen lets the
    // widget be shown without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString programFolder = QString::fromLocal8Bit(argv[1]);
    // Defaults to 20,000 items; a COUNT that is not a number converts to 0.
    const int count = argc > 2 ? QByteArray(argv[2]).toInt() : 20000;

    const double build = Milliseconds([&] { qn::BuildSampleList(programFolder); });
    std::printf("build sample list (scramble, store): %.2f ms\n", build);

    qn::MemoryFileList memory;
    Measure("memory list", memory, count, programFolder);

    qn::FileListView view;
    // Header, column width, size and show make the widget pass include the work of a visible view.
    view.AddColumnHeader();
    view.SetColumnWidth();
    view.resize(520, 170);
    view.show();
    Measure("list widget (offscreen)", view, count, programFolder);
    return 0;
}
