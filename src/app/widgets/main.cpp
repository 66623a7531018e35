// The program: the main window is the start-up object. `quennivar PATH...` lists the paths in
// it, as a file manager's "Open with" passes them; `quennivar --help` prints the usage text.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "app/end_program.h"
#include "app/program_arguments.h"
#include "app/widgets/quennivar_program.h"
#include "platform/guarded_main.h"
#include "platform/stop_signals.h"

namespace {

void Print(FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
}

int Run(int argc, char** argv) {
    // The usage and version texts need no display, so they come before the application object.
    QStringList given;
    for (int i = 1; i < argc; ++i) given.append(QFile::decodeName(argv[i]));
    const qn::ProgramArguments::Action early = qn::ReadProgramArguments(given, QString()).action;
    if (early == qn::ProgramArguments::Action::Help) {
        Print(stdout, qn::ProgramHelpText());
        return 0;
    }
    if (early == qn::ProgramArguments::Action::Version) {
        Print(stdout, qn::ProgramVersionText());
        return 0;
    }

    // Qt takes its own options (-platform, -style and the like) out of the list first.
    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("quennivar"));
    const qn::ProgramArguments arguments =
        qn::ReadProgramArguments(app.arguments().mid(1), QDir::currentPath());
    if (arguments.action == qn::ProgramArguments::Action::BadUsage) {
        Print(stderr, "quennivar: " + arguments.problem + "\n" + qn::ProgramUsageHint());
        return 2;
    }

    qn::QuennivarProgram program;
    // A logout's SIGTERM, a closed terminal's SIGHUP and Ctrl-C end the program as closing the
    // window does: its servers end, and their private folders and sockets go with them. The
    // status then says which signal it was (128 + its number), as a shell reports it.
    qn::StopSignals stopSignals;
    QObject::connect(&stopSignals, &qn::StopSignals::stopRequested,
                     [](int signalNumber, int) { qn::EndProgram(128 + signalNumber); });
    program.form().Form_Load();
    program.openPaths(arguments.paths);
    program.form().show();
    return app.exec();
}

}  // namespace

// What the window's own error box does not catch still ends the program with one line.
int main(int argc, char** argv) {
    return qn::GuardedMain(
        "quennivar", 1, [&] { return Run(argc, argv); },
        [](int status) { qn::EndProgram(status); });  // its servers and files go too
}
