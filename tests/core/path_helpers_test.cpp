/*
 * Tests the path helpers FileNameOf, FolderOf, StripExtension and NormalizeSlashes. Each table
 * pairs an input path with its expected result and reports the input on failure. Only "/"
 * separates folders; a backslash is an ordinary character. Two further tests pin down how
 * positions are counted: a separator or dot beyond character 32767 makes FolderOf and
 * StripExtension throw an overflow RuntimeError, and positions count characters rather than UTF-16
 * units.
 */
#include "fs/path_helpers.h"

#include <gtest/gtest.h>

#include "platform/runtime_error.h"

namespace qn {
namespace {

struct Case {
    const char* input;
    const char* expected;
};

TEST(FileNameOf, TakesTheTextAfterTheLastSlash) {
    // The Windows-style path has no "/", so the whole text counts as the file name.
    for (const Case& c : std::initializer_list<Case>{{"/docs/a.doc", "a.doc"},
                                                     {"a.doc", "a.doc"},
                                                     {"/docs/", ""},
                                                     {"", ""},
                                                     {"/", ""},
                                                     {"/docs/a\\b.doc", "a\\b.doc"},
                                                     {"C:\\docs\\a.doc", "C:\\docs\\a.doc"}}) {
        EXPECT_EQ(FileNameOf(c.input), c.expected) << c.input;
    }
}

TEST(FolderOf, KeepsTheTrailingSlash) {
    // In "/my\\docs\\a.doc" the only "/" is the first character, so the folder is just "/".
    for (const Case& c : std::initializer_list<Case>{{"/docs/a.doc", "/docs/"},
                                                     {"a.doc", ""},
                                                     {"/docs/", "/docs/"},
                                                     {"/", "/"},
                                                     {"", ""},
                                                     {"/my\\docs\\a.doc", "/"}}) {
        EXPECT_EQ(FolderOf(c.input), c.expected) << c.input;
    }
}

TEST(StripExtension, CutsAtTheLastDotAnywhere) {
    // Cuts at the last dot even when that dot is in a folder name, as "/my.docs/readme" gives
    // "/my". A dot at the very start is kept, as ".profile" shows, yet "/home/.profile" loses
    // ".profile".
    for (const Case& c : std::initializer_list<Case>{{"/docs/report.old.doc", "/docs/report.old"},
                                                     {"/my.docs/readme", "/my"},
                                                     {".profile", ".profile"},
                                                     {"readme", "readme"},
                                                     {"", ""},
                                                     {"a.", "a"},
                                                     {"/home/.profile", "/home/"},
                                                     {"x.doc", "x"}}) {
        EXPECT_EQ(StripExtension(c.input), c.expected) << c.input;
    }
}

TEST(NormalizeSlashes, CollapsesPairsInOnePass) {
    // A run of slashes at the start becomes one slash. Any other run is halved by turning each
    // pair into one slash, with an odd slash left over. So three slashes give two and five give
    // three, while "////a" gives "/a".
    for (const Case& c : std::initializer_list<Case>{{"/a//b", "/a/b"},
                                                     {"/a///b", "/a//b"},
                                                     {"a////b", "a//b"},
                                                     {"a/////b", "a///b"},
                                                     {"//server//share//x", "/server/share/x"},
                                                     {"/dir//x", "/dir/x"},
                                                     {"///a", "/a"},
                                                     {"////a///b", "/a//b"},
                                                     {"/", "/"},
                                                     {"///", "/"},
                                                     {"", ""},
                                                     {"a\\\\b", "a\\\\b"},
                                                     {"/out//a.djvu", "/out/a.djvu"},
                                                     {"a//b//", "a/b/"}}) {
        EXPECT_EQ(NormalizeSlashes(c.input), c.expected) << c.input;
    }
}

TEST(NormalizeSlashes, LeavesItsArgumentAlone) {
    // The result is a new string; the argument stays unchanged.
    const QString path = "/a//b";
    NormalizeSlashes(path);
    EXPECT_EQ(path, "/a//b");
}

// Positions were 16-bit: a separator or dot beyond character 32767 overflowed.
TEST(PathPositions, OverflowBeyondCharacter32767) {
    // The positions are counted from 1. In atLimit the folder "aaa…/" is 32767 characters, which
    // is still allowed, but the dot at 32769 makes StripExtension throw. A dot at 32767, in the
    // last line, is accepted.
    const QString atLimit = QString(32766, u'a') + "/x.y";  // "/" at 32767, "." at 32769
    const QString beyond = QString(32767, u'a') + "/x";     // "/" at 32768
    EXPECT_EQ(FolderOf(atLimit).size(), 32767);
    // FileNameOf keeps no positions, so the same long path that makes FolderOf throw gives "x"
    // here.
    EXPECT_EQ(FileNameOf(beyond), "x");  // no positions kept, never fails
    try {
        FolderOf(beyond);
        FAIL() << "no overflow";
    } catch (const RuntimeError& error) {
        // The thrown error carries the overflow number, not just any RuntimeError.
        EXPECT_EQ(error.number(), err::kOverflow);
    }
    EXPECT_THROW(StripExtension(atLimit), RuntimeError);
    EXPECT_EQ(StripExtension(QString(32766, u'a') + ".y").size(), 32766);
}

TEST(PathPositions, CountCharactersNotUtf16Units) {
    QString wide;
    // U+1F4C4 takes two UTF-16 units, so the "/" is at character 20001 but unit 40001. Counting
    // units would pass 32767 and throw; counting characters does not.
    for (int i = 0; i < 20000; ++i) wide += QString::fromUcs4(U"\U0001F4C4");  // 40000 units
    const QString path = wide + "/a.doc";  // "/" is character 20001
    EXPECT_EQ(FolderOf(path), wide + "/");
    EXPECT_EQ(StripExtension(path), wide + "/a");
}

}  // namespace
}  // namespace qn
