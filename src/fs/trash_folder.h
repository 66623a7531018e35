#pragma once
// The freedesktop.org Trash, Linux's counterpart of the Recycle Bin: the user's own trash
// ($XDG_DATA_HOME/Trash, usually ~/.local/share/Trash) and the trash folders of a volume
// (".Trash" and ".Trash-UID"). Like the Recycle Bin they count as hidden system folders, so a
// folder scan of the home folder or of a disk does not list deleted documents.

#include <QString>

#include "fs/file_attributes.h"

namespace qn {

// True when a folder whose last name is `name` and which the file system knows as `id` is a
// trash folder. `isLink`: the name is a symbolic link's; one that leads to the user's trash
// counts too.
bool IsTrashFolder(QStringView name, const FileId& id, bool isLink);

}  // namespace qn
