// The per-user print lock: held by one process at a time, released when its holder dies.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "helper_process.h"
#include "lock_holders.h"
#include "platform/print_lock.h"
#include "platform/registry.h"
#include "temp_registry.h"

using namespace qn;

namespace {

const bool kHelpers = test::RunHelperIfAsked(test::LockHolders());

int otherProcessTries() {
    test::HelperProcess other("try-print-lock");
    return other.finish();
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(PrintLock, OneProcessHoldsItAndTheOtherCannotTakeIt) {
    test::TempRegistry registry;
    test::HelperProcess holder("hold-print-lock");
    ASSERT_TRUE(holder.waitUntilReady()) << holder.output().toStdString();

    PrintLock lock;
    EXPECT_FALSE(lock.tryLock());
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
    holder.kill();
    EXPECT_TRUE(lock.tryLock());
}

TEST(PrintLock, TwoHoldersInOneProcessExcludeEachOther) {
    test::TempRegistry registry;
    PrintLock first;
    PrintLock second;
    ASSERT_TRUE(first.tryLock());
    EXPECT_TRUE(first.tryLock()) << "taking it again is fine";
    EXPECT_FALSE(second.tryLock());
    first.unlock();
    EXPECT_TRUE(second.tryLock());
    {
        PrintLock third;
        second.unlock();
        ASSERT_TRUE(third.tryLock());
    }
    EXPECT_TRUE(first.tryLock()) << "a holder that goes away releases it";
}

TEST(PrintLock, LivesBesideTheRegistryInFoldersPrivateToTheUser) {
    test::TempRegistry registry;
    const QString deeper = registry.folder() + "/new/deeper/registry.sqlite3";
    qputenv("QUENNIVAR_REGISTRY", QFile::encodeName(deeper));
    EXPECT_EQ(PrintLock::lockFilePath(), deeper + ".print-lock");
    PrintLock lock;
    ASSERT_TRUE(lock.tryLock()) << lock.error().toStdString();
    EXPECT_EQ(modeOf(registry.folder() + "/new"), 0700u);
    EXPECT_EQ(modeOf(registry.folder() + "/new/deeper"), 0700u);
    EXPECT_EQ(modeOf(deeper + ".print-lock"), 0600u);
    EXPECT_EQ(otherProcessTries(), 1) << "the other process finds the same file";
}

TEST(PrintLock, AFileThatCannotBeMadeIsAFaultNamingIt) {
    test::TempRegistry registry;
    // A file where a folder must be: refused to root as well.
    QFile blocker(registry.folder() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("QUENNIVAR_REGISTRY",
            QFile::encodeName(registry.folder() + "/blocker/registry.sqlite3"));
    PrintLock lock;
    EXPECT_FALSE(lock.tryLock());
    EXPECT_TRUE(lock.error().contains(registry.folder() + "/blocker/registry.sqlite3.print-lock"))
        << lock.error().toStdString();
    EXPECT_EQ(otherProcessTries(), 2);
}
