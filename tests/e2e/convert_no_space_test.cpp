// A full disk is named as such, whichever stage it stops: LibreOffice in its private folder (in
// the cache folder), pdf2djvu in TMPDIR, the result in the output folder. The document fails
// with kind no-space and the folder, never as damaged nor with LibreOffice's own words, which go
// to -v only. The full file systems are tmpfs mounts in a mount namespace of this test's own
// (the programs it starts share it); without the right to make them the test is skipped.

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

#include "platform/printer_list.h"
#include "run_tool.h"
#include "temp_registry.h"
#include "word_server_setup.h"

namespace qn {
namespace {

constexpr qint64 kMountBytes = 96ll << 20;

bool OwnMountNamespace() {
    static const bool made = unshare(CLONE_NEWNS) == 0 &&
                             mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return made;
}

// A tmpfs at `folder` with only `freeBytes` left.
bool MountNearlyFull(const QString& folder, qint64 freeBytes) {
    if (!OwnMountNamespace() ||
        mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
              QByteArray("size=" + QByteArray::number(kMountBytes)).constData()) != 0)
        return false;
    QFile filler(folder + "/filler");
    return filler.open(QIODevice::WriteOnly) &&
           posix_fallocate(filler.handle(), 0, kMountBytes - freeBytes) == 0;
}

enum class Full { CacheFolder, TemporaryFolder, OutputFolder, CacheFolderAtStart };

struct Case {
    const char* name;
    Full full;
    qint64 freeBytes;
    int exitCode;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class ConvertNoSpaceTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        test::RegisterWordServer();
        AddPrinter("Velmarist PDF Writer", "CPW2:");
        for (const char* folder : {"home", "cache", "tmp", "out", "full"})
            QDir().mkpath(dir_.filePath(folder));
        // Fifteen pages: more than the room left in any full folder below.
        QFile::copy(QN_CORPUS_DIR "/poi__ProblemExtracting.doc", dir_.filePath("long.doc"));
    }
    void TearDown() override {
        umount2(QFile::encodeName(dir_.filePath("full")).constData(), MNT_DETACH);
    }

    QTemporaryDir dir_;
    test::TempRegistry registry_;
};

TEST_P(ConvertNoSpaceTest, TheDocumentFailsAsNoSpaceNamingTheFolder) {
    const Case& c = GetParam();
    const QString full = dir_.filePath("full");
    if (!MountNearlyFull(full, c.freeBytes))
        GTEST_SKIP() << "no tmpfs can be mounted here: " << std::strerror(errno);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir_.filePath("home"));
    env.insert("XDG_CACHE_HOME", dir_.filePath("cache"));
    env.insert("TMPDIR", dir_.filePath("tmp"));
    QString out = dir_.filePath("out");
    QString named;  // the folder the reason names
    switch (c.full) {
        case Full::CacheFolder:
        case Full::CacheFolderAtStart:
            env.insert("XDG_CACHE_HOME", full);
            named = full + "/quennivar";
            break;
        case Full::TemporaryFolder:
            env.insert("TMPDIR", full);
            named = full;
            break;
        case Full::OutputFolder:
            out = named = full;
            break;
    }
    const QString report = dir_.filePath("report.tsv");
    const test::ToolResult run = test::RunTool(
        "quennivar-convert", {"-v", "-o", out, "--report", report, dir_.filePath("long.doc")},
        300000, env);
    const QString said = run.out + run.err;
    ASSERT_EQ(run.exitCode, c.exitCode) << said.toStdString();

    if (c.full == Full::CacheFolderAtStart) {
        EXPECT_TRUE(run.err.contains("no space left in " + named)) << said.toStdString();
    } else {
        EXPECT_TRUE(run.err.contains("FAILED " + dir_.filePath("long.doc") +
                                     ": no space left on the device (" + named + ")\n"))
            << said.toStdString();
        QFile table(report);
        ASSERT_TRUE(table.open(QIODevice::ReadOnly));
        const QList<QByteArray> row = table.readAll().split('\n').value(1).split('\t');
        EXPECT_EQ(row.value(6), "no-space") << row.join(' ').toStdString();
    }
    EXPECT_FALSE(run.err.contains("FAILED") && run.err.contains("damaged")) << said.toStdString();
    // LibreOffice's own words reach -v only, indented under the document's line.
    for (const QString& line : said.split('\n')) {
        if (line.contains("Error Area:") || line.contains("impl_store")) {
            EXPECT_TRUE(line.startsWith("    ")) << line.toStdString();
        }
    }
    // Nothing of the run is left where it wrote.
    EXPECT_EQ(QDir(full).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              c.full == Full::CacheFolder || c.full == Full::CacheFolderAtStart
                  ? QStringList({"filler", "quennivar"})
                  : QStringList{"filler"});
}

INSTANTIATE_TEST_SUITE_P(
    Stages, ConvertNoSpaceTest,
    ::testing::Values(Case{"LibreOfficesPrivateFolder", Full::CacheFolder, 600 << 10, 1},
                      Case{"ConvertersTemporaryFolder", Full::TemporaryFolder, 100 << 10, 1},
                      Case{"OutputFolder", Full::OutputFolder, 100 << 10, 1},
                      Case{"LibreOfficeCannotStart", Full::CacheFolderAtStart, 200 << 10, 3}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qn
