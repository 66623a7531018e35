/*
 * Picks the default output folder: the first of the desktop and home locations that is an existing
 * folder, with its trailing slashes reduced to one.
 */
#include "fs/desktop_folder.h"

#include <QDir>
#include <QStandardPaths>

#include "fs/file_checks.h"
#include "platform/runtime_error.h"

namespace qn {

QString SpecialFolderPath() {
    for (QString folder :
         {QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), QDir::homePath()}) {
        if (folder.isEmpty() || !IsFolder(folder)) continue;
        while (folder.endsWith(u'/')) folder.chop(1);
        return folder + u'/';
    }
    throw err::invalidCall();
}

}  // namespace qn
