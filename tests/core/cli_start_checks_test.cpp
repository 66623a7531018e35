// The checks before a command-line run that need no word processor: the output folder, the
// home, the temporary folder and the cache folder, each named with its real cause.

#include "cli_start_checks.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "cli_user_folders.h"
#include "scoped_env.h"
#include "unprivileged_rerun.h"

namespace qn::cli {
namespace {

// Each test gets its own temporary folder, removed with the fixture.
class CliStartChecks : public ::testing::Test {
  protected:
    QString file(const QString& name) {
        QFile made(dir.filePath(name));
        EXPECT_TRUE(made.open(QIODevice::WriteOnly));
        // Makes an empty file in the test's folder; QFile closes it when the function returns.
        return made.fileName();
    }
    QStringList entries(const QString& folder) const {
        // Hidden entries are included, so a dot file left behind by a check is caught.
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
};

TEST_F(CliStartChecks, AnOutputFolderThatCannotBeWrittenToIsRefused) {
    // The root user is not refused by the modes set with chmod below, so the test returns early
    // when this helper returns true.
    if (test::RerunUnprivilegedWhenRoot()) return;
    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    CliOptions options;
    options.outputFolder = locked;
    // The message gives the folder and the system's reason in parentheses.
    EXPECT_EQ(StartProblem(options),
              "the output folder " + locked + " cannot be written to (Permission denied)");
}

// Found before the first document, not after the whole batch.
TEST_F(CliStartChecks, AReportThatCannotBeWrittenIsRefused) {
    if (test::RerunUnprivilegedWhenRoot()) return;
    const QString locked = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(locked));
    const QString readOnly = file("read-only.tsv");
    ASSERT_EQ(::chmod(QFile::encodeName(readOnly).constData(), 0444), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    const struct {
        QString report;
        QString problem;
    } cases[] = {
        {locked + "/r.tsv",
         "the report's folder " + locked + " cannot be written to (Permission denied)"},
        {readOnly, "the report " + readOnly + " cannot be written to (Permission denied)"},
    };
    for (const auto& c : cases) {
        CliOptions options;
        options.besideSource = true;
        options.reportFile = c.report;
        EXPECT_EQ(StartProblem(options), c.problem);
    }
}

TEST_F(CliStartChecks, WithoutHomeTheMissingFoldersAreNamed) {
    const struct {
        const char* home;
        const char* config;
        const char* cache;
        const char* registry;
        const char* problem;
    } cases[] = {
        {"/home/u", "", "", "", ""},
        {"", "/c", "/k", "", ""},
        {"", "", "", "", "HOME is not set, nor XDG_CONFIG_HOME (the settings) nor XDG_CACHE_HOME"},
        {"", "relative", "/k", "", "HOME is not set, nor XDG_CONFIG_HOME (the settings): "},
        {"", "", "/k", "/r.sqlite3", ""},
        {"", "", "", "/r.sqlite3", "HOME is not set, nor XDG_CACHE_HOME (LibreOffice's"},
    };
    for (const auto& c : cases) {
        test::ScopedEnv home("HOME", c.home), config("XDG_CONFIG_HOME", c.config),
            cache("XDG_CACHE_HOME", c.cache), registry("QUENNIVAR_REGISTRY", c.registry);
        const QString problem = HomeProblem();
        if (QString(c.problem).isEmpty()) {
            EXPECT_TRUE(problem.isEmpty()) << c.home << c.config << ": " << problem.toStdString();
        } else {
            // Each problem names what is missing and ends by asking for HOME.
            EXPECT_TRUE(problem.startsWith(c.problem) && problem.endsWith("; set HOME"))
                << problem.toStdString();
        }
    }
}

TEST_F(CliStartChecks, AnUnusableTmpdirGivesWayToTmpWithAWarning) {
    const QString usable = dir.filePath("tmp");
    ASSERT_TRUE(QDir().mkdir(usable));
    const struct {
        QString tmpdir;
        const char* warned;  // empty: kept as it is
    } cases[] = {
        {usable, ""},
        {dir.filePath("missing"), "(No such file or directory); using /tmp"},
        {file("a-file"), "(Not a directory); using /tmp"},
    };
    for (const auto& c : cases) {
        test::ScopedEnv tmpdir("TMPDIR", QFile::encodeName(c.tmpdir));
        QString warning;
        // An empty return means the run may go on; the trouble with TMPDIR comes back only as a
        // warning.
        EXPECT_EQ(PrepareTemporaryFolder(&warning), "");
        if (QString(c.warned).isEmpty()) {
            EXPECT_EQ(warning, "");
            EXPECT_EQ(qEnvironmentVariable("TMPDIR"), c.tmpdir);
        } else {
            EXPECT_EQ(warning,
                      "the temporary folder TMPDIR=" + c.tmpdir + " cannot be used " + c.warned);
            // TMPDIR itself is changed to /tmp, so the rest of the run and the processes it starts
            // use /tmp.
            EXPECT_EQ(qEnvironmentVariable("TMPDIR"), "/tmp") << "for the run and its children";
        }
    }
    // The usable folder must be empty again after the check has tried it.
    EXPECT_TRUE(entries(usable).isEmpty()) << "the check leaves nothing behind";
}

TEST_F(CliStartChecks, TheCacheFolderMustHoldThePrivateFolder) {
    const QString cache = dir.filePath("cache");
    {
        test::ScopedEnv xdg("XDG_CACHE_HOME", QFile::encodeName(cache));
        // The private folder's base is quennivar inside XDG_CACHE_HOME; CacheProblem creates it
        // and leaves it empty.
        EXPECT_EQ(PrivateFolderBase(), cache + "/quennivar");
        EXPECT_EQ(CacheProblem(), "");
        EXPECT_EQ(entries(cache), QStringList{"quennivar"}) << "made, as the server would";
        EXPECT_TRUE(entries(cache + "/quennivar").isEmpty());
    }
    const QString blocker = file("a-file");
    // With a file as XDG_CACHE_HOME, the quennivar folder cannot be made, and the message names
    // the file that is in the way.
    test::ScopedEnv xdg("XDG_CACHE_HOME", QFile::encodeName(blocker));
    EXPECT_EQ(CacheProblem(), "the cache folder " + blocker +
                                  "/quennivar cannot hold LibreOffice's private folder (" +
                                  blocker +
                                  " is not a folder); set XDG_CACHE_HOME to a folder you can "
                                  "write in");
}

}  // namespace
}  // namespace qn::cli
