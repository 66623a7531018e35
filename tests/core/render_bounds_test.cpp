// LibreOffice's bounds as the program and its servers both read them: the time bound grows
// with what a document holds (a zip package by its inflated members, read from its directory,
// a forged directory never trusted), the setting and a run's option replace it; the memory
// limit is the setting, a run's choice, or a share of the machine's memory with a floor.

#include "platform/render_bounds.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "inflating_docx.h"
#include "platform/document_content_size.h"
#include "platform/settings_store.h"
#include "scoped_env.h"
#include "stored_zip.h"
#include "temp_registry.h"

namespace qn {
namespace {

using std::chrono::seconds;
constexpr qint64 kMb = 1024 * 1024;

class RenderBoundsTest : public ::testing::Test {
  protected:
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    test::TempRegistry registry_;
    test::ScopedEnv noRunTimeout_{"QN_RENDER_TIMEOUT", ""};
    test::ScopedEnv noRunMemory_{"QN_RENDER_MEMORY_LIMIT_MB", ""};
    QTemporaryDir dir_;
};

TEST_F(RenderBoundsTest, WhatADocumentHoldsCountsItsInflatedMembers) {
    const QString plain = write("letter.rtf", QByteArray(3 * kMb, 'a'));
    EXPECT_EQ(DocumentContentBytes(plain), 3 * kMb);

    const QString stored = dir_.filePath("stored.docx");
    ASSERT_TRUE(test::WriteStoredZip(
        stored, {{"a.xml", QByteArray(1000, 'x')}, {"word/document.xml", QByteArray(5000, 'y')}}));
    EXPECT_EQ(DocumentContentBytes(stored), QFileInfo(stored).size()) << "no smaller than on disk";

    const QString inflating = dir_.filePath("inflating.docx");
    ASSERT_TRUE(test::WriteInflatingDocx(inflating, 40));
    EXPECT_LT(QFileInfo(inflating).size(), kMb);
    EXPECT_GE(DocumentContentBytes(inflating), 40 * kMb);
    EXPECT_LT(DocumentContentBytes(inflating), 41 * kMb);

    // A zip's signature with a directory that points nowhere: its size on disk.
    QByteArray forged =
        "PK\x03\x04" + QByteArray(100, '\0') + "PK\x05\x06" + QByteArray(18, '\xff');
    const QString bad = write("forged.docx", forged);
    EXPECT_EQ(DocumentContentBytes(bad), forged.size());
    EXPECT_EQ(DocumentContentBytes(dir_.filePath("missing.docx")), 0);
}

TEST_F(RenderBoundsTest, TheTimeBoundFitsTheDocumentUnlessOneIsGiven) {
    const QString small = write("small.doc", QByteArray(1000, 'a'));
    const QString large = dir_.filePath("large.docx");
    ASSERT_TRUE(test::WriteInflatingDocx(large, 40));
    EXPECT_EQ(RenderTimeoutSeconds(), 0);
    EXPECT_EQ(RenderBound(small), seconds(kRenderBaseSeconds + kRenderSecondsPerMb));
    EXPECT_EQ(RenderBound(large), seconds(kRenderBaseSeconds + 41 * kRenderSecondsPerMb));
    EXPECT_EQ(RenderBound(dir_.filePath("missing.doc")), seconds(kRenderBaseSeconds));
    // The program waits longer than the server lets LibreOffice work.
    EXPECT_GT(RenderWaitBound(large), RenderBound(large));

    WriteSetting("RenderTimeout", "7200");
    EXPECT_EQ(RenderBound(small), seconds(7200));
    EXPECT_EQ(RenderBound(large), seconds(7200));
    WriteSetting("RenderTimeout", "soon");
    EXPECT_EQ(RenderBound(small), seconds(kRenderBaseSeconds + kRenderSecondsPerMb));

    // A run's --render-timeout wins over the setting.
    WriteSetting("RenderTimeout", "7200");
    SetRunRenderTimeout(30);
    EXPECT_EQ(RenderTimeoutSeconds(), 30);
    EXPECT_EQ(RenderBound(large), seconds(30));
}

TEST_F(RenderBoundsTest, TheMemoryLimitIsAShareWithAFloorUnlessOneIsGiven) {
    constexpr qint64 kGb = 1024 * kMb;
    EXPECT_EQ(DefaultRenderMemoryMb(24 * kGb, 2), 6 * 1024);
    EXPECT_EQ(DefaultRenderMemoryMb(24 * kGb, 1), 12 * 1024);
    EXPECT_EQ(DefaultRenderMemoryMb(4 * kGb, 8), kRenderMemoryFloorMb);
    EXPECT_EQ(DefaultRenderMemoryMb(0, 0), kRenderMemoryFloorMb) << "no memory figure known";

    EXPECT_GE(RenderMemoryLimitBytes(), kRenderMemoryFloorMb * kMb);
    WriteSetting("RenderMemoryLimit", "2048");
    EXPECT_EQ(RenderMemoryLimitBytes(), 2048 * kMb);
    SetRunRenderMemory(0, 4);
    EXPECT_EQ(RenderMemoryLimitBytes(), 2048 * kMb) << "the setting, for the run";
    SetRunRenderMemory(700, 4);
    EXPECT_EQ(RenderMemoryLimitBytes(), 700 * kMb) << "the run's option";
    WriteSetting("RenderMemoryLimit", "");
    SetRunRenderMemory(0, 1 << 20);
    EXPECT_EQ(RenderMemoryLimitBytes(), kRenderMemoryFloorMb * kMb)
        << "a share, at least the floor";

    EXPECT_EQ(MemoryAmountText(2 * kGb), "2.0 GB");
    EXPECT_EQ(MemoryAmountText(6026 * kMb), "5.9 GB");
    EXPECT_EQ(MemoryAmountText(600 * kMb), "600 MB");
}

}  // namespace
}  // namespace qn
