/*
 * Adds dropped paths to the list. A folder is expanded into its whole tree, adding existing files
 * except names starting with '~' and files whose attributes are exactly hidden plus archive.
 * Anything else is added as given, without checks. Attribute-read errors are swallowed here rather
 * than reported.
 */
#include "filelist/drop_paths.h"

#include "fs/file_attributes.h"
#include "fs/folder_scan.h"
#include "fs/path_helpers.h"
#include "platform/paced_events.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {
constexpr int kHiddenArchive = attr::kHidden | attr::kArchive;  // 34

bool IsFolderPath(const QString& path) {
    try {
        // A path whose attributes cannot be read is treated as not a folder and is added as given.
        return (FileAttributes(path) & attr::kDirectory) != 0;
    } catch (const RuntimeError&) {
        return false;
    }
}

// A file whose attributes cannot be read any more (it went away after the listing) is left
// out: the drop has no report to give.
bool IsListedFile(const QString& path) {
    if (!IsExistingFile(path)) return false;
    try {
        return FileAttributes(path) != kHiddenArchive;
    } catch (const RuntimeError&) {
        return false;
    }
}

void AddFolderTree(FileList& list, const QString& folder, Prompts& prompts) {
    // The trailing '/' follows the folder list's format; chopped(1) removes it again before
    // listing.
    QStringList folders{folder + u'/'};
    GetSubDirectories2016(folders, true, prompts);
    PacedEvents letEventsRun;
    for (const QString& entry : folders) {
        letEventsRun();
        const QString dir = entry.chopped(1);
        // "*.*" lists files of every extension, unlike the extension chosen by the folder command.
        for (const QString& name : ListFolderFiles(dir, QStringLiteral("*.*"))) {
            if (name.startsWith(u'~')) continue;
            const QString path = dir + u'/' + name;
            if (IsListedFile(path)) list.Add(NormalizeSlashes(path));
        }
    }
}
}  // namespace

void DropPaths(FileList& list, const QStringList& paths, Prompts& prompts) {
    for (const QString& path : paths) {
        if (IsFolderPath(path))
            AddFolderTree(list, path, prompts);
        else
            list.Add(path);
    }
}

}  // namespace qn
