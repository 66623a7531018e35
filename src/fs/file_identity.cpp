/*
 * Tells whether paths name the same file system object by comparing device and inode pairs.
 * FileIdsOf gives a link both its own id and its target's, so a link matches the file it leads to.
 * SourceFiles gathers the ids once for repeated tests, while NamesOneOf reads every source again
 * on each call.
 */
#include "fs/file_identity.h"

#include <sys/stat.h>

#include "fs/native_path.h"

namespace qn {

namespace {

FileId IdOf(const struct stat& st) {
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

bool SharesAnId(const QList<FileId>& a, const QList<FileId>& b) {
    for (const FileId& id : a)
        if (b.contains(id)) return true;
    return false;
}

}  // namespace

QList<FileId> FileIdsOf(const QString& path) {
    QList<FileId> ids;
    const QByteArray native = NativePath(path);
    struct stat st {};
    // A path that cannot be read gives no ids and so matches nothing.
    if (native.isEmpty() || ::lstat(native.constData(), &st) != 0) return ids;
    ids.append(IdOf(st));
    if (S_ISLNK(st.st_mode) && ::stat(native.constData(), &st) == 0) ids.append(IdOf(st));
    return ids;
}

SourceFiles::SourceFiles(const QStringList& sources) {
    for (const QString& source : sources) ids_ += FileIdsOf(source);
}

bool SourceFiles::contains(const QString& path) const {
    return !ids_.isEmpty() && SharesAnId(FileIdsOf(path), ids_);
}

bool NamesOneOf(const QString& path, const QStringList& sources) {
    const QList<FileId> ids = FileIdsOf(path);
    if (ids.isEmpty()) return false;
    for (const QString& source : sources)
        if (SharesAnId(ids, FileIdsOf(source))) return true;
    return false;
}

}  // namespace qn
