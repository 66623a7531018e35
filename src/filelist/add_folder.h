#pragma once
// "Add All Word File(s) In Folder": asks for an extension and a folder, then appends every
// file of that extension in the folder and all folders below it.

#include <QString>
#include <functional>

#include "filelist/file_list.h"
#include "platform/prompts.h"

namespace qn {

inline constexpr const char* kExtensionPrompt =
    "Enter file extension to load:\r\r(* for all files, txt for all txt files, doc for all doc "
    "files, etc.)";
inline constexpr const char* kSelectFolderTitle = "Please select folder:";
inline constexpr const char* kExtensionSetting = "Extension";
inline constexpr const char* kLastFolderSetting = "LastFolder";

// The folder the folder picker starts in: the setting "LastFolder" while the command runs.
QString& RememberedLastFolder();

// The body of PushButton4_Click, with its error trap and numbered steps. `setPointer` sets
// the window's pointer mode: the hourglass (11, which also marks the window busy) while the
// tree is scanned, the default (0) after.
void AddAllWordFilesInFolder(FileList& list, Prompts& prompts,
                             const std::function<void(int)>& setPointer);

// Steps 116 to 132 of that command: appends every file of `folder` and the folders below it
// whose extension matches `extension` ("*" for all), in scan order, under the command's error
// location. The command-line companion uses it for the folders it is given.
void AppendFolderTreeFiles(FileList& list, const QString& folder, const QString& extension,
                           Prompts& prompts);

}  // namespace qn
