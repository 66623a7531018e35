// The folder walk: the window's folder scan on a file system that also records non-UTF-8
// names, which the scan itself drops without a word.

#include "cli_folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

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

class NameRecordingFileSystem : public PosixScanFileSystem {
  public:
    NameRecordingFileSystem(QString pattern, QStringList& invalidNames)
        : pattern_(std::move(pattern)), invalidNames_(invalidNames) {}

    // Every folder of the walk is listed once, so its invalid names are noted here.
    QStringList listFileNames(const QString& folder) override {
        noteInvalidNames(folder);
        return PosixScanFileSystem::listFileNames(folder);
    }

  private:
    void noteInvalidNames(const QString& folder) {
        const QByteArray native = NativePath(folder);
        if (native.isEmpty()) return;
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(native.constData()), ::closedir);
        if (!dir) return;
        QStringList found;
        while (const dirent* entry = ::readdir(dir.get())) {
            const QString name = NameFromBytes(entry->d_name);
            if (!HasInvalidBytes(name) || IsLeftOut(name) || name.startsWith(u'.')) continue;
            struct stat st {};
            if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) != 0) continue;
            if (S_ISDIR(st.st_mode) || (S_ISREG(st.st_mode) && WildcardMatch(pattern_, name)))
                found.append(NormalizeSlashes(folder + u'/' + name));
        }
        found.sort();
        invalidNames_ += found;
    }

    QString pattern_;
    QStringList& invalidNames_;
};

}  // namespace

FolderTreeFiles WalkFolderTree(const QString& folder, const QString& pattern, Prompts& prompts) {
    FolderTreeFiles result;
    NameRecordingFileSystem fs(pattern, result.invalidNames);
    QStringList folders{folder + u'/'};
    GetSubDirectories2016(folders, true, prompts, fs);
    for (QString each : folders) {
        each.chop(1);
        for (const QString& name : ListFolderFiles(each, pattern, fs)) {
            if (IsLeftOut(name)) continue;
            const QString path = NormalizeSlashes(each + u'/' + name);
            if (!IsExistingFile(path)) continue;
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
