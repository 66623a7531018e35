// The window's command line: paths to list, or the usage text.

#include "app/program_arguments.h"

#include <QDir>

namespace qn {

namespace {

bool AsksForHelp(const QString& word) {
    return word == QLatin1String("-h") || word == QLatin1String("--help") ||
           word == QLatin1String("-?");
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
    for (const QString& word : arguments) {
        if (!optionsEnded && word == QLatin1String("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && AsksForHelp(word)) {
            read.action = ProgramArguments::Action::Help;
            return read;
        } else if (!optionsEnded && word.size() > 1 && word.startsWith(u'-')) {
            if (read.problem.isEmpty())
                read.problem = QStringLiteral("unknown option %1").arg(word);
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
        "  --          every word after it is a PATH\n"
        "\n"
        "To convert from a script, use quennivar-convert (see quennivar-convert --help).\n");
}

QString ProgramUsageHint() {
    return QStringLiteral(
        "usage: quennivar [PATH...]\n"
        "Try 'quennivar --help' for more.\n");
}

}  // namespace qn
