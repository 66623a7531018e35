// The options of quennivar-convert, parsed by QCommandLineParser; the help is written out in
// full so that it reads as one text.

#include "cli_options.h"

#include <QCommandLineParser>

namespace qn::cli {

namespace {

struct Options {
    QCommandLineOption help{{"h", "help"}, ""};
    QCommandLineOption version{"version", ""};
    QCommandLineOption jobs{{"j", "jobs"}, "", "N"};
    QCommandLineOption outputFolder{{"o", "output-folder"}, "", "DIR"};
    QCommandLineOption besideSource{"beside-source", ""};
    QCommandLineOption extension{"extension", "", "EXT"};
    QCommandLineOption skipExisting{"skip-existing", ""};
    QCommandLineOption quiet{{"q", "quiet"}, ""};
    QCommandLineOption verbose{{"v", "verbose"}, ""};
    QCommandLineOption report{"report", "", "FILE"};
    QCommandLineOption force{"force", ""};
};

ParsedCommandLine BadUsage(const QString& problem) {
    ParsedCommandLine parsed;
    parsed.problem = problem;
    return parsed;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const QStringList& arguments, int cpus) {
    Options o;
    QCommandLineParser parser;
    parser.addOptions({o.help, o.version, o.jobs, o.outputFolder, o.besideSource, o.extension,
                       o.skipExisting, o.quiet, o.verbose, o.report, o.force});
    // The parser takes the program name first.
    if (!parser.parse(QStringList{QStringLiteral("quennivar-convert")} + arguments))
        return BadUsage(parser.errorText());

    ParsedCommandLine parsed;
    if (parser.isSet(o.help)) {
        parsed.action = ParsedCommandLine::Action::Help;
        return parsed;
    }
    if (parser.isSet(o.version)) {
        parsed.action = ParsedCommandLine::Action::Version;
        return parsed;
    }
    for (const QCommandLineOption* once : {&o.jobs, &o.outputFolder, &o.extension, &o.report})
        if (parser.values(*once).size() > 1)
            return BadUsage(
                QStringLiteral("--%1 is given more than once").arg(once->names().last()));

    CliOptions& options = parsed.options;
    options.paths = parser.positionalArguments();
    if (options.paths.isEmpty()) return BadUsage("no documents given");
    options.jobs = cpus < 1 ? 1 : cpus;
    if (parser.isSet(o.jobs)) {
        bool ok = false;
        options.jobs = parser.value(o.jobs).toInt(&ok);
        if (!ok || options.jobs < 1)
            return BadUsage(QStringLiteral("--jobs takes a whole number of at least 1, not \"%1\"")
                                .arg(parser.value(o.jobs)));
    }
    options.besideSource = parser.isSet(o.besideSource);
    if (parser.isSet(o.outputFolder)) {
        options.outputFolder = parser.value(o.outputFolder);
        if (options.outputFolder.isEmpty()) return BadUsage("--output-folder takes a folder");
    }
    if (options.besideSource == parser.isSet(o.outputFolder))
        return BadUsage("give either --output-folder DIR or --beside-source");
    if (parser.isSet(o.extension)) {
        options.extension = parser.value(o.extension);
        if (options.extension.isEmpty()) return BadUsage("--extension takes an extension, or *");
    }
    options.skipExisting = parser.isSet(o.skipExisting);
    options.quiet = parser.isSet(o.quiet);
    options.verbose = parser.isSet(o.verbose);
    if (options.quiet && options.verbose) return BadUsage("give --quiet or --verbose, not both");
    if (parser.isSet(o.report)) {
        options.reportFile = parser.value(o.report);
        if (options.reportFile.isEmpty()) return BadUsage("--report takes a file");
    }
    parsed.action = ParsedCommandLine::Action::Run;
    return parsed;
}

QString HelpText() {
    return QStringLiteral(
        "Usage: quennivar-convert (-o DIR | --beside-source) [options] PATH...\n"
        "Converts Word documents to DjVu: LibreOffice prints each one to the virtual\n"
        "PDF printer, pdf2djvu turns the PDF into DjVu. A file is converted as given;\n"
        "a folder yields the Word documents (*.do*) in it and in all folders below it.\n"
        "\n"
        "Where the results go (give exactly one):\n"
        "  -o, --output-folder DIR  into DIR (it must exist), as NAME.djvu\n"
        "      --beside-source      beside each document, as NAME.djvu\n"
        "\n"
        "Options:\n"
        "  -j, --jobs N             run up to N pdf2djvu conversions at once\n"
        "                           (default: the number of CPUs)\n"
        "      --extension EXT      in folders, take the files ending in .EXT instead\n"
        "                           of the Word documents; * takes every file\n"
        "      --skip-existing      leave a complete DjVu that is already there\n"
        "                           (counted as skipped); a partial one is redone\n"
        "      --report FILE        write one tab-separated line per document:\n"
        "                           source, status (converted, failed, skipped),\n"
        "                           DjVu file, pages, seconds, reason\n"
        "  -q, --quiet              print only failures and the summary\n"
        "  -v, --verbose            also print pdf2djvu's output for every document\n"
        "      --force              accepted and ignored: a run beside the window or\n"
        "                           another quennivar-convert no longer needs it\n"
        "  -h, --help               show this text\n"
        "      --version            show the version\n"
        "\n"
        "Exit status: 0 every document converted or skipped, 1 some failed (or the\n"
        "report could not be written), 2 bad usage, 3 the run did not start (a missing\n"
        "output folder or virtual printer), 130 or 143 stopped by SIGINT or SIGTERM.\n");
}

QString VersionText() {
    return QStringLiteral("quennivar-convert " QUENNIVAR_VERSION "\n");
}

QString UsageHint() {
    return QStringLiteral(
        "usage: quennivar-convert (-o DIR | --beside-source) [options] PATH...\n"
        "Try 'quennivar-convert --help' for more.\n");
}

}  // namespace qn::cli
