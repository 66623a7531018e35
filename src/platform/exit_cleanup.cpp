#include "platform/exit_cleanup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <mutex>
#include <vector>

#include "platform/liveness_mark.h"

namespace qn {

namespace {
struct Pending {
    std::mutex mutex;
    QSet<QString> paths;
    QSet<QString> last;
};
Pending& pending() {
    static Pending instance;
    return instance;
}

// The marks of scratch folders that could not be removed with their owners: held until the
// folders go at the end of the program. Under pending().mutex; made after pending(), so they go
// before it.
std::vector<std::unique_ptr<LivenessMark>>& heldMarks() {
    static std::vector<std::unique_ptr<LivenessMark>> marks;
    return marks;
}

void removePath(const QString& path) {
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
}

// A literal, not a QString object: usable before this file's static objects are made.
constexpr QLatin1StringView kMarkSuffix(".lock");

QString randomTag() {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 6; ++i)
        tag += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(62)]);
    return tag;
}

// A real folder of this user's: never a link someone else put in a shared temporary folder.
bool isOwnFolder(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::getuid();
}

void removeOwnFolder(const QString& path) {
    if (isOwnFolder(path)) QDir(path).removeRecursively();
}
}  // namespace

void RemoveAtExit(const QString& path, ExitRemoval when) {
    std::lock_guard lock(pending().mutex);
    (when == ExitRemoval::Last ? pending().last : pending().paths).insert(path);
}

void KeepAtExit(const QString& path) {
    std::lock_guard lock(pending().mutex);
    pending().paths.remove(path);
    pending().last.remove(path);
}

void RemovePendingFiles() {
    std::vector<std::unique_ptr<LivenessMark>> marks;
    {
        std::lock_guard lock(pending().mutex);
        for (const QString& path : std::as_const(pending().paths)) removePath(path);
        for (const QString& path : std::as_const(pending().last)) removePath(path);
        pending().paths.clear();
        pending().last.clear();
        marks.swap(heldMarks());
    }
    // Their folders are gone; letting go of a mark takes the lock.
}

ScratchFolder::ScratchFolder(const QString& prefix) {
    const QString stem = QDir::tempPath() + QLatin1Char('/') + prefix + QLatin1Char('-');
    for (int attempt = 0; attempt < 100 && path_.isEmpty(); ++attempt) {
        const QString candidate = stem + randomTag();
        std::unique_ptr<LivenessMark> mark = LivenessMark::Create(candidate + kMarkSuffix);
        if (!mark || ::mkdir(QFile::encodeName(candidate).constData(), 0700) != 0) continue;
        path_ = candidate;
        mark_ = std::move(mark);
    }
    if (!path_.isEmpty()) RemoveAtExit(path_);
}

ScratchFolder::~ScratchFolder() {
    if (path_.isEmpty()) return;
    if (QDir(path_).removeRecursively()) {
        KeepAtExit(path_);
        return;  // the mark goes after the folder
    }
    // A file that a killed program was making as it died can appear after the removal began;
    // the folder then stays listed and goes at the end of the program, and its mark stays held
    // until then.
    std::lock_guard lock(pending().mutex);
    heldMarks().push_back(std::move(mark_));
}

void SweepScratchFolders() {
    // Marked folders of any prefix of ours; unmarked ones only by the converters' own prefixes,
    // never another folder of ours (a test program's, the private folders' fallback).
    static const QRegularExpression kMarked(QStringLiteral("^quennivar-[a-z0-9]+-[A-Za-z0-9]{6}$"));
    static const QRegularExpression kUnmarked(
        QStringLiteral("^quennivar-(pdf2djvu|run)-[A-Za-z0-9]{6}$"));
    const QDir temp(QDir::tempPath());
    const QStringList names =
        temp.entryList({QStringLiteral("quennivar-*")},
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (name.endsWith(kMarkSuffix)) {
            const QString folder = temp.filePath(name.chopped(kMarkSuffix.size()));
            if (kMarked.match(QFileInfo(folder).fileName()).hasMatch())
                SweepIfOwnerGone(temp.filePath(name), [&] { removeOwnFolder(folder); });
        } else if (kUnmarked.match(name).hasMatch() &&
                   !QFileInfo::exists(temp.filePath(name + kMarkSuffix))) {
            // Looked at only now, after the folder was seen: an owner makes its mark first and
            // removes it last, so a folder without one was left by an earlier version's run.
            removeOwnFolder(temp.filePath(name));
        }
    }
}

}  // namespace qn
