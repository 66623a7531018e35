// The per-user print lock: held by one process at a time, released when its holder dies.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "helper_process.h"
#include "lock_holders.h"
#include "platform/print_lock.h"
#include "platform/registry.h"
#include "scoped_env.h"
#include "temp_registry.h"

using namespace qn;

namespace {

// This is evaluated during static initialisation, so a helper launched with a role such as
// "hold-print-lock" or "try-print-lock" acts on that role rather than running the tests.
const bool kHelpers = test::RunHelperIfAsked(test::LockHolders());

// Returns the helper's exit code. The tests read 0 as "took the lock", 1 as "held by someone else"
// and 2 as "a fault".
int otherProcessTries() {
    test::HelperProcess other("try-print-lock");
    return other.finish();
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    // A failed stat gives 0, which never equals an expected mode.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

}  // namespace

TEST(PrintLock, OneProcessHoldsItAndTheOtherCannotTakeIt) {
    test::TempRegistry registry;
    test::HelperProcess holder("hold-print-lock");
    // The helper holds the lock once it reports ready, so the tries below are sure to meet a held
    // lock.
    ASSERT_TRUE(holder.waitUntilReady()) << holder.output().toStdString();

    PrintLock lock;
    EXPECT_FALSE(lock.tryLock());
    // A lock held elsewhere is a plain refusal: the error text stays empty and this object does
    // not count as locked.
    EXPECT_TRUE(lock.error().isEmpty()) << "held by another is not a fault";
    EXPECT_FALSE(lock.isLocked());

    EXPECT_EQ(holder.finish(), 0);
    ASSERT_TRUE(lock.tryLock());
    EXPECT_EQ(otherProcessTries(), 1) << "now this process holds it";
    lock.unlock();
    EXPECT_EQ(otherProcessTries(), 0);
}

TEST(PrintLock, IsReleasedWhenItsHolderDies) {
    test::TempRegistry registry;
    test::HelperProcess holder("hold-print-lock");
    ASSERT_TRUE(holder.waitUntilReady()) << holder.output().toStdString();
    PrintLock lock;
    ASSERT_FALSE(lock.tryLock());
    // Killing the holder releases the lock without any clean-up by the holder, so the next try
    // succeeds.
    holder.kill();
    EXPECT_TRUE(lock.tryLock());
}

TEST(PrintLock, TwoHoldersInOneProcessExcludeEachOther) {
    test::TempRegistry registry;
    PrintLock first;
    PrintLock second;
    ASSERT_TRUE(first.tryLock());
    // Taking it again through the same object succeeds, but a second object in the same process is
    // refused, so the lock is held per object, not per process.
    EXPECT_TRUE(first.tryLock()) << "taking it again is fine";
    EXPECT_FALSE(second.tryLock());
    first.unlock();
    EXPECT_TRUE(second.tryLock());
    {
        PrintLock third;
        second.unlock();
        ASSERT_TRUE(third.tryLock());
    }
    // Leaving the scope destroys third, which releases the lock and lets first take it.
    EXPECT_TRUE(first.tryLock()) << "a holder that goes away releases it";
}

// The lock is a runtime file: in $XDG_RUNTIME_DIR/quennivar, or the user's private folder in
// /tmp without one; one per registry, and gone, with its folder, once nobody holds it.
TEST(PrintLock, LivesInTheRuntimeFolderAndGoesWhenLetGo) {
    test::TempRegistry registry;
    const QString runtime = registry.folder() + "/new/run";
    test::ScopedEnv runtimeDir("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    // The 16 hex digits depend on the registry, as the check below shows, where another registry
    // gives a different path.
    const QString path = PrintLock::lockFilePath();
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(runtime) +
                                   "/quennivar/print-lock\\.[0-9a-f]{16}$")
                    .match(path)
                    .hasMatch())
        << path.toStdString();
    {
        PrintLock lock;
        ASSERT_TRUE(lock.tryLock()) << lock.error().toStdString();
        // 040700 is a folder with access for the owner only; 0100600 is a regular file the owner
        // can read and write.
        EXPECT_EQ(modeOf(runtime + "/quennivar"), 040700u);
        EXPECT_EQ(modeOf(path), 0100600u);
        EXPECT_EQ(QDir(registry.folder()).entryList({"*lock*"}, QDir::AllEntries | QDir::Hidden),
                  QStringList{})
            << "nothing of it beside the settings";
        EXPECT_EQ(otherProcessTries(), 1) << "the other process finds the same file";
        lock.unlock();
        // Unlocking deletes the file, and the folder too once it is empty.
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_FALSE(QFileInfo::exists(runtime + "/quennivar")) << "an empty folder goes too";
        EXPECT_EQ(otherProcessTries(), 0);
        ASSERT_TRUE(lock.tryLock()) << "made again when needed: " << lock.error().toStdString();
        // Another registry's record has a lock of its own.
        test::ScopedEnv other("QUENNIVAR_REGISTRY",
                              QFile::encodeName(registry.folder() + "/other.sqlite3"));
        // The helper inherits the switched registry, so it tries a different lock and takes it,
        // returning 0, while this process still holds the first one.
        EXPECT_NE(PrintLock::lockFilePath(), path);
        EXPECT_EQ(otherProcessTries(), 0);
    }
    // The destructor unlocks as well, removing the folder.
    EXPECT_FALSE(QFileInfo::exists(runtime + "/quennivar")) << "a holder that goes away";

    qunsetenv("XDG_RUNTIME_DIR");
    const QString tmp = QString("/tmp/quennivar-%1").arg(::getuid());
    // Without XDG_RUNTIME_DIR, the lock moves to /tmp/quennivar-<uid>.
    EXPECT_EQ(QFileInfo(PrintLock::lockFilePath()).path(), tmp);
}

TEST(PrintLock, AFolderThatCannotBeMadeIsAFaultNamingTheFile) {
    test::TempRegistry registry;
    // A file where a folder must be: refused to root as well.
    QFile blocker(registry.folder() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    test::ScopedEnv runtimeDir("XDG_RUNTIME_DIR",
                               QFile::encodeName(registry.folder() + "/blocker/run"));
    PrintLock lock;
    EXPECT_FALSE(lock.tryLock());
    // The error text names the lock file's full path.
    EXPECT_TRUE(lock.error().contains(PrintLock::lockFilePath())) << lock.error().toStdString();
    EXPECT_TRUE(lock.error().startsWith("cannot create the folder of the lock file"))
        << lock.error().toStdString();
    // The helper meets the same blocked folder and reports a fault (2), not "held".
    EXPECT_EQ(otherProcessTries(), 2);
}
