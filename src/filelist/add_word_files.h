#pragma once
// "Add Word File(s)": the user picks documents in the open-file dialog and each chosen path is
// appended to the list, in the dialog's order, without duplicate or existence checks.

#include <QStringList>

#include "filelist/file_list.h"
#include "platform/prompts.h"

namespace qn {

inline constexpr const char* kAddFilesTitle =
    "Add File(s) - Use Ctrl & Shift to select multiple files";
inline constexpr const char* kAddFilesFilter = "Word Documents (*.do*)|*.do*|All Files (*.*)|*.*";
// The most the dialog's result may hold, in characters.
inline constexpr int kOpenDialogResultLimit = 30000;
inline constexpr const char* kTooManyFilesText =
    "You've selected too many files to add.\r\rPlease try adding via the \"Add All\" button.";

// The dialog's result in its classic shape: empty when cancelled, the full path for one file,
// and for several files their folder followed by a NUL and a name for each. Paths that do not
// share one folder are given whole after an empty folder part; the slash collapsing of the
// adding step turns the doubled leading "/" back into one.
QString OpenDialogResult(const QStringList& chosenPaths);

// The body of PushButton1_Click, with its error trap and numbered steps.
void AddWordFiles(Prompts& prompts, FileList& list);

}  // namespace qn
