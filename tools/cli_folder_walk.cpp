// The folder walk: the window's folder scan on a file system that also records what the scan
// itself passes over without a word (a folder it cannot list, a non-UTF-8 name, a path longer
// than PATH_MAX), and what the walk leaves out and why.

#include "cli_folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "fs/folder_scan.h"
#include "fs/name_bytes.h"
#include "fs/native_path.h"
#include "fs/path_helpers.h"
#include "fs/wildcard_match.h"
#include "platform/runtime_error.h"

namespace qn::cli {

namespace {

bool IsHidden(QStringView name) {
    return name.startsWith(u'.') && name != u"." && name != u"..";
}

bool IsLockFile(QStringView name) {
    return name.startsWith(u'~');
}

QString SystemWords(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QString TooLongReason() {
    return QStringLiteral("the path is longer than the system allows (%1 bytes)")
        .arg(MaxScanPathBytes());
}

QString WithoutSlash(QString folder) {
    while (folder.size() > 1 && folder.endsWith(u'/')) folder.chop(1);
    return folder;
}

using DirHandle = std::unique_ptr<DIR, int (*)(DIR*)>;

class RecordingFileSystem : public PosixScanFileSystem {
  public:
    RecordingFileSystem(QString root, QStringList patterns, FolderTreeFiles& out)
        : root_(WithoutSlash(std::move(root))), patterns_(std::move(patterns)), out_(out) {}

    // The scan drops a folder it cannot list and a sub-folder whose path is too long or whose
    // name it does not take; here each is also said.
    void listSubFolders(const QString& folder,
                        const std::function<void(const SubFolder&)>& found) override {
        const auto noted = [&](const SubFolder& sub) {
            const QString path = WithoutSlash(NormalizeSlashes(folder + u'/' + sub.name));
            if (sub.nameIsExact) {
                subFolders_.append(path);
                noteDroppedFolder(path);
            }
            found(sub);
        };
        try {
            PosixScanFileSystem::listSubFolders(folder, noted);
        } catch (const RuntimeError& error) {
            DirHandle dir(::opendir(NativePath(folder).constData()), ::closedir);
            const QString why = dir ? error.description() : SystemWords(errno);
            unread(WithoutSlash(folder), "the folder cannot be read (" + why + ")",
                   FailureKind::Unreadable);
            throw;
        }
    }

    // Every folder of the walk is listed once, so what its listing passes over is noted here.
    QStringList listFileNames(const QString& folder) override {
        const QByteArray native = NativePath(folder);
        DirHandle dir(native.isEmpty() ? nullptr : ::opendir(native.constData()), ::closedir);
        if (dir) noteUnlisted(dir.get(), WithoutSlash(folder));
        return PosixScanFileSystem::listFileNames(folder);
    }

    void unread(const QString& path, const QString& reason, FailureKind kind = FailureKind::Other) {
        out_.unread.append({path, reason, kind});
    }

    // Why a file named `name` in `folder` is left out, or nothing when it is taken.
    std::optional<LeftOutReason> leftOutReason(const QString& folder, const QString& name) const {
        if (IsHidden(name) || inHiddenFolder(folder)) return LeftOutReason::Hidden;
        if (IsLockFile(name)) return LeftOutReason::LockFile;
        const auto takes = [&name](const QString& pattern) { return WildcardMatch(pattern, name); };
        if (std::none_of(patterns_.begin(), patterns_.end(), takes)) return LeftOutReason::Filter;
        return std::nullopt;
    }

    // True when a folder below the root (the folder given) on the way to `path` is hidden.
    bool inHiddenFolder(const QString& path) const {
        const QString below = path.startsWith(root_) ? path.mid(root_.size()) : path;
        for (const QStringView part : QStringView(below).split(u'/', Qt::SkipEmptyParts))
            if (IsHidden(part)) return true;
        return false;
    }

    // Hidden folders the scan did not enter (the Trash, as the window's scan leaves it out),
    // each left out whole.
    void noteFoldersNotEntered(const QStringList& walked) {
        QSet<QString> entered;
        for (const QString& folder : walked) entered.insert(WithoutSlash(folder));
        for (const QString& path : std::as_const(subFolders_))
            if (!entered.contains(path) && inHiddenFolder(path) && !reported_.contains(path))
                out_.leftOut.append({path + u'/', LeftOutReason::Hidden});
    }

  private:
    // `path` has no trailing "/"; the scan measures it with one.
    void noteDroppedFolder(const QString& path) {
        const bool tooLong = NativePath(path + u'/').size() >= MaxScanPathBytes();
        const bool badName = HasBadCharacters(FileNameOf(path));
        if (!tooLong && !badName) return;
        reported_.insert(path);
        if (inHiddenFolder(path))
            out_.leftOut.append({path + u'/', LeftOutReason::Hidden});
        else if (tooLong)
            unread(path, TooLongReason());
        else
            unread(path, QStringLiteral("the folder's name holds \"?\" or a control character, "
                                        "which the folder scan passes over"));
    }

    // What the scan's listing passes over: names that are not valid UTF-8, and entries that are
    // neither files nor folders (a link to nothing, a pipe, a device).
    void noteUnlisted(DIR* dir, const QString& folder) {
        QStringList files, folders;
        QList<LeftOutFile> leftOut;
        QList<UnreadPath> unreadHere;
        while (const dirent* entry = ::readdir(dir)) {
            const QString name = NameFromBytes(entry->d_name);
            const bool invalid = HasInvalidBytes(name);
            if (!invalid && (entry->d_type == DT_REG || entry->d_type == DT_DIR)) continue;
            if (name == u"." || name == u"..") continue;
            const QString path = NormalizeSlashes(folder + u'/' + name);
            struct stat st {};
            if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0) {
                struct stat link {};
                if (errno != ENOENT ||
                    ::fstatat(::dirfd(dir), entry->d_name, &link, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;  // gone since the listing, or said when the walk reaches it
                if (const auto reason = leftOutReason(folder, name))
                    leftOut.append({path, *reason});
                else
                    unreadHere.append({path, QStringLiteral("does not exist (a link to nothing)"),
                                       FailureKind::Missing});
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                if (!invalid) continue;
                if (IsHidden(name) || inHiddenFolder(folder))
                    leftOut.append({path + u'/', LeftOutReason::Hidden});
                else
                    folders.append(path);
            } else if (const auto reason = leftOutReason(folder, name)) {
                leftOut.append({path, *reason});
            } else if (!S_ISREG(st.st_mode)) {
                unreadHere.append(
                    {path, FailureKindWords(FailureKind::NotAFile), FailureKind::NotAFile});
            } else if (invalid) {
                files.append(path);
            }
        }
        files.sort();
        folders.sort();
        const auto byPath = [](const auto& a, const auto& b) { return a.path < b.path; };
        std::sort(leftOut.begin(), leftOut.end(), byPath);
        std::sort(unreadHere.begin(), unreadHere.end(), byPath);
        out_.invalidNames += files;
        out_.leftOut += leftOut;
        out_.unread += unreadHere;
        for (const QString& path : folders)
            unread(path, QStringLiteral("the folder's name is not valid UTF-8, so the documents in "
                                        "it cannot be named"));
    }

    QString root_;
    QStringList patterns_;
    FolderTreeFiles& out_;
    QStringList subFolders_;  // every sub-folder the scan was shown, without "/"
    QSet<QString> reported_;  // sub-folders said above already
};

}  // namespace

FolderTreeFiles WalkFolderTree(const QString& folder, const QStringList& patterns,
                               Prompts& prompts) {
    FolderTreeFiles result;
    RecordingFileSystem fs(folder, patterns, result);
    QStringList folders{folder + u'/'};
    GetSubDirectories2016(folders, true, prompts, fs);
    for (const QString& each : folders) {
        for (const QString& name : fs.listFileNames(each)) {
            const QString path = NormalizeSlashes(each + name);
            if (const auto reason = fs.leftOutReason(each, name)) {
                result.leftOut.append({path, *reason});
                continue;
            }
            const QByteArray native = NativePath(path);
            struct stat st {};
            if (::stat(native.constData(), &st) != 0) {
                const int error = errno;
                struct stat link {};
                // Gone since the listing is no document; a link that leads nowhere is said.
                if (error == ENOENT && ::lstat(native.constData(), &link) == 0)
                    fs.unread(path, QStringLiteral("does not exist (a link to nothing)"),
                              FailureKind::Missing);
                else if (error == ENAMETOOLONG)
                    fs.unread(path, TooLongReason());
                else if (error != ENOENT)
                    fs.unread(path, "the file cannot be read (" + SystemWords(error) + ")",
                              FailureKind::Unreadable);
                continue;
            }
            if (!S_ISREG(st.st_mode)) {
                fs.unread(path, FailureKindWords(FailureKind::NotAFile), FailureKind::NotAFile);
                continue;
            }
            result.files.append(path);
        }
    }
    fs.noteFoldersNotEntered(folders);
    return result;
}

}  // namespace qn::cli
