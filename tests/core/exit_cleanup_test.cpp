// Temporary folders of ours go with their owner; one that cannot be removed then (a file a dying
// program was still making) goes when the program ends.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "file_modes.h"
#include "platform/exit_cleanup.h"
#include "unprivileged_rerun.h"

using namespace qn;

TEST(ScratchFolder, GoesWithItsOwnerOrElseAtTheEndOfTheProgram) {
    if (test::RerunUnprivilegedWhenRoot()) return;
    QString removable;
    {
        ScratchFolder scratch("scratch");
        removable = scratch.path();
        EXPECT_TRUE(QFileInfo(removable).fileName().startsWith("scratch-"));
        QFile(removable + "/left").open(QIODevice::WriteOnly);
    }
    EXPECT_FALSE(QFileInfo::exists(removable));

    QString stuck;
    {
        ScratchFolder scratch("scratch");
        stuck = scratch.path();
        ASSERT_TRUE(QDir(stuck).mkdir("sub"));
        QFile(stuck + "/sub/left").open(QIODevice::WriteOnly);
        test::SetMode(stuck + "/sub", 0500);  // its file cannot be removed now
    }
    ASSERT_TRUE(QFileInfo::exists(stuck)) << "the removal failed";
    test::SetMode(stuck + "/sub", 0700);
    RemovePendingFiles();
    EXPECT_FALSE(QFileInfo::exists(stuck));
}
