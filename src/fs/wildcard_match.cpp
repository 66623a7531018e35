/*
 * Matches file names against wildcard patterns: a backtracking glob does the plain match, and
 * WildcardMatch retries it for a trailing ".*" on dotless names and for a three-letter extension
 * cut from a longer one.
 */
#include "fs/wildcard_match.h"

namespace qn {

namespace {

bool SameLetter(QChar a, QChar b) {
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// Iterative glob with backtracking to the last "*": linear in practice, never exponential.
bool Glob(QStringView pattern, QStringView name) {
    // After a mismatch that follows a "*", the star takes one more name character and matching
    // resumes: "a*c" on "abc" fails c against b, then retries from n=2 and matches.
    qsizetype p = 0, n = 0, starP = -1, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == u'?' || SameLetter(pattern[p], name[n]))) {
            ++p;
            ++n;
        } else if (starP >= 0) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

bool HasWildcard(QStringView text) {
    return text.contains(u'*') || text.contains(u'?');
}

}  // namespace

bool WildcardMatch(QStringView pattern, QStringView name) {
    if (Glob(pattern, name)) return true;
    if (pattern.endsWith(u".*") && !name.contains(u'.') && Glob(pattern.chopped(2), name))
        return true;

    const qsizetype patternDot = pattern.lastIndexOf(u'.');
    const qsizetype nameDot = name.lastIndexOf(u'.');
    if (patternDot < 0 || nameDot < 0) return false;
    const QStringView extension = pattern.mid(patternDot + 1);
    const QStringView nameExtension = name.mid(nameDot + 1);
    // "*.doc" on "a.docx": the stems "*" and "a" glob, and "docx" starts with "doc", so it
    // matches.
    return extension.size() == 3 && !HasWildcard(extension) && nameExtension.size() > 3 &&
           nameExtension.startsWith(extension, Qt::CaseInsensitive) &&
           Glob(pattern.left(patternDot), name.left(nameDot));
}

}  // namespace qn
