/*
 * Checks the path predicates, the attribute bits and quiet deletion against a temporary tree. The
 * tree holds plain, hidden and read-only files, folders, a folder the owner cannot write, symbolic
 * links to a file, a folder and nothing, and a named pipe. SetUp builds the tree before each test,
 * and TearDown gives the locked folder write permission back. Most tests are tables of a path and
 * its expected result, with the path printed on failure.
 */
#include "fs/file_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "fs/file_attributes.h"
#include "fs/folder_scan.h"
#include "platform/runtime_error.h"

namespace qn {
namespace {

// A temporary folder holding one of each kind of thing a path can name.
class FileChecks : public ::testing::Test {
  protected:
    // Permissions are set with chmod: 0444 files and the 0555 folder are what the read-only
    // attribute cases read. mkfifo makes the pipe, the one entry that is neither a file nor a
    // folder.
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid());
        root = tmp_.path();
        write("file.doc");
        write(".x");
        write(".ro");
        ::chmod(path(".ro").toUtf8(), 0444);
        write("ro.doc");
        ::chmod(path("ro.doc").toUtf8(), 0444);
        QDir(root).mkpath("folder/inner");
        QDir(root).mkpath(".hidden");
        QDir(root).mkpath("locked");
        ::chmod(path("locked").toUtf8(), 0555);
        ::symlink("file.doc", path("file-link").toUtf8());
        ::symlink("folder", path("folder-link").toUtf8());
        ::symlink("missing", path("dangling").toUtf8());
        ::mkfifo(path("pipe").toUtf8(), 0644);
    }
    void TearDown() override { ::chmod(path("locked").toUtf8(), 0755); }

    QString path(const QString& name) const { return root + "/" + name; }
    void write(const QString& name) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

    QTemporaryDir tmp_;
    QString root;
};

TEST_F(FileChecks, IsFolderOnlyForExistingFolders) {
    // Trailing slashes, doubled root slashes and links to folders all count as folders. A path
    // ending in a NUL character does not, even though the characters before it name a folder.
    const std::initializer_list<std::pair<QString, bool>> cases = {
        {path("folder"), true},
        {path("folder/"), true},
        {path("folder-link"), true},
        {path(".hidden"), true},
        {"/", true},
        {"//", true},
        {path("file.doc"), false},
        {path("file.doc/"), false},
        {path("missing"), false},
        {"", false},
        {path("dangling"), false},
        {path("folder") + QChar(0), false},
    };
    for (const auto& [p, expected] : cases) EXPECT_EQ(IsFolder(p), expected) << p.toStdString();
}

// Links are followed, so a dangling link counts as absent, while a pipe counts as present. A path
// that passes through a regular file is absent.
TEST_F(FileChecks, ExistsOnDiskWhenTheModificationTimeCanBeRead) {
    const std::initializer_list<std::pair<QString, bool>> cases = {
        {path("file.doc"), true},  {path("folder"), true},      {path("file-link"), true},
        {path("pipe"), true},      {path("missing"), false},    {"", false},
        {path("dangling"), false}, {path("file.doc/x"), false},
    };
    for (const auto& [p, expected] : cases) EXPECT_EQ(ExistsOnDisk(p), expected) << p.toStdString();
}

// Links to files count as files. A trailing slash after a file name makes the path fail.
TEST_F(FileChecks, IsExistingFileOnlyForRegularFiles) {
    const std::initializer_list<std::pair<QString, bool>> cases = {
        {path("file.doc"), true},   {path("ro.doc"), true},
        {path(".x"), true},         {path("file-link"), true},
        {path("folder"), false},    {path("folder-link"), false},
        {path("missing"), false},   {"", false},
        {path("dangling"), false},  {path("pipe"), false},
        {path("file.doc/"), false},
    };
    for (const auto& [p, expected] : cases)
        EXPECT_EQ(IsExistingFile(p), expected) << p.toStdString();
}

// Values are sums of bits: 32 archive, 16 folder, 2 hidden for a leading dot, 1 read-only when the
// owner cannot write, 1024 for a link. For example, .ro is 32+2+1=35, and a link to file.doc is
// 1024+32=1056. A dangling link keeps only 1024, the pipe gets 0, and "/" is a plain folder.
TEST_F(FileChecks, AttributesFromTheFileTypeNameAndMode) {
    const std::initializer_list<std::pair<QString, int>> cases = {
        {path("file.doc"), 32},  // archive
        {path(".x"), 34},        // hidden + archive: the case the adders skip
        {path(".ro"), 35},       // hidden + archive + read-only
        {path("ro.doc"), 33},    // read-only + archive
        {path("folder"), 16},
        {path("folder/"), 16},
        {path(".hidden"), 18},
        {path(".hidden/"), 18},
        {path("locked"), 17},       // a folder the owner may not write
        {path("file-link"), 1056},  // alias + archive
        {path("folder-link"), 1040},
        {path("folder-link/"), 1040},
        {path("dangling"), 1024},
        {path("pipe"), 0},
        {"/", 16},
    };
    for (const auto& [p, expected] : cases)
        EXPECT_EQ(FileAttributes(p), expected) << p.toStdString();
}

// "/" and "//" both count as the root. A link pointing at "/" does not, so this check does not
// follow the final link.
TEST_F(FileChecks, OnlyTheRootIsTheRoot) {
    EXPECT_TRUE(ReadPathStatus("/").isRoot);
    EXPECT_TRUE(ReadPathStatus("//").isRoot);
    EXPECT_FALSE(ReadPathStatus(root).isRoot);
    ::symlink("/", path("to-root").toUtf8());
    EXPECT_FALSE(ReadPathStatus(path("to-root")).isRoot);
}

// A missing name or an empty path raises file-not-found. A path that runs through a regular file
// raises path-not-found.
TEST_F(FileChecks, AttributesOfNothingRaiseTheRuntimeErrors) {
    const std::initializer_list<std::pair<QString, int>> cases = {
        {path("missing"), err::kFileNotFound},
        {"", err::kFileNotFound},
        {path("file.doc/x"), err::kPathNotFound},
    };
    for (const auto& [p, number] : cases) {
        try {
            FileAttributes(p);
            ADD_FAILURE() << "no error for " << p.toStdString();
        } catch (const RuntimeError& error) {
            EXPECT_EQ(error.number(), number) << p.toStdString();
        }
    }
}

// Read-only files are removed as well; on this platform removal depends on the folder's
// permission, not the file's.
TEST_F(FileChecks, DeleteFileQuietRemovesFilesIncludingReadOnlyOnes) {
    for (const char* name : {"file.doc", "ro.doc", ".ro"}) {
        DeleteFileQuiet(path(name));
        EXPECT_FALSE(QFileInfo::exists(path(name))) << name;
    }
}

// The link itself goes away while its target file.doc stays.
TEST_F(FileChecks, DeleteFileQuietRemovesALinkNotItsTarget) {
    DeleteFileQuiet(path("file-link"));
    EXPECT_FALSE(QFileInfo(path("file-link")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(path("file.doc")));
}

// None of these paths may raise. The checks afterwards show that neither the empty folder nor the
// folder behind folder-link/ was deleted.
TEST_F(FileChecks, DeleteFileQuietNeverDeletesAFolderAndNeverFails) {
    QDir(root).mkpath("empty");
    for (const QString& p : {path("empty"), path("empty/"), path("missing"), QString(),
                             path("file.doc/x"), path("folder-link/")}) {
        EXPECT_NO_THROW(DeleteFileQuiet(p)) << p.toStdString();
    }
    EXPECT_TRUE(QFileInfo(path("empty")).isDir());
    EXPECT_TRUE(QFileInfo(path("folder")).isDir());
}

}  // namespace
}  // namespace qn
