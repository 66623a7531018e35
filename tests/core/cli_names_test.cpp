// Command-line names kept with their invalid bytes, and how they are shown.

#include "fs/name_bytes.h"

#include <gtest/gtest.h>

namespace qn::cli {
namespace {

// One name: a label for failures, its raw bytes, how ShownName must show it, and whether it holds
// bytes that are not valid UTF-8.
struct NameCase {
    const char* what;
    QByteArray bytes;
    QString shown;
    bool invalid;
};

TEST(CliNames, InvalidBytesAreKeptAndShownEscapedValidTextIsUntouched) {
    const NameCase cases[] = {
        {"ascii", "a/b.docx", "a/b.docx", false},
        {"two-byte", "caf\xc3\xa9.doc", QString::fromUtf8("caf\xc3\xa9.doc"), false},
        {"four-byte", "\xf0\x9f\x98\x80.doc", QString::fromUtf8("\xf0\x9f\x98\x80.doc"), false},
        {"a real U+FFFD", "\xef\xbf\xbd.doc", QString::fromUtf8("\xef\xbf\xbd.doc"), false},
        {"lone high byte", "x\xff.doc", "x\\xff.doc", true},
        {"Latin-1 name", "caf\xe9.doc", "caf\\xe9.doc", true},
        {"overlong slash",
         "a\xc0\xaf"
         "b",
         "a\\xc0\\xafb", true},
        {"encoded surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", true},
        {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80", true},
        {"cut at the end", "ok\xe2\x82", "ok\\xe2\\x82", true},
        {"continuation alone", "\x80z", "\\x80z", true},
        {"valid after invalid", "\xfe\xc3\xa9", QString::fromUtf8("\\xfe\xc3\xa9"), true},
    };
    // Each name must report its invalid bytes and show each one as a backslash-x escape while
    // valid text stays as it is; NameBytes must then give back exactly the original bytes.
    for (const NameCase& c : cases) {
        const QString name = NameFromBytes(c.bytes);
        EXPECT_EQ(HasInvalidBytes(name), c.invalid) << c.what;
        EXPECT_EQ(ShownName(name), c.shown) << c.what;
        EXPECT_EQ(NameBytes(name), c.bytes) << c.what << ": the file is named by its own bytes";
    }
}

TEST(CliNames, DifferentInvalidBytesGiveDifferentNames) {
    // Both would decode to the same replacement character: the files must not be confused.
    EXPECT_NE(NameFromBytes("\xff"), NameFromBytes("\xfe"));
    // One invalid byte becomes exactly one character of the name.
    EXPECT_EQ(NameFromBytes("\xff").size(), 1);
}

TEST(CliNames, ValidUtf8DecodesExactlyAsQtDoes) {
    const QByteArray text =
        "Gr\xc3\xbc\xc3\x9f"
        "e \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80";
    // For valid UTF-8, NameFromBytes must give the same string as QString::fromUtf8.
    EXPECT_EQ(NameFromBytes(text), QString::fromUtf8(text));
}

}  // namespace
}  // namespace qn::cli
