// Giving a result its name beside other runs, and the folders a run makes for results that keep
// their documents' paths: real files and folders.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fs/made_folders.h"
#include "fs/result_rename.h"
#include "unprivileged_rerun.h"

namespace qn {
namespace {

// A missing or unopenable file reads as empty, so a check against written content fails instead of
// the test stopping.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE here leaves only this helper on failure; the calling test goes on with its own
// checks.
void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// lstat looks at a link itself rather than its target; if the call fails, the zeroed struct comes
// back.
struct stat StatOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Only whole seconds move and the nanoseconds stay, so a shifted time lies exactly that many
// seconds from the file's own.
timespec Shifted(timespec t, long seconds) {
    t.tv_sec += seconds;
    return t;
}

class ResultRename : public ::testing::Test {
  protected:
    QString at(const char* name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// RenameResult gives a DocumentFailure that is false on success; with a guard from now, a name
// nobody holds is simply taken.
TEST_F(ResultRename, ANewNameIsTakenAndNoGuardReplacesAsBefore) {
    Write(at("tmp1"), "ours");
    EXPECT_FALSE(RenameResult(at("tmp1"), at("new.djvu"), ResultGuardFromNow()));
    EXPECT_EQ(ReadAll(at("new.djvu")), "ours");
    EXPECT_FALSE(QFile::exists(at("tmp1")));

    Write(at("tmp2"), "second");
    EXPECT_FALSE(RenameResult(at("tmp2"), at("new.djvu"))) << "the window's run replaces";
    EXPECT_EQ(ReadAll(at("new.djvu")), "second");
}

// The guard's start is set around the existing file's own times, so the case does not hang on
// the clock's grain.
TEST_F(ResultRename, AFileFromBeforeTheRunIsReplacedANewerOneIsLeftAndRaced) {
    // startFromCtime 5 puts the guard 5 s after the file's ctime, so the file is older than the
    // run; -5 puts it 5 s before, so the file is newer; 0 makes them equal, and that too counts as
    // raced.
    const struct {
        const char* what;
        long startFromCtime;  // the run's start, seconds after the file's ctime
        long mtimeFromStart;  // 0: the mtime is left as written; else about this far after it
        bool raced;
    } cases[] = {
        {"written before the run", 5, 0, false},
        {"written as the run started", 0, 0, true},
        {"written after the run started", -5, 0, true},
        {"older ctime, but its content written after the start", 5, 3600, true},
    };
    for (const auto& c : cases) {
        Write(at("other.djvu"), "theirs");
        Write(at("tmp"), "ours");
        // For the last case the mtime becomes the old ctime plus 5 + 3600, about an hour after the
        // guard's start, while the ctime, moved to now by utimensat, still lies 5 s before it: the
        // mtime alone must make it raced.
        if (c.mtimeFromStart) {
            // An mtime well after the start; setting it moves the ctime to now.
            const struct stat before = StatOf(at("other.djvu"));
            const timespec times[2] = {
                before.st_atim, Shifted(before.st_ctim, c.startFromCtime + c.mtimeFromStart)};
            ASSERT_EQ(
                ::utimensat(AT_FDCWD, QFile::encodeName(at("other.djvu")).constData(), times, 0),
                0);
        }
        // The guard is taken after utimensat, from the ctime that call left, so each case's ctime
        // offset holds.
        ResultGuard guard;
        guard.since = Shifted(StatOf(at("other.djvu")).st_ctim, c.startFromCtime);
        const DocumentFailure failure = RenameResult(at("tmp"), at("other.djvu"), guard);
        // On a race neither file is touched: the target keeps the other run's bytes and the
        // temporary stays for the caller.
        if (c.raced) {
            EXPECT_EQ(failure.kind, FailureKind::ResultRaced) << c.what;
            EXPECT_EQ(failure.reason, "another run wrote the same result meanwhile") << c.what;
            EXPECT_EQ(ReadAll(at("other.djvu")), "theirs") << c.what << ": theirs stays";
            EXPECT_EQ(ReadAll(at("tmp")), "ours") << c.what << ": left to its owner";
        } else {
            EXPECT_FALSE(failure) << c.what << ": " << failure.reason.toStdString();
            EXPECT_EQ(ReadAll(at("other.djvu")), "ours") << c.what;
        }
        // Both files go so the next case writes fresh ones with fresh times.
        QFile::remove(at("tmp"));
        QFile::remove(at("other.djvu"));
    }
}

// A target whose folder is absent fails with its own kind and leaves the temporary in place.
TEST_F(ResultRename, AFolderThatWentAwayIsSaidAsSuch) {
    Write(at("tmp"), "ours");
    const DocumentFailure failure =
        RenameResult(at("tmp"), at("gone/a.djvu"), ResultGuardFromNow());
    EXPECT_EQ(failure.kind, FailureKind::OutputFolderMissing);
    EXPECT_TRUE(QFile::exists(at("tmp")));
}

class MadeFoldersTest : public ::testing::Test {
  protected:
    QString at(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// make reports no failure for a folder it made, one already there, one it made before and the root
// itself; on destruction MadeFolders removes the empty folders it made.
TEST_F(MadeFoldersTest, MakesTheFoldersBelowTheRootAndRemovesThoseLeftEmpty) {
    // out/kept exists before the run, so it stands for a folder the run did not make.
    QDir().mkpath(at("out/kept"));
    {
        MadeFolders made;
        EXPECT_FALSE(made.make(at("out"), at("out/src1/deep")));
        EXPECT_FALSE(made.make(at("out"), at("out/src2")));
        EXPECT_FALSE(made.make(at("out"), at("out/kept/inner")));
        EXPECT_FALSE(made.make(at("out"), at("out/src1/deep"))) << "made already";
        EXPECT_FALSE(made.make(at("out"), at("out"))) << "the root itself";
        EXPECT_TRUE(QFileInfo(at("out/src1/deep")).isDir());
        Write(at("out/src2/a.djvu"), "a result");
    }
    // Leaving the block ended the MadeFolders object, so these checks see its cleanup.
    EXPECT_FALSE(QFileInfo::exists(at("out/src1"))) << "left empty: removed, deepest first";
    EXPECT_FALSE(QFileInfo::exists(at("out/kept/inner")));
    EXPECT_TRUE(QFileInfo(at("out/kept")).isDir()) << "not made by the run: stays";
    EXPECT_TRUE(QFile::exists(at("out/src2/a.djvu"))) << "a folder with a result stays";
}

// A file with a folder's name on the path fails the make, and the reason names that file, not the
// deeper folder asked for.
TEST_F(MadeFoldersTest, AFolderThatCannotBeMadeFailsWithItsKind) {
    QDir().mkpath(at("out"));
    Write(at("out/taken"), "a file with the folder's name");
    MadeFolders made;
    const DocumentFailure inTheWay = made.make(at("out"), at("out/taken/sub"));
    EXPECT_EQ(inTheWay.kind, FailureKind::OutputFolderMissing);
    EXPECT_TRUE(inTheWay.reason.contains("cannot make " + at("out/taken")))
        << inTheWay.reason.toStdString();
    const DocumentFailure noRoot = made.make(at("gone"), at("gone/sub"));
    EXPECT_EQ(noRoot.kind, FailureKind::OutputFolderMissing);
    EXPECT_FALSE(QFileInfo::exists(at("gone"))) << "the output folder itself is never made";
}

// Permission bits do not stop root, so the body runs only when the call returns false.
TEST_F(MadeFoldersTest, AReadOnlyFolderFailsAsNotWritable) {
    if (test::RerunUnprivilegedWhenRoot()) return;
    QDir().mkpath(at("out"));
    // 0555 leaves the folder readable and searchable but not writable, so making src1 inside it
    // fails with EACCES.
    ASSERT_EQ(::chmod(QFile::encodeName(at("out")).constData(), 0555), 0);
    MadeFolders made;
    const DocumentFailure failure = made.make(at("out"), at("out/src1"));
    ::chmod(QFile::encodeName(at("out")).constData(), 0755);
    EXPECT_EQ(failure.kind, FailureKind::OutputFolderNotWritable);
    EXPECT_EQ(failure.reason, "the output folder cannot be written to (cannot make " +
                                  at("out/src1") + ": Permission denied)");
}

}  // namespace
}  // namespace qn
