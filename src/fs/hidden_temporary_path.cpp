#include "fs/hidden_temporary_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "platform/liveness_mark.h"

namespace qn {

namespace {
// Literals, not QString objects: usable before this file's static objects are made.
constexpr QLatin1StringView kPrefix(".quennivar-");
constexpr QLatin1StringView kMarkSuffix(".lock");

QString randomPath(const QString& folder, const QString& suffix) {
    // Always 13 letters, the most a 64-bit number takes: a sweeper knows our names by that.
    const QString tag =
        QString::number(QRandomGenerator::global()->generate64(), 36).rightJustified(13, u'0');
    return QDir(folder).filePath(kPrefix + tag + suffix);
}

QString stemOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return QFileInfo(path).dir().filePath(name.left(name.indexOf(u'.', kPrefix.size())));
}

// Only a plain file of ours is removed: a name alone proves nothing.
void removeOwnFile(const QString& path) {
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid())
        ::unlink(native.constData());
}
}  // namespace

QString HiddenTemporaryPath(const QString& folder, const QString& suffix) {
    for (;;) {
        const QString path = randomPath(folder, suffix);
        if (!QFileInfo::exists(path)) return path;
    }
}

HiddenTemporary::HiddenTemporary(const QString& folder, const QString& suffix) {
    for (int attempt = 0; attempt < 100 && !mark_; ++attempt) {
        path_ = HiddenTemporaryPath(folder, suffix);
        mark_ = LivenessMark::Create(stemOf(path_) + kMarkSuffix);
    }
}

HiddenTemporary::~HiddenTemporary() {
    removeOwnFile(path_);  // after a rename into place, gone already
}

void SweepHiddenTemporaries(const QString& folder) {
    static const QRegularExpression kOurs(
        QStringLiteral("^\\.quennivar-[0-9a-z]{13}\\.(pdf|djvu|lock)$"));
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({kPrefix + u'*'}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString path = dir.filePath(name);
        if (!kOurs.match(name).hasMatch()) continue;
        if (name.endsWith(kMarkSuffix)) {
            SweepIfOwnerGone(path, [&] {
                const QString stem = path.chopped(kMarkSuffix.size());
                removeOwnFile(stem + QStringLiteral(".pdf"));
                removeOwnFile(stem + QStringLiteral(".djvu"));
            });
        } else if (!QFileInfo::exists(stemOf(path) + kMarkSuffix)) {
            // Looked at only now, after the file was seen: an owner makes its mark first and
            // removes it last, so a file without one outlived its owner (a PDF that arrived after
            // its document had failed, or a run of an earlier version).
            removeOwnFile(path);
        }
    }
}

}  // namespace qn
