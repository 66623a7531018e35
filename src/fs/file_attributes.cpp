/*
 * Reads a path's attributes and identity with lstat and stat. ReadPathStatus looks at a link
 * itself first, then follows it. It takes directory, archive and read-only from the object
 * reached, and hidden from the last name. ErrorFor turns a failed lstat's errno into the program's
 * runtime errors.
 */
#include "fs/file_attributes.h"

#include <sys/stat.h>

#include <cerrno>

#include "fs/native_path.h"
#include "fs/trash_folder.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {

RuntimeError ErrorFor(int error) {
    switch (error) {
        case ENOTDIR:
        case ELOOP:
            return err::pathNotFound();
        case EACCES:
        case EPERM:
            return err::permissionDenied();
        default:
            return err::fileNotFound();
    }
}

// The last name of the path; trailing slashes are not part of it.
QStringView LastName(QStringView path) {
    while (path.endsWith(u'/')) path.chop(1);
    // With no slash, lastIndexOf gives -1 and the whole text is the name; "/" gives the empty
    // name.
    return path.mid(path.lastIndexOf(u'/') + 1);
}

bool IsHiddenName(QStringView name) {
    return name.startsWith(u'.') && name != u"." && name != u"..";
}

}  // namespace

PathStatus ReadPathStatus(const QString& path) {
    const QStringView name = LastName(path);
    // Without its trailing slashes, so that a link to a folder is seen as the link it is.
    QByteArray native = NativePath(path);
    while (native.size() > 1 && native.endsWith('/')) native.chop(1);
    if (native.isEmpty()) throw err::fileNotFound();

    struct stat link {};
    if (::lstat(native.constData(), &link) != 0) throw ErrorFor(errno);
    struct stat target = link;
    const bool isLink = S_ISLNK(link.st_mode);
    // A dangling link keeps leadsSomewhere false. It gets alias, plus hidden by its name, but no
    // type or read-only bits, and its id is the link's own.
    const bool leadsSomewhere = !isLink || ::stat(native.constData(), &target) == 0;

    PathStatus status;
    if (isLink) status.attributes |= attr::kAlias;
    if (IsHiddenName(name)) status.attributes |= attr::kHidden;
    if (leadsSomewhere) {
        if (S_ISDIR(target.st_mode)) status.attributes |= attr::kDirectory;
        if (S_ISREG(target.st_mode)) status.attributes |= attr::kArchive;
        // Example: a regular file without owner write permission gives 32 + 1 = 33.
        if (!(target.st_mode & S_IWUSR)) status.attributes |= attr::kReadOnly;
    }
    const struct stat& object = leadsSomewhere ? target : link;
    status.id = {quint64(object.st_dev), quint64(object.st_ino)};
    if ((status.attributes & attr::kDirectory) && IsTrashFolder(name, status.id, isLink))
        status.attributes |= attr::kHidden | attr::kSystem;
    // Trailing slashes were removed above, so "//" also counts as the root.
    status.isRoot = native == "/";
    return status;
}

int FileAttributes(const QString& path) {
    return ReadPathStatus(path).attributes;
}

}  // namespace qn
