// Temporary files and folders of ours carry their owner's liveness: a later run removes what a
// killed owner left, and never what a live owner is still making. The running-object table
// keeps no mark of an ended process.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>

#include "fs/hidden_temporary_path.h"
#include "helper_process.h"
#include "platform/exit_cleanup.h"
#include "platform/running_objects.h"
#include "scoped_env.h"

using namespace qn;

namespace {

void writeFile(const QString& path, const QByteArray& bytes = "partial") {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// A run's temporary files as it makes them: an intermediate PDF and a DjVu being written in the
// folder given, a converter's scratch folder in TMPDIR, and its creator mark. Prints the paths.
int HoldTemporaries(const QStringList& args) {
    HiddenTemporary pdf(args.value(0), ".pdf");
    HiddenTemporary djvu(args.value(0), ".djvu");
    writeFile(pdf.path());
    writeFile(djvu.path());
    ScratchFolder scratch("quennivar-pdf2djvu");
    writeFile(scratch.path() + "/pdf2djvu.page");
    if (!MarkAsCreator()) return 2;
    std::printf("%s\n%s\n%s\n", qPrintable(pdf.path()), qPrintable(djvu.path()),
                qPrintable(scratch.path()));
    test::ReadyThenHold();
    ReleaseCreatorMark();  // as the program's end does; helpers end with _exit
    return 0;
}

const bool kHelpers = test::RunHelperIfAsked({{"hold-temporaries", HoldTemporaries}});

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

void sweepAll(const QString& output) {
    SweepHiddenTemporaries(output);
    SweepScratchFolders();
    SweepRunningObjects();
}

class LeftoverSweep : public ::testing::Test {
  protected:
    QString output() const { return root_.filePath("out"); }
    QString temp() const { return root_.filePath("tmp"); }
    QString runtime() const { return root_.filePath("run"); }

    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(output()));
        ASSERT_TRUE(QDir().mkpath(temp()));
        ASSERT_TRUE(QDir().mkpath(runtime()));
    }

    QTemporaryDir root_;
    test::ScopedEnv tmpdir_{"TMPDIR", root_.filePath("tmp").toUtf8()};
    test::ScopedEnv runtimeDir_{"XDG_RUNTIME_DIR", root_.filePath("run").toUtf8()};
};

}  // namespace

TEST_F(LeftoverSweep, AKilledOwnersFilesGoAndALiveOwnersStay) {
    test::HelperProcess owner("hold-temporaries", {output()});
    ASSERT_TRUE(owner.waitUntilReady()) << owner.output().toStdString();
    const QStringList made = owner.output().split('\n').mid(0, 3);
    const QStringList outputBefore = entries(output());
    const QStringList tempBefore = entries(temp());
    ASSERT_EQ(outputBefore.size(), 4) << outputBefore.join(' ').toStdString();  // 2 files, 2 marks
    ASSERT_EQ(tempBefore.size(), 2)
        << owner.output().toStdString() << tempBefore.join(' ').toStdString();  // folder, mark
    ASSERT_EQ(entries(RotFolder()), QStringList{QString("creator.%1").arg(owner.pid())});

    sweepAll(output());
    EXPECT_EQ(entries(output()), outputBefore) << "its owner is alive";
    EXPECT_EQ(entries(temp()), tempBefore);
    EXPECT_EQ(entries(RotFolder()).size(), 1);

    owner.kill();  // as kill -9 or a crash would end it: nothing of its own clean-up runs
    for (const QString& path : made) ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    sweepAll(output());
    EXPECT_EQ(entries(output()), QStringList{});
    EXPECT_EQ(entries(temp()), QStringList{});
    EXPECT_EQ(entries(RotFolder()), QStringList{});
}

TEST_F(LeftoverSweep, AnOwnerThatEndsLeavesNothingAndNoOtherFileIsTouched) {
    const QStringList users{"report.pdf", ".quennivar-notes.pdf", ".quennivar-x.lock",
                            "quennivar-pdf2djvu-notes"};
    for (const QString& name : users) writeFile(output() + "/" + name);
    writeFile(temp() + "/quennivar-1000");
    ASSERT_TRUE(QDir(temp()).mkdir("quennivar-test-AbC123"));
    // Left without a mark: a PDF that arrived after its document had failed, or a run of an
    // earlier version.
    writeFile(output() + "/.quennivar-1a2b3c4d5e6f7.pdf");
    ASSERT_TRUE(QDir(temp()).mkpath("quennivar-run-Xy12Z9/sub"));

    test::HelperProcess owner("hold-temporaries", {output()});
    ASSERT_TRUE(owner.waitUntilReady()) << owner.output().toStdString();
    EXPECT_EQ(owner.finish(), 0);
    EXPECT_EQ(entries(runtime()), QStringList{}) << "the last to leave the folder removes it";
    sweepAll(output());
    EXPECT_EQ(entries(output()), QStringList({".quennivar-notes.pdf", ".quennivar-x.lock",
                                              "quennivar-pdf2djvu-notes", "report.pdf"}));
    EXPECT_EQ(entries(temp()), QStringList({"quennivar-1000", "quennivar-test-AbC123"}));
    EXPECT_EQ(entries(RotFolder()), QStringList{});
}

TEST_F(LeftoverSweep, TheCreatorMarkGoesAtExitAndAnEndedServersSocketWithIt) {
    ASSERT_TRUE(MarkAsCreator());
    const QString mark = RotFolder() + QString("/creator.%1").arg(::getpid());
    EXPECT_TRUE(QFileInfo::exists(mark));
    SweepRunningObjects();
    EXPECT_TRUE(QFileInfo::exists(mark)) << "its process is alive";
    // A socket of a live server keeps the folder; without it the folder goes with the mark.
    const int live = ListenOnRotEntry(RotEntryPath("Word.Application", ::getpid()));
    ASSERT_GE(live, 0);
    ReleaseCreatorMark();
    EXPECT_FALSE(QFileInfo::exists(mark));
    EXPECT_EQ(entries(RotFolder()), QStringList{QString("Word.Application.%1").arg(::getpid())});
    ::close(live);
    QFile::remove(RotEntryPath("Word.Application", ::getpid()));
    ASSERT_TRUE(MarkAsCreator());
    ReleaseCreatorMark();
    EXPECT_FALSE(QFileInfo::exists(RotFolder()));
    EXPECT_EQ(entries(runtime()), QStringList{});

    // A socket whose server ended without removing it, and one of a live listener. An ended
    // server may not be reaped yet: a killed run's orphans wait as zombies for their new parent.
    for (const bool reaped : {true, false}) {
        SCOPED_TRACE(reaped ? "reaped" : "zombie");
        pid_t ended = ::fork();
        if (ended == 0) ::_exit(0);
        ASSERT_GT(ended, 0);
        siginfo_t info{};
        ::waitid(P_PID, id_t(ended), &info, WEXITED | (reaped ? 0 : WNOWAIT));
        const QString stale = RotEntryPath("Word.Application", ended);
        const int leftover = ListenOnRotEntry(stale);
        ASSERT_GE(leftover, 0);
        ::close(leftover);  // the socket file stays, and nobody listens on it
        const QString live = RotEntryPath("Word.Application", ::getpid());
        const int listener = ListenOnRotEntry(live);
        ASSERT_GE(listener, 0);
        SweepRunningObjects();
        EXPECT_FALSE(QFileInfo::exists(stale));
        EXPECT_TRUE(QFileInfo::exists(live));
        ::close(listener);
        QFile::remove(live);
        if (!reaped) ::waitpid(ended, nullptr, 0);
    }
}
