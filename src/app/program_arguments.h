#pragma once
// The window's command line: `quennivar [PATH...]` opens the window with the paths in the list
// (as a file manager's "Open with" passes them), `quennivar --help` prints the usage text and
// `quennivar --version` the version. Qt's standard options are Qt's.

#include <QString>
#include <QStringList>

namespace qn {

struct ProgramArguments {
    enum class Action { OpenWindow, Help, Version, BadUsage };
    Action action = Action::OpenWindow;
    // Absolute, in the order given; a relative path is taken from `currentFolder`.
    QStringList paths;
    // What is wrong, for BadUsage.
    QString problem;
};

// `arguments` without the program name. -h, --help or -? anywhere before "--" asks for help,
// --version for the version; Qt's standard options (-platform, -style, -display, ... with their
// values) are passed over, as QApplication takes them; any other word that starts with "-" (but
// "-" alone) is an unknown option; after "--" every word is a path.
ProgramArguments ReadProgramArguments(const QStringList& arguments, const QString& currentFolder);

QString ProgramHelpText();
QString ProgramVersionText();
// For bad usage, after the problem.
QString ProgramUsageHint();

}  // namespace qn
