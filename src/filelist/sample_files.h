#pragma once
// The sample documents in the program folder's "Samples": their list is stored scrambled in
// the setting "Snapshot" on first use, and "Load Sample/Example Files" adds the ones that
// still exist and are not listed yet, then offers to open the folder.

#include <QString>
#include <functional>

#include "filelist/file_list.h"
#include "platform/prompts.h"

namespace qn {

inline constexpr const char* kSnapshotSetting = "Snapshot";
inline constexpr const char* kOpenSamplesQuestion =
    "Would you like this software to open the folder where these sample files are stored (so "
    "that you can view them before working with them)?";

// The samples folder, with a trailing "/".
QString SamplesFolder(const QString& programFolder);

// The plain list: the full path of each sample file, joined by "|", in listing order.
QString SampleListText(const QString& programFolder);

// Writes the scrambled sample list to "Snapshot". Errors reach the caller.
void BuildSampleList(const QString& programFolder);

// Adds the stored samples that exist and are not listed, then asks whether to open the
// samples folder; on Yes hands that folder to `openFolder`. Errors reach the caller.
void LoadSampleFiles(FileList& list, Prompts& prompts, const QString& programFolder,
                     const std::function<void(QString)>& openFolder);

// The body of PushButton2_Click: LoadSampleFiles as one trapped step, label 100.
void LoadSampleFilesCommand(FileList& list, Prompts& prompts, const QString& programFolder,
                            const std::function<void(QString)>& openFolder);

}  // namespace qn
