/*
 * Checks WildcardMatch against a table of pattern/name pairs that follow the file dialog's rules.
 * Matching ignores case, including non-ASCII letters. A three-letter extension after "*." also
 * matches longer extensions that begin with it, but a four-letter one or one with a wildcard does
 * not. "*.*" matches every name, even one with no dot, and "a.*" matches "a".
 */
#include "fs/wildcard_match.h"

#include <gtest/gtest.h>

namespace qn {
namespace {

// One row of the table: a pattern, a file name, and whether they must match.
struct Case {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(WildcardMatch, FileDialogRules) {
    for (const Case& c : std::initializer_list<Case>{
             {"*.doc", "a.doc", true},
             {"*.doc", "B.DOC", true},  // case does not matter
             {"*.DOC", "b.doc", true},
             {"*.doc", "a.docx", true},  // three-letter extension: longer ones too
             {"*.doc", "a.DOCM", true},
             {"*.doc", "a.b.docx", true},
             {"*.doc", "a.do", false},
             {"*.doc", "a.doc.bak", false},
             {"*.doc", "adoc", false},
             {"*.doc", ".doc", true},
             {"*.docx", "a.docx", true},
             {"*.docx", "a.docxx", false},  // only three letters stand for more
             {"*.do", "a.doc", false},
             {"*.do?", "a.docx", false},  // a wildcard in the extension: no short-name match
             {"*.d*", "a.docx", true},
             {"a*.doc", "abc.docx", true},
             {"a*.doc", "bc.docx", false},
             {"*.*", "noext", true},  // every name
             {"*.*", "a.b.c", true},
             {"*", "anything", true},
             {"*", "", true},
             {"a.*", "a", true},
             {"a.*", "b", false},
             {"?.doc", "a.doc", true},
             {"?.doc", "ab.doc", false},
             {"*.txt", "a.doc", false},
             {"*a*b*c", "xxaxxbxxbxxc", true},
             {"*a*b*c", "xxaxxbxxbxx", false},
             {"*.ÄÖÜ", "x.äöü", true},
             {"*.doc", "~$a.doc", true},
         }) {
        // Both strings are decoded from UTF-8 so the accented case is compared as letters, not
        // bytes. A failure prints the pair that disagreed.
        EXPECT_EQ(WildcardMatch(QString::fromUtf8(c.pattern), QString::fromUtf8(c.name)), c.matches)
            << c.pattern << " ~ " << c.name;
    }
}

}  // namespace
}  // namespace qn
