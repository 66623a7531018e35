// The options of quennivar-convert: what each one sets, what is refused, and the help.

#include "cli_options.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

namespace qn::cli {
namespace {

ParsedCommandLine Parse(const QStringList& arguments, int cpus = 4) {
    return ParseCommandLine(arguments, cpus);
}

TEST(CliOptions, EveryOptionSetsItsField) {
    const ParsedCommandLine p =
        Parse({"-j", "3", "-o", "/out", "--extension", "rtf", "--skip-existing", "-q", "--report",
               "r.tsv", "--force", "a.doc", "dir"});
    ASSERT_EQ(p.action, ParsedCommandLine::Action::Run) << p.problem.toStdString();
    const CliOptions& o = p.options;
    EXPECT_EQ(o.jobs, 3);
    EXPECT_EQ(o.outputFolder, "/out");
    EXPECT_FALSE(o.besideSource);
    EXPECT_EQ(o.extension, "rtf");
    EXPECT_TRUE(o.skipExisting);
    EXPECT_TRUE(o.quiet);
    EXPECT_FALSE(o.verbose);
    EXPECT_EQ(o.reportFile, "r.tsv");
    EXPECT_EQ(o.paths, (QStringList{"a.doc", "dir"}));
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

    EXPECT_EQ(Parse({"--beside-source", "x"}, 0).options.jobs, 1) << "no CPU count known";
    const ParsedCommandLine attached = Parse({"-j2", "--output-folder=/o", "--jobs=5", "x"});
    EXPECT_EQ(attached.action, ParsedCommandLine::Action::BadUsage) << "--jobs twice";
    const ParsedCommandLine forms = Parse({"-j2", "--output-folder=/o", "x", "--", "-q"});
    ASSERT_EQ(forms.action, ParsedCommandLine::Action::Run) << forms.problem.toStdString();
    EXPECT_EQ(forms.options.jobs, 2);
    EXPECT_EQ(forms.options.outputFolder, "/o");
    EXPECT_EQ(forms.options.paths, (QStringList{"x", "-q"})) << "after --, a path";
    EXPECT_FALSE(forms.options.quiet);
}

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
        {{"-o", "/a", "-o", "/b", "x"}, "--output-folder is given more than once"},
        {{"--beside-source", "-j", "0", "x"}, "at least 1, not \"0\""},
        {{"--beside-source", "-j", "-2", "x"}, "at least 1"},
        {{"--beside-source", "-j", "two", "x"}, "at least 1, not \"two\""},
        {{"--beside-source", "-j"}, "Missing value"},
        {{"--beside-source", "--extension", "", "x"}, "--extension takes an extension"},
        {{"--beside-source", "--report", "", "x"}, "--report takes a file"},
        {{"--beside-source", "-q", "-v", "x"}, "--quiet or --verbose, not both"},
        {{"--beside-source", "--bogus", "x"}, "Unknown option 'bogus'"},
        {{"--beside-source", "-x", "x"}, "Unknown option 'x'"},
    };
    for (const auto& c : cases) {
        const ParsedCommandLine p = Parse(c.arguments);
        EXPECT_EQ(p.action, ParsedCommandLine::Action::BadUsage)
            << c.arguments.join(' ').toStdString();
        EXPECT_TRUE(p.problem.contains(c.problem))
            << c.arguments.join(' ').toStdString() << ": " << p.problem.toStdString();
    }
}

TEST(CliOptions, HelpAndVersionWinOverEverythingElse) {
    for (const QStringList& args :
         {QStringList{"-h"}, QStringList{"--help"}, QStringList{"x", "--help", "-j", "0"}})
        EXPECT_EQ(Parse(args).action, ParsedCommandLine::Action::Help)
            << args.join(' ').toStdString();
    EXPECT_EQ(Parse({"--version"}).action, ParsedCommandLine::Action::Version);
    EXPECT_TRUE(QRegularExpression("^quennivar-convert \\d+\\.\\d+(\\.\\d+)*\\n$")
                    .match(VersionText())
                    .hasMatch())
        << VersionText().toStdString();
}

TEST(CliOptions, TheHelpNamesEveryOptionTheParserTakes) {
    const QString help = HelpText();
    for (const char* option : {"-h, --help", "--version", "-j, --jobs N", "-o, --output-folder DIR",
                               "--beside-source", "--extension EXT", "--skip-existing",
                               "-q, --quiet", "-v, --verbose", "--report FILE", "--force"})
        EXPECT_TRUE(help.contains(option)) << option;
    EXPECT_TRUE(help.contains("ignored")) << "--force is a no-op and says so";
    for (const QString& line : help.split('\n')) EXPECT_LE(line.size(), 80) << line.toStdString();
}

}  // namespace
}  // namespace qn::cli
