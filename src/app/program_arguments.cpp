// The window's command line: paths to list, or the usage text.

#include "app/program_arguments.h"

#include <QDir>

#include "base/app_title.h"
#include "base/version_text.h"

namespace qn {

namespace {

bool AsksForHelp(const QString& word) {
    return word == QLatin1String("-h") || word == QLatin1String("--help") ||
           word == QLatin1String("-?");
}

// Qt's standard options, QApplication's and its X11 platform's, in either "-" or "--" form;
// those in the first list take a value, as the next word or after "=". Qt takes out of the
// arguments only what the platform in use knows, so the rest must be passed over here.
const QStringList kQtOptionsWithValue =
    QStringLiteral(
        "platform platformpluginpath platformtheme plugin qwindowgeometry qwindowicon "
        "qwindowtitle session style stylesheet display geometry name title visual "
        "ncols im inputstyle fn font bg background fg foreground btn button "
        "qmljsdebugger")
        .split(u' ');
const QStringList kQtFlags =
    QStringLiteral("reverse widgetcount nograb dograb sync cmap testability").split(u' ');

// How many words a Qt option at `word` takes up (1 or 2), or 0 when it is none of Qt's.
int QtOptionWords(const QString& word) {
    if (!word.startsWith(u'-') || word.size() < 2) return 0;
    QString name = word.mid(word.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(u'=');
    if (equals >= 0) name.truncate(equals);
    if (kQtFlags.contains(name) && equals < 0) return 1;
    if (kQtOptionsWithValue.contains(name)) return equals >= 0 ? 1 : 2;
    return 0;
}

// Cleaned only when relative: an absolute path is kept as the file manager gave it.
QString AbsolutePath(const QString& path, const QString& currentFolder) {
    if (QDir::isAbsolutePath(path)) return path;
    return QDir::cleanPath(QDir(currentFolder).absoluteFilePath(path));
}

}  // namespace

ProgramArguments ReadProgramArguments(const QStringList& arguments, const QString& currentFolder) {
    ProgramArguments read;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        if (!optionsEnded && word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && AsksForHelp(word)) {
            read.action = ProgramArguments::Action::Help;
            return read;
        } else if (!optionsEnded && word == QLatin1String("--version")) {
            read.action = ProgramArguments::Action::Version;
            return read;
        } else if (!optionsEnded && QtOptionWords(word) > 0) {
            i += QtOptionWords(word) - 1;
        } else if (!optionsEnded && word.size() > 1 && word.startsWith(u'-')) {
            if (read.problem.isEmpty())
                read.problem = QStringLiteral("unrecognized option '%1'").arg(word);
        } else if (!word.isEmpty()) {
            read.paths.append(AbsolutePath(word, currentFolder));
        }
    }
    if (!read.problem.isEmpty()) {
        read.action = ProgramArguments::Action::BadUsage;
        read.paths.clear();
    }
    return read;
}

QString ProgramHelpText() {
    return QStringLiteral(
               "Usage: quennivar [PATH...]\n"
               "Opens the Quennivar window, which converts Word documents to DjVu in batches.\n"
               "Each PATH goes into the window's list as if it had been dropped on it: a file as\n"
               "given, a folder with the files in it and in all folders below it.\n"
               "\n"
               "Options:\n"
               "  -h, --help  show this text\n"
               "  --version   show the version and the licence\n"
               "  --          every word after it is a PATH\n"
               "Qt's standard options (-platform, -style, -display, ...) are passed to Qt.\n"
               "\n"
               "To convert from a script, use quennivar-convert (see quennivar-convert --help).\n"
               "\n"
               "Report bugs to: ") +
           QLatin1String(kSupportAddress) + QStringLiteral("\n");
}

QString ProgramVersionText() {
    return VersionText(QStringLiteral("quennivar"));
}

QString ProgramUsageHint() {
    return QStringLiteral("Try 'quennivar --help' for more information.\n");
}

}  // namespace qn
