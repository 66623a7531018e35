/*
 * Tests how SpecialFolderPath picks a folder from HOME: the Desktop folder inside it when that
 * exists, otherwise home itself, each ending in exactly one slash, and an invalid-call
 * RuntimeError when home does not exist.
 */
#include "fs/desktop_folder.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include "platform/runtime_error.h"

namespace qn {
namespace {

// HOME and the XDG user-dirs file decide where the desktop is; each test sets both.
class SpecialFolder : public ::testing::Test {
  protected:
    // XDG_CONFIG_HOME points at an empty temporary folder, so no user-dirs file on the machine
    // running the tests can move the desktop somewhere else.
    void SetUp() override {
        ASSERT_TRUE(home_.isValid() && config_.isValid());
        home = home_.path();
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        qputenv("HOME", home.toUtf8());
    }

    QTemporaryDir home_, config_;
    QString home;
};

TEST_F(SpecialFolder, TheDesktopWhenItExists) {
    QDir(home).mkpath("Desktop");
    EXPECT_EQ(SpecialFolderPath(), home + "/Desktop/");
}

TEST_F(SpecialFolder, TheHomeFolderWithoutADesktop) {
    EXPECT_EQ(SpecialFolderPath(), home + "/");
    // A doubled trailing slash in HOME still yields one slash.
    qputenv("HOME", (home + "//").toUtf8());
    EXPECT_EQ(SpecialFolderPath(), home + "/");
}

TEST_F(SpecialFolder, TheRootAsHomeKeepsOneSlash) {
    qputenv("HOME", "/");
    EXPECT_EQ(SpecialFolderPath(), "/");
}

TEST_F(SpecialFolder, NoFolderAtAllIsAnInvalidCall) {
    qputenv("HOME", (home + "/gone").toUtf8());
    try {
        SpecialFolderPath();
        FAIL() << "no error";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number(), err::kInvalidCall);
    }
}

}  // namespace
}  // namespace qn
