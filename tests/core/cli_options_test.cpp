// The options of quennivar-convert: what each one sets, what is refused, and the help.

#include "cli_options.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

namespace qn::cli {
namespace {

// The CPU count, 4 unless given, is the value that jobs defaults to.
ParsedCommandLine Parse(const QStringList& arguments, int cpus = 4) {
    return ParseCommandLine(arguments, cpus);
}

TEST(CliOptions, EveryOptionSetsItsField) {
    // -R is the short form of --relative, and --force is accepted even though it sets no field
    // checked here.
    const ParsedCommandLine p =
        Parse({"-j", "3", "-o", "/out", "--extension", "rtf", "--skip-existing", "-q", "--report",
               "r.tsv", "--force", "--render-jobs", "2", "-R", "a.doc", "dir"});
    // The problem text is printed on failure, so a refusal shows its reason.
    ASSERT_EQ(p.action, ParsedCommandLine::Action::Run) << p.problem.toStdString();
    const CliOptions& o = p.options;
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.renderJobs, 2);
    EXPECT_EQ(o.outputFolder, "/out");
    EXPECT_FALSE(o.besideSource);
    EXPECT_EQ(o.extension, "rtf");
    EXPECT_TRUE(o.skipExisting);
    EXPECT_TRUE(o.quiet);
    EXPECT_FALSE(o.verbose);
    EXPECT_EQ(o.reportFile, "r.tsv");
    EXPECT_TRUE(o.relative);
    EXPECT_EQ(o.paths, (QStringList{"a.doc", "dir"}));
    // --relative in its long form sets the same field.
    EXPECT_TRUE(Parse({"-o", "/out", "--relative", "x"}).options.relative);
}

TEST(CliOptions, DefaultsLongFormsAndAttachedValues) {
    const ParsedCommandLine p = Parse({"--beside-source", "-v", "x"}, 6);
    ASSERT_EQ(p.action, ParsedCommandLine::Action::Run);
    EXPECT_EQ(p.options.jobs, 6) << "one job per CPU";
    EXPECT_TRUE(p.options.besideSource);
    EXPECT_TRUE(p.options.outputFolder.isEmpty());
    EXPECT_TRUE(p.options.extension.isEmpty()) << "the Word documents";
    EXPECT_TRUE(p.options.verbose);
    EXPECT_FALSE(p.options.skipExisting);
    EXPECT_FALSE(p.options.relative);
    EXPECT_EQ(p.options.converterTimeoutSeconds, 0) << "the stored ConverterTimeout";
    EXPECT_EQ(p.options.renderJobs, 0) << "the machine's default";
    EXPECT_EQ(p.options.renderTimeoutSeconds, 0) << "the stored RenderTimeout, or a fitting one";
    EXPECT_EQ(p.options.renderMemoryLimitMb, 0) << "the stored RenderMemoryLimit, or a share";

    EXPECT_EQ(Parse({"--beside-source", "x"}, 0).options.jobs, 1) << "no CPU count known";
    // -j2 takes its value attached and --output-folder=/o after an equals sign; "--" ends the
    // options, so "-q" after it is a path and quiet stays off.
    const ParsedCommandLine forms = Parse({"-j2", "--output-folder=/o", "x", "--", "-q"});
    ASSERT_EQ(forms.action, ParsedCommandLine::Action::Run) << forms.problem.toStdString();
    EXPECT_EQ(forms.options.jobs, 2);
    EXPECT_EQ(forms.options.outputFolder, "/o");
    EXPECT_EQ(forms.options.paths, (QStringList{"x", "-q"})) << "after --, a path";
    EXPECT_FALSE(forms.options.quiet);
}

// Each command line here must give BadUsage with a problem that contains the listed text; matching
// a substring lets a case check only part of a longer message.
TEST(CliOptions, BadUsageIsRefusedWithItsReason) {
    const struct {
        QStringList arguments;
        const char* problem;
    } cases[] = {
        {{}, "no documents given"},
        {{"-o", "/o"}, "no documents given"},
        {{"x"}, "either --output-folder DIR or --beside-source"},
        {{"-o", "/o", "--beside-source", "x"}, "either --output-folder DIR or --beside-source"},
        {{"-o", "", "x"}, "--output-folder takes a folder"},
        {{"--beside-source", "-j", "0", "x"}, "at least 1, not \"0\""},
        {{"--beside-source", "-j", "-2", "x"}, "at least 1"},
        {{"--beside-source", "-j", "two", "x"}, "at least 1, not \"two\""},
        {{"--beside-source", "-j"}, "option requires an argument -- 'j'"},
        {{"--beside-source", "--render-jobs", "0", "x"}, "--render-jobs takes a whole number"},
        {{"--beside-source", "--render-jobs=many", "x"}, "at least 1, not \"many\""},
        {{"--beside-source", "x", "--render-jobs"}, "option '--render-jobs' requires an argument"},
        {{"--beside-source", "x", "-qo"}, "option requires an argument -- 'o'"},
        {{"--beside-source", "x", "--report"}, "option '--report' requires an argument"},
        {{"--beside-source", "--quiet=yes", "x"}, "option '--quiet' doesn't allow an argument"},
        {{"--beside-source", "--timeout", "0", "x"}, "from 1 to 2000000, not \"0\""},
        {{"--beside-source", "--timeout=1.5", "x"}, "whole number of seconds"},
        {{"--beside-source", "--timeout", "9999999", "x"}, "from 1 to 2000000"},
        {{"--beside-source", "--render-timeout", "0", "x"},
         "--render-timeout takes a whole number of seconds from 1 to 2000000, not \"0\""},
        {{"--beside-source", "--render-timeout=1m", "x"}, "whole number of seconds"},
        {{"--beside-source", "--render-memory-limit", "100", "x"},
         "--render-memory-limit takes a whole number of MB from 256 to 1048576, not \"100\""},
        {{"--beside-source", "--render-memory-limit=2G", "x"}, "whole number of MB"},
        {{"--beside-source", "--extension", "", "x"}, "--extension takes an extension"},
        {{"--beside-source", "--report", "", "x"}, "--report takes a file"},
        {{"--beside-source", "-q", "-v", "x"}, "--quiet or --verbose, not both"},
        {{"--beside-source", "--bogus", "x"}, "unrecognized option '--bogus'"},
        {{"--beside-source", "--bogus=1", "x"}, "unrecognized option '--bogus=1'"},
        {{"--beside-source", "-x", "x"}, "invalid option -- 'x'"},
        {{"--beside-source", "-qz", "x"}, "invalid option -- 'z'"},
        {{"--beside-source", "-R", "x"}, "--relative places results under --output-folder DIR"},
        // Shortened long options, as getopt_long takes them: one that fits several is refused
        // with every option it fits, and the errors name the option in full.
        {{"--beside-source", "--re", "x"},
         "option '--re' is ambiguous; possibilities: '--render-jobs' '--report' "
         "'--render-timeout' '--render-memory-limit' '--relative'"},
        {{"--beside-source", "--ver", "x"},
         "option '--ver' is ambiguous; possibilities: '--version' '--verbose'"},
        {{"--beside-source", "--render=2", "x"}, "option '--render=2' is ambiguous"},
        {{"--beside-source", "--qu=yes", "x"}, "option '--quiet' doesn't allow an argument"},
        {{"--beside-source", "x", "--rep"}, "option '--report' requires an argument"},
        {{"--beside-source", "--render-jobsx", "x"}, "unrecognized option '--render-jobsx'"},
        {{"--beside-source", "--=x", "x"}, "unrecognized option '--=x'"},
        {{"--beside-source", "--time=0", "x"}, "--timeout takes a whole number"},
    };
    // Several messages follow getopt_long's wording, such as those for a missing argument or an
    // ambiguous option. In "-qo", o takes a value and finds none.
    for (const auto& c : cases) {
        const ParsedCommandLine p = Parse(c.arguments);
        EXPECT_EQ(p.action, ParsedCommandLine::Action::BadUsage)
            << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(p.problem.contains(c.problem))
            << c.arguments.join(' ').toStdString() << ": " << p.problem.toStdString();
    }
    // UsageHint gives the single line that points to --help.
    EXPECT_EQ(UsageHint(), "Try 'quennivar-convert --help' for more information.\n");
}

TEST(CliOptions, TheLastOfARepeatedOptionWins) {
    // Options mix short, long, attached and equals forms, before and after the path, and for each
    // the last one is kept: jobs, for example, goes 2, then 5, then 3.
    const ParsedCommandLine p = Parse({"-o",
                                       "/a",
                                       "-j2",
                                       "--extension",
                                       "rtf",
                                       "--report",
                                       "1.tsv",
                                       "--timeout",
                                       "5",
                                       "x",
                                       "--output-folder=/b",
                                       "--jobs=5",
                                       "--extension=txt",
                                       "--report",
                                       "2.tsv",
                                       "--timeout=60",
                                       "-j",
                                       "3",
                                       "--render-timeout",
                                       "9",
                                       "--render-timeout=7200",
                                       "--render-memory-limit=512",
                                       "--render-memory-limit",
                                       "3000"});
    ASSERT_EQ(p.action, ParsedCommandLine::Action::Run) << p.problem.toStdString();
    EXPECT_EQ(p.options.outputFolder, "/b");
    EXPECT_EQ(p.options.jobs, 3);
    EXPECT_EQ(p.options.extension, "txt");
    EXPECT_EQ(p.options.reportFile, "2.tsv");
    EXPECT_EQ(p.options.converterTimeoutSeconds, 60);
    EXPECT_EQ(p.options.renderTimeoutSeconds, 7200);
    EXPECT_EQ(p.options.renderMemoryLimitMb, 3000);
    // The path in the middle is still the only path.
    EXPECT_EQ(p.options.paths, QStringList{"x"});
    // A value that looks like an option is still the value, as getopt takes it.
    const ParsedCommandLine dashed = Parse({"--beside-source", "--report", "-q", "x"});
    ASSERT_EQ(dashed.action, ParsedCommandLine::Action::Run) << dashed.problem.toStdString();
    // The word after --report is its value even though it starts with a dash, so quiet stays off.
    EXPECT_EQ(dashed.options.reportFile, "-q");
    EXPECT_FALSE(dashed.options.quiet);
}

TEST(CliOptions, ALongOptionMayBeShortenedWhileItNamesOneOption) {
    // Every long option is shortened to a prefix that fits only it, with values in both forms;
    // --j=3 fits only --jobs, and --verb after "--" is a path.
    const ParsedCommandLine p =
        Parse({"--out=/o", "--rel", "--ext",      "rtf",   "--skip",       "--qu",       "--rep",
               "r.tsv",    "--fo",  "--render-j", "2",     "--render-t=9", "--render-m", "512",
               "--tim",    "5",     "--j=3",      "a.doc", "--",           "--verb"});
    ASSERT_EQ(p.action, ParsedCommandLine::Action::Run) << p.problem.toStdString();
    const CliOptions& o = p.options;
    EXPECT_EQ(o.outputFolder, "/o");
    EXPECT_TRUE(o.relative);
    EXPECT_EQ(o.extension, "rtf");
    EXPECT_TRUE(o.skipExisting);
    EXPECT_TRUE(o.quiet);
    EXPECT_EQ(o.reportFile, "r.tsv");
    EXPECT_EQ(o.renderJobs, 2);
    EXPECT_EQ(o.renderTimeoutSeconds, 9);
    EXPECT_EQ(o.renderMemoryLimitMb, 512);
    EXPECT_EQ(o.converterTimeoutSeconds, 5);
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.paths, (QStringList{"a.doc", "--verb"})) << "after --, a path";
    // --bes fits only --beside-source, and the --rel after --report is taken as the report file,
    // not as --relative.
    const ParsedCommandLine beside = Parse({"--bes", "--report", "--rel", "x"});
    ASSERT_EQ(beside.action, ParsedCommandLine::Action::Run) << beside.problem.toStdString();
    EXPECT_TRUE(beside.options.besideSource);
    EXPECT_EQ(beside.options.reportFile, "--rel") << "a value is never an option";
    EXPECT_FALSE(beside.options.relative);
    // --h is enough for help, while version needs --vers because --ver also fits --verbose.
    EXPECT_EQ(Parse({"--h"}).action, ParsedCommandLine::Action::Help);
    EXPECT_EQ(Parse({"--vers"}).action, ParsedCommandLine::Action::Version);
}

TEST(CliOptions, HelpAndVersionWinOverEverythingElse) {
    // Help wins even when an invalid "-j 0" follows it.
    for (const QStringList& args :
         {QStringList{"-h"}, QStringList{"--help"}, QStringList{"x", "--help", "-j", "0"}})
        EXPECT_EQ(Parse(args).action, ParsedCommandLine::Action::Help)
            << args.join(' ').toStdString();
    EXPECT_EQ(Parse({"--version"}).action, ParsedCommandLine::Action::Version);
    // The version text must match this pattern line by line, from the program name with a dotted
    // version number to the warranty line, and end with a newline.
    EXPECT_TRUE(QRegularExpression("^quennivar-convert \\d+\\.\\d+(\\.\\d+)*\\n"
                                   "Copyright \\(C\\) \\d{4} the Quennivar developers\\n"
                                   "License GPLv3\\+: GNU GPL version 3 or later "
                                   "<https://gnu.org/licenses/gpl.html>\\n"
                                   "This is free software: .*\\n"
                                   "There is NO WARRANTY, to the extent permitted by law.\\n$")
                    .match(VersionText())
                    .hasMatch())
        << VersionText().toStdString();
}

TEST(CliOptions, TheHelpNamesEveryOptionTheParserTakes) {
    const QString help = HelpText();
    // Every option the parser takes must appear in the help together with its value name.
    for (const char* option :
         {"-h, --help", "--version", "-j, --jobs N", "-o, --output-folder DIR", "--beside-source",
          "--extension EXT", "--skip-existing", "-q, --quiet", "-v, --verbose", "--report FILE",
          "--force", "--timeout SECONDS", "--render-jobs N", "-R, --relative",
          "--render-timeout SECONDS", "--render-memory-limit MB"})
        EXPECT_TRUE(help.contains(option)) << option;
    EXPECT_TRUE(help.contains("ignored")) << "--force is a no-op and says so";
    // No help line may be longer than 80 characters.
    for (const QString& line : help.split('\n')) EXPECT_LE(line.size(), 80) << line.toStdString();
    EXPECT_TRUE(help.endsWith("Report bugs to: support@quennivar.example.com\n"))
        << help.toStdString();
    // Each exit status is looked for as a number indented by two spaces and followed by a space.
    for (const char* status : {"  0 ", "  1 ", "  2 ", "  3 ", "  129 ", "  130 ", "  143 "})
        EXPECT_TRUE(help.contains(status)) << "exit status" << status;
}

}  // namespace
}  // namespace qn::cli
