// quennivar-settings on a fresh registry: what it stores is what the programs read, a refused
// value changes nothing, and every setting shows in its list.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "convert/conversion_run.h"
#include "fs/desktop_folder.h"
#include "platform/render_bounds.h"
#include "platform/sandbox_setting.h"
#include "platform/settings_store.h"
#include "run_tool.h"
#include "settings_table.h"
#include "temp_registry.h"

using namespace qn;

namespace {

// Each test gets its own registry and folder; settings() runs the tool as a separate process and
// gives back its exit code, standard output and standard error.
class SettingsCommand : public ::testing::Test {
  protected:
    test::TempRegistry registry;
    QTemporaryDir dir;

    test::ToolResult settings(const QStringList& arguments) {
        return test::RunTool("quennivar-settings", arguments);
    }
};

}  // namespace

TEST_F(SettingsCommand, SetStoresWhatTheProgramsReadAndUnsetGoesBackToTheDefault) {
    const QString folder = dir.path() + "/out";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString report = dir.path() + "/run.tsv";
    // name is as typed and storedKey the registry value it lands in: " 600 " is trimmed,
    // "REQUIRED" lowered, and "outputfolder" matches in any case, is stored under Location and
    // loses its trailing slash; unsetGet is what get prints once the value is gone, the default or
    // an empty line when there is none.
    const struct {
        const char* name;
        QString value;
        QString storedKey;
        QString stored;  // as stored and as get gives it
        QString unsetGet;
    } cases[] = {
        {"ConverterTimeout", " 600 ", "ConverterTimeout", "600", "1800"},
        {"RenderTimeout", "90", "RenderTimeout", "90", ""},
        {"RenderMemoryLimit", "2048", "RenderMemoryLimit", "2048", ""},
        {"PrintLockTimeout", "45", "PrintLockTimeout", "45", "300"},
        {"outputfolder", folder + "/", "Location", folder, SpecialFolderPath()},
        {"Sandbox", "REQUIRED", "Sandbox", "required", ""},
        {"ErrorBoxes", "summary", "ErrorBoxes", "summary", "each"},
        {"ReportFile", report, "ReportFile", report, ""},
    };
    // Each case sets, reads the registry directly, gets, unsets and unsets again, so no value left
    // by one case reaches the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::ToolResult set = settings({"set", c.name, c.value});
        ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
        EXPECT_TRUE(set.err.isEmpty()) << set.err.toStdString();
        // ReadSetting with "-" as its default tells a stored empty text from no value at all.
        EXPECT_EQ(ReadSetting(c.storedKey, "-"), c.stored);
        EXPECT_EQ(settings({"get", c.name}).out, c.stored + "\n");

        ASSERT_EQ(settings({"unset", c.name}).exitCode, 0);
        EXPECT_EQ(ReadSetting(c.storedKey, "-"), "-") << "the value is gone";
        EXPECT_EQ(settings({"get", c.name}).out, c.unsetGet + "\n");
        EXPECT_EQ(settings({"unset", c.name}).exitCode, 0) << "unsetting twice is no error";
    }

    // The programs read them back as the bounds and switches they are.
    for (const QStringList& set : {QStringList{"ConverterTimeout", "600"},
                                   {"PrintLockTimeout", "45"},
                                   {"RenderTimeout", "90"},
                                   {"Sandbox", "required"}})
        ASSERT_EQ(settings(QStringList{"set"} + set).exitCode, 0);
    // These read the registry themselves, so they show the tool writes the keys and forms the
    // programs expect.
    EXPECT_EQ(ConverterTimeoutSetting(), 600);
    EXPECT_EQ(PrintLockTimeoutSetting(), 45);
    EXPECT_EQ(RenderTimeoutSeconds(), 90);
    EXPECT_TRUE(SandboxRequired());
}

TEST_F(SettingsCommand, RefusedValuesAndNamesChangeNothing) {
    QFile file(dir.path() + "/plain");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A stored 700 that survives every refusal below shows none of them wrote anything.
    ASSERT_EQ(settings({"set", "ConverterTimeout", "700"}).exitCode, 0);
    // Status 1 is a refused value or name, 2 a malformed command line; "Location" is a registry
    // key, not a setting name, so get refuses it.
    const struct {
        QStringList arguments;
        int status;
        const char* says;
    } cases[] = {
        {{"set", "ConverterTimeout", "0"}, 1, "whole number above 0"},
        {{"set", "ConverterTimeout", "-5"}, 1, "whole number above 0"},
        {{"set", "ConverterTimeout", "ten"}, 1, "whole number above 0"},
        {{"set", "ConverterTimeout", "1.5"}, 1, "whole number above 0"},
        {{"set", "ConverterTimeout", "99999999999"}, 1, "whole number above 0"},
        {{"set", "OutputFolder", dir.path() + "/missing"}, 1, "existing folder"},
        {{"set", "OutputFolder", dir.path() + "/plain"}, 1, "existing folder"},
        {{"set", "OutputFolder", ""}, 1, "takes a folder"},
        {{"set", "ReportFile", dir.path() + "/missing/run.tsv"}, 1, "does not exist"},
        {{"set", "ReportFile", dir.path()}, 1, "is a folder"},
        {{"set", "Sandbox", "maybe"}, 1, "takes required"},
        {{"set", "ErrorBoxes", "none"}, 1, "takes each or summary"},
        {{"set", "Snapshot", "True"}, 1, "no setting \"Snapshot\""},
        {{"get", "Location"}, 1, "no setting \"Location\""},
        {{"set", "ConverterTimeout"}, 2, "Usage:"},
        {{"get"}, 2, "Usage:"},
        {{"list", "all"}, 2, "Usage:"},
        {{"remove", "ConverterTimeout"}, 2, "unknown command"},
        {{}, 2, "Usage:"},
    };
    // Every refusal goes to standard error with the tool's name in front, and nothing goes to
    // standard output.
    for (const auto& c : cases) {
        const std::string where = c.arguments.join(' ').toStdString();
        const test::ToolResult r = settings(c.arguments);
        EXPECT_EQ(r.exitCode, c.status) << where;
        EXPECT_TRUE(r.err.startsWith("quennivar-settings: ")) << where;
        EXPECT_TRUE(r.err.contains(c.says)) << where << ": " << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << where;
    }
    EXPECT_EQ(ReadSetting("ConverterTimeout", "-"), "700");
    EXPECT_EQ(ReadSetting("Location", "-"), "-");
    EXPECT_EQ(ReadSetting("Snapshot", "-"), "-");
}

// Lines of the form "Name = value" start at column 0 and their details follow indented, so only
// unindented lines are counted; the expected list fixes their order as well.
TEST_F(SettingsCommand, ListShowsEverySettingWithItsValueDefaultAndPurpose) {
    ASSERT_EQ(settings({"set", "ErrorBoxes", "summary"}).exitCode, 0);
    // Written straight to the store, this key shares the section with the tool's settings yet must
    // not be listed.
    WriteSetting("Snapshot", "True");  // the window's own keys stay out of the list
    const test::ToolResult r = settings({"list"});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList names = {"OutputFolder",      "ConverterTimeout", "RenderTimeout",
                               "RenderMemoryLimit", "PrintLockTimeout", "Sandbox",
                               "ErrorBoxes",        "ReportFile"};
    QStringList listed;
    for (const QString& line : r.out.split('\n'))
        if (!line.isEmpty() && !line.startsWith(' ')) listed << line.section(" = ", 0, 0);
    EXPECT_EQ(listed, names);
    EXPECT_TRUE(r.out.contains("ErrorBoxes = summary\n    default: each\n    each: "));
    EXPECT_TRUE(r.out.contains("ConverterTimeout = (not set)\n    default: 1800\n    seconds"));
    EXPECT_FALSE(r.out.contains("Snapshot"));
}

// CheckValue resolves a relative path against the folder given, folding "./", and gives no stored
// value when the folder does not exist, as with a/c.
TEST(SettingsTable, RelativePathsAreTakenFromTheWorkingFolder) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("a/b"));
    const settings::Setting* output = settings::FindSetting("OutputFolder");
    const settings::Setting* report = settings::FindSetting("ReportFile");
    ASSERT_TRUE(output && report);
    EXPECT_EQ(settings::CheckValue(*output, "a/./b", dir.path()).stored, dir.path() + "/a/b");
    EXPECT_EQ(settings::CheckValue(*report, "a/r.tsv", dir.path()).stored, dir.path() + "/a/r.tsv");
    EXPECT_FALSE(settings::CheckValue(*output, "a/c", dir.path()).stored);
}
