#pragma once
// Files and folders dropped on the list: a file becomes one item as delivered; a folder is
// scanned with every folder below it and each file found becomes an item.

#include <QStringList>

#include "filelist/file_list.h"
#include "platform/prompts.h"

namespace qn {

// Handles `paths` in their order. Inside a dropped folder, names starting with "~" (the word
// processor's lock files) and files that are exactly hidden + archive (34) are left out;
// every other file is added, whatever its type. `prompts` shows the scan's error box.
void DropPaths(FileList& list, const QStringList& paths, Prompts& prompts);

}  // namespace qn
