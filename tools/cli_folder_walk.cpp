// The folder walk: the window's folder scan on a file system that also records what the scan
// itself passes over without a word (a folder it cannot list, a non-UTF-8 name, a path longer
// than PATH_MAX).

#include "cli_folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "cli_names.h"
#include "fs/file_attributes.h"
#include "fs/folder_scan.h"
#include "fs/native_path.h"
#include "fs/path_helpers.h"
#include "fs/wildcard_match.h"
#include "platform/runtime_error.h"

namespace qn::cli {

namespace {

constexpr int kHiddenArchive = attr::kHidden | attr::kArchive;

bool IsLeftOut(const QString& name) {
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
    RecordingFileSystem(QString pattern, FolderTreeFiles& out)
        : pattern_(std::move(pattern)), out_(out) {}

    // The scan drops a folder it cannot list and a sub-folder whose path is too long or whose
    // name it does not take; here each is also said.
    void listSubFolders(const QString& folder,
                        const std::function<void(const SubFolder&)>& found) override {
        const auto noted = [&](const SubFolder& sub) {
            if (sub.nameIsExact) noteDroppedFolder(folder + sub.name);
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

    // Every folder of the walk is listed once, so its invalid names are noted here.
    QStringList listFileNames(const QString& folder) override {
        const QByteArray native = NativePath(folder);
        DirHandle dir(native.isEmpty() ? nullptr : ::opendir(native.constData()), ::closedir);
        if (dir) noteInvalidNames(dir.get(), WithoutSlash(folder));
        return PosixScanFileSystem::listFileNames(folder);
    }

    void unread(const QString& path, const QString& reason, FailureKind kind = FailureKind::Other) {
        out_.unread.append({path, reason, kind});
    }

  private:
    // `path` has no trailing "/"; the scan measures it with one.
    void noteDroppedFolder(const QString& path) {
        if (NativePath(path + u'/').size() >= MaxScanPathBytes())
            unread(path, TooLongReason());
        else if (HasBadCharacters(FileNameOf(path)))
            unread(path, QStringLiteral("the folder's name holds \"?\" or a control character, "
                                        "which the folder scan passes over"));
    }

    void noteInvalidNames(DIR* dir, const QString& folder) {
        QStringList files, folders;
        while (const dirent* entry = ::readdir(dir)) {
            const QString name = NameFromBytes(entry->d_name);
            if (!HasInvalidBytes(name) || IsLeftOut(name) || name.startsWith(u'.')) continue;
            struct stat st {};
            if (::fstatat(::dirfd(dir), entry->d_name, &st, 0) != 0) continue;
            const QString path = NormalizeSlashes(folder + u'/' + name);
            if (S_ISDIR(st.st_mode))
                folders.append(path);
            else if (S_ISREG(st.st_mode) && WildcardMatch(pattern_, name))
                files.append(path);
        }
        files.sort();
        folders.sort();
        out_.invalidNames += files;
        for (const QString& path : folders)
            unread(path, QStringLiteral("the folder's name is not valid UTF-8, so the documents in "
                                        "it cannot be named"));
    }

    QString pattern_;
    FolderTreeFiles& out_;
};

}  // namespace

FolderTreeFiles WalkFolderTree(const QString& folder, const QString& pattern, Prompts& prompts) {
    FolderTreeFiles result;
    RecordingFileSystem fs(pattern, result);
    QStringList folders{folder + u'/'};
    GetSubDirectories2016(folders, true, prompts, fs);
    for (const QString& each : folders) {
        for (const QString& name : fs.listFileNames(each)) {
            if (IsLeftOut(name)) continue;
            const QString path = NormalizeSlashes(each + name);
            if (!WildcardMatch(pattern, name)) {
                if (!name.startsWith(u'.')) result.leftOut.append(path);
                continue;
            }
            struct stat st {};
            if (::stat(NativePath(path).constData(), &st) != 0) {
                // Gone since the listing is no document; anything else is said.
                if (errno == ENAMETOOLONG)
                    fs.unread(path, TooLongReason());
                else if (errno != ENOENT)
                    fs.unread(path, "the file cannot be read (" + SystemWords(errno) + ")",
                              FailureKind::Unreadable);
                continue;
            }
            if (!S_ISREG(st.st_mode)) continue;
            int attributes = 0;
            try {
                attributes = FileAttributes(path);
            } catch (const RuntimeError&) {
                // Gone or unreadable since the listing: the run says so for the document.
            }
            if (attributes != kHiddenArchive) result.files.append(path);
        }
    }
    return result;
}

}  // namespace qn::cli
