// quennivar-convert as scripts use it: its progress lines, its summary and its exit status.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/printer_list.h"
#include "run_tool.h"
#include "temp_registry.h"
#include "word_server_setup.h"

using namespace qn;

namespace {

using test::ToolResult;

ToolResult convert(const QStringList& args) {
    return test::RunTool(QStringLiteral("quennivar-convert"), args, 300000);
}

class ConvertCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::RegisterWordServer();
        AddPrinter("Velmarist PDF Writer", "CPW2:");
        QDir().mkpath(dir.filePath("in/sub"));
        QFile::copy(QN_PROGRAM_DIR "/Samples/Meeting Minutes.doc", dir.filePath("in/a.doc"));
        QFile::copy(QN_CORPUS_DIR "/poi__stress025.docx", dir.filePath("in/sub/broken.docx"));
    }

    test::TempRegistry registry;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(ConvertCliTest, FoldersAreScannedAndAFailureSetsTheExitStatus) {
    const ToolResult r = convert({"--output-folder", dir.filePath("out"), dir.filePath("in")});
    QDir().mkpath(dir.filePath("out"));
    EXPECT_EQ(r.exitCode, 3) << "the output folder did not exist: " << r.out.toStdString();

    const ToolResult run = convert({"--output-folder", dir.filePath("out"), dir.filePath("in")});
    EXPECT_EQ(run.exitCode, 1) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("[1/2] converted " + dir.filePath("in/a.doc")));
    EXPECT_TRUE(run.out.contains("[2/2] FAILED    " + dir.filePath("in/sub/broken.docx")));
    EXPECT_TRUE(run.out.contains("1 converted, 1 failed"));
    EXPECT_TRUE(QFile::exists(dir.filePath("out/a.djvu")));
}

TEST_F(ConvertCliTest, BesideTheSourcesAllConvertAndTheStatusIsZero) {
    const ToolResult r = convert({"--beside-source", dir.filePath("in/a.doc")});
    EXPECT_EQ(r.exitCode, 0) << r.out.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("in/a.djvu")));
    EXPECT_EQ(QDir(dir.filePath("in")).entryList(QDir::Files | QDir::Hidden).size(), 2)
        << "only the source and its DjVu file";
}

TEST_F(ConvertCliTest, BadUsageIsRefused) {
    for (const QStringList& args : {QStringList{}, QStringList{dir.filePath("in")},
                                    QStringList{"--beside-source", "--output-folder", "/tmp", "x"},
                                    QStringList{"--bogus", "x"}})
        EXPECT_EQ(convert(args).exitCode, 2) << args.join(' ').toStdString();
}
