#include "fs/path_helpers.h"

#include <QList>

#include "platform/runtime_error.h"

namespace qn {

namespace {

// Positions were 16-bit signed counts of characters; beyond that they overflowed.
constexpr qsizetype kMaxPosition = 32767;

// Throws when the character at `index` (0-based, in UTF-16 units) stands beyond the limit,
// counting characters (code points), not UTF-16 units.
void CheckPosition(const QString& text, qsizetype index) {
    if (index < kMaxPosition) return;  // at most index + 1 characters before it
    const qsizetype position = QStringView(text).left(index + 1).toUcs4().size();
    if (position > kMaxPosition) throw err::overflow();
}

}  // namespace

QString FileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(u'/') + 1);
}

QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0) return {};
    CheckPosition(path, slash);
    return path.left(slash + 1);
}

QString StripExtension(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 1) return path;
    CheckPosition(path, dot);
    return path.left(dot);
}

QString NormalizeSlashes(const QString& path) {
    if (!path.startsWith(u'/'))
        return QString(path).replace(QStringLiteral("//"), QStringLiteral("/"));
    qsizetype rest = 1;
    while (rest < path.size() && path.at(rest) == u'/') ++rest;
    return u'/' + path.mid(rest).replace(QStringLiteral("//"), QStringLiteral("/"));
}

}  // namespace qn
