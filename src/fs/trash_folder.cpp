#include "fs/trash_folder.h"

#include <sys/stat.h>

#include <QStandardPaths>

#include "fs/native_path.h"

namespace qn {

namespace {

// ".Trash-" and a user id: each user's trash on a volume, kept at its top.
bool IsVolumeTrashName(QStringView name) {
    if (name == u".Trash") return true;
    constexpr QStringView prefix = u".Trash-";
    if (!name.startsWith(prefix) || name.size() == prefix.size()) return false;
    for (const QChar c : name.mid(prefix.size()))
        if (c < u'0' || c > u'9') return false;
    return true;
}

bool IsUsersTrash(const FileId& id) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (data.isEmpty()) return false;
    struct stat trash {};
    if (::stat(NativePath(data + "/Trash").constData(), &trash) != 0) return false;
    return id == FileId{quint64(trash.st_dev), quint64(trash.st_ino)};
}

}  // namespace

bool IsTrashFolder(QStringView name, const FileId& id, bool isLink) {
    if (IsVolumeTrashName(name)) return true;
    // Only a folder so named, or a link, can be the user's trash: the others cost no look-up.
    return (name == u"Trash" || isLink) && IsUsersTrash(id);
}

}  // namespace qn
