/*
 * Implements the "add all files of one extension under a folder" command as numbered steps run by
 * Steps. The outer command asks for the extension, which is remembered in a setting, and a folder,
 * which starts from and updates "LastFolder". It then shows the hourglass, appends the tree's
 * files and restores the pointer. AppendFolderTreeFiles expands the chosen folder into a folder
 * list. It then walks each folder's matching names, adding every existing file except names
 * starting with '~' and files whose attributes are exactly hidden plus archive.
 */
#include "filelist/add_folder.h"

#include "base/app_title.h"
#include "base/error_report.h"
#include "base/pointer_mode.h"
#include "base/steps.h"
#include "fs/browse_for_folder.h"
#include "fs/file_attributes.h"
#include "fs/folder_scan.h"
#include "fs/path_helpers.h"
#include "platform/paced_events.h"
#include "platform/settings_store.h"

namespace qn {

namespace {
// An exact match, not a mask test: a file with hidden and archive and nothing else is skipped,
// while a file that is only hidden is added.
constexpr int kHiddenArchive = attr::kHidden | attr::kArchive;  // 34
}  // namespace

// A function-local static shared by every call; it lives until the program ends.
QString& RememberedLastFolder() {
    static QString folder;
    return folder;
}

void AppendFolderTreeFiles(FileList& list, const QString& chosen, const QString& extension,
                           Prompts& prompts) {
    // State shared by reference among the step bodies; both indices start at -1 because steps 120
    // and 126 increment before reading.
    QStringList folders;
    qsizetype folderIndex = -1;
    QString folder;
    QStringList names;
    qsizetype nameIndex = -1;
    QString path;
    PacedEvents letEventsRun;

    Steps steps(prompts, where::kAddFolder);
    steps.run({
        {116,
         [&] {
             // Each folder entry carries a trailing '/', which step 122 removes before listing.
             folders = QStringList{chosen + u'/'};
             return Steps::kNext;
         }},
        {118,
         [&] {
             GetSubDirectories2016(folders, true, prompts);
             return Steps::kNext;
         }},
        // Loop over the folders; the index moves at the head so a failed step cannot stall it.
        {120,
         [&] {
             ++folderIndex;
             if (folderIndex >= folders.size()) return Steps::kEnd;
             // Listing thousands of folders takes a while: keep the window painted.
             letEventsRun();
             folder = folders[folderIndex];
             // Cleared per folder, so a listing that fails leaves no names from the previous
             // folder and step 126 moves straight on.
             names.clear();
             nameIndex = -1;
             return Steps::kNext;
         }},
        {122,
         [&] {
             folder.chop(1);
             return Steps::kNext;
         }},
        {124,
         [&] {
             // The pattern is "*." plus the extension: "doc" gives "*.doc", and "*" gives "*.*".
             names = ListFolderFiles(folder, QStringLiteral("*.") + extension);
             return Steps::kNext;
         }},
        {126,
         [&] {
             ++nameIndex;
             // When a folder's names run out, control returns to step 120 for the next folder.
             return nameIndex < names.size() ? Steps::kNext : 120;
         },
         120},
        {128, [&] { return names[nameIndex].startsWith(u'~') ? 126 : Steps::kNext; }, 126},
        {130,
         [&] {
             path = folder + u'/' + names[nameIndex];
             return Steps::kNext;
         },
         126},
        {132,
         [&] {
             // A name that no longer exists as a file is passed over silently.
             if (!IsExistingFile(path)) return 126;
             int attributes = 0;
             try {
                 attributes = FileAttributes(path);
             } catch (const RuntimeError& error) {
                 // Reported, and the file is added all the same: the handler resumes inside
                 // the test it failed in.
                 ReportError(prompts, error, where::kAddFolder, 132);
             }
             // When reading the attributes failed, they stay 0, so the file counts as not
             // hidden-archive and is added.
             if (attributes != kHiddenArchive) list.Add(NormalizeSlashes(path));
             return 126;
         },
         126},
    });
}

void AddAllWordFilesInFolder(FileList& list, Prompts& prompts,
                             const std::function<void(int)>& setPointer) {
    QString extension;
    QString chosen;

    const auto setMode = [&](int mode) {
        if (setPointer) setPointer(mode);
    };

    Steps steps(prompts, where::kAddFolder);
    steps.run({
        {100,
         [&] {
             // "doc" is offered when no extension has been stored.
             const QString stored = ReadSetting(kExtensionSetting, QStringLiteral("doc"));
             extension = prompts.inputBox(kExtensionPrompt, AppTitle(), stored);
             // An empty answer (including a cancel) is not stored, so the previous extension
             // stays, and step 102 ends the command.
             if (!extension.isEmpty()) WriteSetting(kExtensionSetting, extension);
             return Steps::kNext;
         }},
        {102, [&] { return extension.isEmpty() ? Steps::kEnd : Steps::kNext; }},
        {104,
         [&] {
             // Re-read from the setting each time, so the picker opens where the last successful
             // choice left it.
             RememberedLastFolder() = ReadSetting(kLastFolderSetting, QString());
             chosen = BrowseForFolder(prompts, kSelectFolderTitle, RememberedLastFolder());
             return Steps::kNext;
         }},
        {106, [&] { return chosen.isEmpty() ? Steps::kEnd : Steps::kNext; }},
        {108,
         [&] {
             // Memory and setting change only after a folder is chosen; a cancelled picker leaves
             // both as they were.
             RememberedLastFolder() = chosen;
             return Steps::kNext;
         }},
        {110,
         [&] {
             WriteSetting(kLastFolderSetting, chosen);
             return Steps::kNext;
         }},
        {114,
         [&] {
             // The hourglass covers only the scan; step 136 puts back the default pointer.
             setMode(pointer::kHourglass);
             return Steps::kNext;
         }},
        // Steps 116 to 132 report themselves, under this handler's location.
        {116,
         [&] {
             AppendFolderTreeFiles(list, chosen, extension, prompts);
             return Steps::kNext;
         }},
        {136,
         [&] {
             setMode(pointer::kDefault);
             return Steps::kNext;
         }},
    });
}

}  // namespace qn
