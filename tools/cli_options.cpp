// The options of quennivar-convert, parsed by QCommandLineParser; the help is written out in
// full so that it reads as one text.

#include "cli_options.h"

#include <QCommandLineParser>

#include "base/app_title.h"
#include "base/version_text.h"
#include "cli_option_errors.h"

namespace qn::cli {

namespace {

// Each description is empty because HelpText carries the whole help. An option built with a third
// argument, its value name, takes a value, and CheckOptions tells value-taking options by that
// name being non-empty. names().constLast() is the long name used in messages: for jobs, {"j",
// "jobs"} gives "jobs".
struct Options {
    QCommandLineOption help{{"h", "help"}, ""};
    QCommandLineOption version{"version", ""};
    QCommandLineOption jobs{{"j", "jobs"}, "", "N"};
    QCommandLineOption renderJobs{"render-jobs", "", "N"};
    QCommandLineOption outputFolder{{"o", "output-folder"}, "", "DIR"};
    QCommandLineOption besideSource{"beside-source", ""};
    QCommandLineOption relative{{"R", "relative"}, ""};
    QCommandLineOption extension{"extension", "", "EXT"};
    QCommandLineOption skipExisting{"skip-existing", ""};
    QCommandLineOption quiet{{"q", "quiet"}, ""};
    QCommandLineOption verbose{{"v", "verbose"}, ""};
    QCommandLineOption report{"report", "", "FILE"};
    QCommandLineOption force{"force", ""};
    QCommandLineOption timeout{"timeout", "", "SECONDS"};
    QCommandLineOption renderTimeout{"render-timeout", "", "SECONDS"};
    QCommandLineOption renderMemoryLimit{"render-memory-limit", "", "MB"};
};

// The converter's timer counts milliseconds in an int.
constexpr int kMaxTimeoutSeconds = 2000000;
// Less does not even start LibreOffice; more than a terabyte is no bound.
constexpr int kMinMemoryMb = 256;
// 1 << 20 is 1048576 MB. For the timeout bound, 2000000 s is 2000000000 ms, which stays under the
// int limit of 2147483647.
constexpr int kMaxMemoryMb = 1 << 20;

// A whole number from `low` to `high`, or the problem in one line.
QString wholeNumber(const QCommandLineParser& parser, const QCommandLineOption& option,
                    const char* what, int low, int high, int* value) {
    // The parsed value is written through `value` even when it is out of range. Callers then
    // return BadUsage, so that value is never used.
    bool ok = false;
    *value = parser.value(option).toInt(&ok);
    // Both bounds are inclusive: --render-memory-limit 256 passes and 255 fails. A value that
    // toInt cannot read, such as "1.5", "" or one beyond int, also fails, for example: --timeout
    // takes a whole number of seconds from 1 to 2000000, not "1.5".
    if (ok && *value >= low && *value <= high) return {};
    return QStringLiteral("--%1 takes a whole number of %2 from %3 to %4, not \"%5\"")
        .arg(option.names().constLast(), QLatin1String(what))
        .arg(low)
        .arg(high)
        .arg(parser.value(option));
}

// ParsedCommandLine's action already defaults to BadUsage, so only the problem needs setting.
ParsedCommandLine BadUsage(const QString& problem) {
    ParsedCommandLine parsed;
    parsed.problem = problem;
    return parsed;
}

}  // namespace

// Options are checked twice. CheckOptions runs first, for getopt-worded errors and to write
// shortened long options in full, and then QCommandLineParser runs. Help and version come next,
// then the paths, then each option's value and the clashes between options. The first problem
// found is the one returned.
ParsedCommandLine ParseCommandLine(const QStringList& arguments, int cpus) {
    Options o;
    QCommandLineParser parser;
    // This one list feeds both CheckOptions and the parser, so an option missing from it is
    // reported as unrecognized. Its order is the order of ambiguity candidates: "--re" lists
    // '--render-jobs' '--report' '--render-timeout' '--render-memory-limit' '--relative'.
    // One-letter names such as "R" are never candidates.
    const QList<QCommandLineOption> all{
        o.help,         o.version,   o.jobs,         o.renderJobs,    o.outputFolder,
        o.besideSource, o.extension, o.skipExisting, o.quiet,         o.verbose,
        o.report,       o.force,     o.timeout,      o.renderTimeout, o.renderMemoryLimit,
        o.relative};
    parser.addOptions(all);
    // The parser only knows full names, so it is given the arguments with prefixes written out,
    // never the raw ones.
    const CheckedArguments checked = CheckOptions(arguments, all);
    if (!checked.error.isEmpty()) return BadUsage(checked.error);
    // The parser takes the program name first.
    if (!parser.parse(QStringList{QStringLiteral("quennivar-convert")} + checked.arguments))
        return BadUsage(parser.errorText());

    ParsedCommandLine parsed;
    // Help is checked before version and before any value check. With --help, a missing path or a
    // clash such as -o with --beside-source goes unreported. Option errors found by CheckOptions
    // or the parser are still reported.
    if (parser.isSet(o.help)) {
        parsed.action = ParsedCommandLine::Action::Help;
        return parsed;
    }
    if (parser.isSet(o.version)) {
        parsed.action = ParsedCommandLine::Action::Version;
        return parsed;
    }
    // value() is the last one given.
    CliOptions& options = parsed.options;
    // Words after "--" are positional here even when they start with "-".
    options.paths = parser.positionalArguments();
    if (options.paths.isEmpty()) return BadUsage("no documents given");
    // A cpus count of 0 or below still gives one job.
    options.jobs = cpus < 1 ? 1 : cpus;
    if (parser.isSet(o.jobs)) {
        bool ok = false;
        // There is no upper bound on --jobs, only a floor of 1.
        options.jobs = parser.value(o.jobs).toInt(&ok);
        if (!ok || options.jobs < 1)
            return BadUsage(QStringLiteral("--jobs takes a whole number of at least 1, not \"%1\"")
                                .arg(parser.value(o.jobs)));
    }
    if (parser.isSet(o.renderJobs)) {
        bool ok = false;
        // Left unset, renderJobs keeps 0, which the header reads as the machine's default.
        options.renderJobs = parser.value(o.renderJobs).toInt(&ok);
        if (!ok || options.renderJobs < 1)
            return BadUsage(
                QStringLiteral("--render-jobs takes a whole number of at least 1, not \"%1\"")
                    .arg(parser.value(o.renderJobs)));
    }
    options.besideSource = parser.isSet(o.besideSource);
    if (parser.isSet(o.outputFolder)) {
        options.outputFolder = parser.value(o.outputFolder);
        // The value can be empty, as with "--output-folder=" or an empty next word.
        if (options.outputFolder.isEmpty()) return BadUsage("--output-folder takes a folder");
    }
    // Exactly one of the two must be given. Both set gives true == true and neither gives false ==
    // false, and each of those is rejected.
    if (options.besideSource == parser.isSet(o.outputFolder))
        return BadUsage("give either --output-folder DIR or --beside-source");
    options.relative = parser.isSet(o.relative);
    // --relative only means something with -o, so it is refused alongside --beside-source.
    if (options.relative && options.besideSource)
        return BadUsage(
            "--relative places results under --output-folder DIR; with --beside-source each "
            "result is beside its document already");
    if (parser.isSet(o.extension)) {
        options.extension = parser.value(o.extension);
        // An empty value is refused; "*" is passed on as given.
        if (options.extension.isEmpty()) return BadUsage("--extension takes an extension, or *");
    }
    options.skipExisting = parser.isSet(o.skipExisting);
    options.quiet = parser.isSet(o.quiet);
    options.verbose = parser.isSet(o.verbose);
    // The two options set opposite amounts of output, so they cannot both be set.
    if (options.quiet && options.verbose) return BadUsage("give --quiet or --verbose, not both");
    if (parser.isSet(o.report)) {
        options.reportFile = parser.value(o.report);
        if (options.reportFile.isEmpty()) return BadUsage("--report takes a file");
    }
    // The table binds each numeric option to its unit word, its inclusive bounds and the field it
    // fills, so one loop checks all three. Its references point at `o` and `options`, which
    // outlive the loop.
    const struct {
        const QCommandLineOption& option;
        const char* what;
        int low, high;
        int* value;
    } numbers[] = {
        {o.timeout, "seconds", 1, kMaxTimeoutSeconds, &options.converterTimeoutSeconds},
        {o.renderTimeout, "seconds", 1, kMaxTimeoutSeconds, &options.renderTimeoutSeconds},
        {o.renderMemoryLimit, "MB", kMinMemoryMb, kMaxMemoryMb, &options.renderMemoryLimitMb},
    };
    // Options that were not given keep 0, meaning the stored setting. Among those given, the first
    // failing one in table order is reported.
    for (const auto& number : numbers)
        if (parser.isSet(number.option))
            if (const QString problem = wholeNumber(parser, number.option, number.what, number.low,
                                                    number.high, number.value);
                !problem.isEmpty())
                return BadUsage(problem);
    // Run is set only here, after every check has passed.
    parsed.action = ParsedCommandLine::Action::Run;
    return parsed;
}

// The text is one literal, with the support address appended at the end.
QString HelpText() {
    return QStringLiteral(
               "Usage: quennivar-convert (-o DIR | --beside-source) [options] PATH...\n"
               "Converts Word documents to DjVu: LibreOffice prints each one to the virtual\n"
               "PDF printer, pdf2djvu turns the PDF into DjVu. A file is converted as given;\n"
               "a folder yields the documents of every type it converts (.doc, .docx, .docm,\n"
               ".dot, .dotx, .dotm, .rtf) in it and in all folders below it, or those that\n"
               "--extension names; hidden files (.name), files in hidden folders below it\n"
               "and lock files (~name) are left out and counted in the summary. A DjVu that\n"
               "another run wrote after this one started is never replaced: that document\n"
               "fails instead.\n"
               "\n"
               "Where the results go (give -o or --beside-source):\n"
               "  -o, --output-folder DIR  into DIR (it must exist), as NAME.djvu\n"
               "      --beside-source      beside each document, as NAME.djvu\n"
               "  -R, --relative           with -o: each result keeps the path its document\n"
               "                           was given by, under DIR (-R src/a.doc makes\n"
               "                           DIR/src/a.djvu; a folder's files keep the\n"
               "                           folder's path, then theirs); a leading / and ..\n"
               "                           parts are dropped; folders are made as needed\n"
               "\n"
               "Options (the last of a repeated one wins):\n"
               "  -j, --jobs N             run up to N pdf2djvu conversions at once\n"
               "                           (default: the number of CPUs)\n"
               "      --render-jobs N      render up to N documents at once, each in a\n"
               "                           LibreOffice of its own (default: enough to keep\n"
               "                           the conversions fed: about a sixth of the CPUs,\n"
               "                           rounded up, plus one, no more than the CPUs,\n"
               "                           each taking about 200 MB, within a quarter of\n"
               "                           the memory)\n"
               "      --extension EXT      in folders, take the files ending in .EXT instead\n"
               "                           of the types above; * takes every file\n"
               "      --skip-existing      leave a complete DjVu that is already there\n"
               "                           (counted as skipped); a partial one is redone\n"
               "      --timeout SECONDS    stop pdf2djvu on a document after SECONDS (for\n"
               "                           this run; the setting ConverterTimeout otherwise)\n"
               "      --render-timeout SECONDS\n"
               "                           stop LibreOffice on a document after SECONDS\n"
               "                           (for this run; the setting RenderTimeout\n"
               "                           otherwise; by default the bound grows with the\n"
               "                           document: 120 s and 120 s more per MB it holds);\n"
               "                           one that takes no CPU time for 60 s is stopped\n"
               "                           sooner\n"
               "      --render-memory-limit MB\n"
               "                           let each LibreOffice use at most MB of memory\n"
               "                           (for this run; the setting RenderMemoryLimit\n"
               "                           otherwise; by default half the memory shared\n"
               "                           among the renders, at least 1024 MB each)\n"
               "      --report FILE        write a tab-separated table: a header row, then\n"
               "                           per document its source, status (converted,\n"
               "                           failed, skipped), DjVu file, pages, seconds,\n"
               "                           reason and failure kind (a failed document has\n"
               "                           no DjVu file); a \\, tab, LF, CR or a byte that\n"
               "                           is not UTF-8 is written \\\\, \\t, \\n, \\r, \\xNN; an\n"
               "                           existing FILE is replaced only when it is such\n"
               "                           a report; it must be writable at the start\n"
               "  -q, --quiet              print only failures, warnings and the summary\n"
               "  -v, --verbose            also print pdf2djvu's output for every document,\n"
               "                           the files the folders left out (by the filter,\n"
               "                           hidden, lock files), and CPU time\n"
               "      --force              accepted and ignored: a run beside the window or\n"
               "                           another quennivar-convert no longer needs it\n"
               "  -h, --help               show this text\n"
               "      --version            show the version and the licence\n"
               "\n"
               "Exit status:\n"
               "  0    every document was converted or skipped (a folder that holds no\n"
               "       document is a warning)\n"
               "  1    some document failed: it does not exist, a folder or file cannot be\n"
               "       read, its result would replace it, another run wrote its result\n"
               "       meanwhile, its output folder went away during the run or a folder\n"
               "       for it could not be made, or its conversion failed; or the report\n"
               "       could not be written at the end\n"
               "  2    bad usage: an unknown, incomplete or invalid option, or a --report\n"
               "       FILE that exists and is not a report of ours, or is a document\n"
               "  3    the run did not start: the settings file cannot be used (it is\n"
               "       damaged, cut short or unreadable); the output folder is missing,\n"
               "       not a folder or cannot be written to; the report's folder is\n"
               "       missing, or the report or its folder cannot be written to; HOME is\n"
               "       not set; no temporary folder can be written; the cache folder cannot\n"
               "       hold LibreOffice's private folder; the virtual printer is not\n"
               "       installed; the word processor does not answer; or the setting\n"
               "       Sandbox is \"required\" and no sandbox can be made\n"
               "  129  stopped by SIGHUP (its terminal closed)\n"
               "  130  stopped by SIGINT (Ctrl-C)\n"
               "  143  stopped by SIGTERM\n"
               "\n"
               "Report bugs to: ") +
           QLatin1String(kSupportAddress) + QStringLiteral("\n");
}

QString VersionText() {
    // The qualification is needed: unqualified lookup would find this zero-argument qn::cli
    // function first and stop there.
    return qn::VersionText(QStringLiteral("quennivar-convert"));
}

QString UsageHint() {
    return QStringLiteral("Try 'quennivar-convert --help' for more information.\n");
}

}  // namespace qn::cli
