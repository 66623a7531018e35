/*
 * Lists a folder's entries for the scan with opendir and readdir: either sub-folders, with links
 * followed to folders and each entry carrying its device and inode, or regular file names. Both
 * listings skip "." and "..", stat links and unknown types through the directory's descriptor, and
 * sort names case-insensitively, with an exact comparison breaking ties. The sub-folder listing
 * throws RuntimeErrors mapped from errno; after a readdir failure it still hands over the entries
 * already read, then throws. The file listing returns what it could read and reports nothing.
 */
#include "fs/scan_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <memory>

#include "fs/file_checks.h"
#include "fs/native_path.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// Access errors become permission-denied, missing or unreachable paths become path-not-found, and
// anything else becomes the code 57 error.
RuntimeError ListingError(int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return err::permissionDenied();
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG:
            return err::pathNotFound();
        default:
            return {57, "Device I/O error"};
    }
}

bool IsDotEntry(const char* name) {
    // Matches only the exact names "." and "..", not names such as "..x".
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

bool ListingOrder(const QString& a, const QString& b) {
    // For example, "apple" sorts before "Banana", and "B" before "b" because the tie goes to the
    // lower UTF-16 value.
    const int folded = QString::compare(a, b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
}

struct Entry {
    QString name;
    FileId id;
    bool nameIsExact;
};

}  // namespace

bool PosixScanFileSystem::isFolder(const QString& path) {
    return IsFolder(path);
}

PathStatus PosixScanFileSystem::status(const QString& path) {
    return ReadPathStatus(path);
}

void PosixScanFileSystem::listSubFolders(const QString& folder,
                                         const std::function<void(const SubFolder&)>& found) {
    const QByteArray native = NativePath(folder);
    if (native.isEmpty()) throw err::pathNotFound();
    DirHandle dir(::opendir(native.constData()));
    if (!dir) throw ListingError(errno);

    std::vector<Entry> entries;
    int failure = 0;
    for (;;) {
        // readdir returns null both at the end and on an error; only a reset errno tells them
        // apart.
        errno = 0;
        const dirent* entry = ::readdir(dir.get());
        if (!entry) {
            failure = errno;
            break;
        }
        if (IsDotEntry(entry->d_name)) continue;
        // DT_UNKNOWN comes from file systems that do not fill in d_type, so those entries are
        // stat'd as well.
        if (entry->d_type != DT_DIR && entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN)
            continue;
        struct stat st {};
        // Flag 0 follows links, so a link to a folder carries its target's device and inode, which
        // lets the scan spot a folder it already entered.
        if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) != 0 || !S_ISDIR(st.st_mode))
            continue;  // a link that leads nowhere or to a file
        const QByteArray bytes(entry->d_name);
        const QString name = QFile::decodeName(bytes);
        entries.push_back(
            {name, {quint64(st.st_dev), quint64(st.st_ino)}, QFile::encodeName(name) == bytes});
    }
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return ListingOrder(a.name, b.name); });
    for (const Entry& entry : entries) found({entry.name, entry.id, entry.nameIsExact});
    // Entries read before the failure have already been handed over when this throws.
    if (failure) throw ListingError(failure);
}

QStringList PosixScanFileSystem::listFileNames(const QString& folder) {
    QStringList names;
    const QByteArray native = NativePath(folder);
    // Unlike listSubFolders, a failure gives an empty list rather than an error.
    if (native.isEmpty()) return names;
    DirHandle dir(::opendir(native.constData()));
    if (!dir) return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        // The entry's type saves a stat for plain files; links and unknown types are looked at.
        if (entry->d_type != DT_REG) {
            if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) continue;
            struct stat st {};
            if (::fstatat(::dirfd(dir.get()), entry->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode))
                continue;
        }
        const QByteArray bytes(entry->d_name);
        const QString name = QFile::decodeName(bytes);
        // A name that does not encode back to its bytes is dropped, since that text would not name
        // the same file.
        if (QFile::encodeName(name) == bytes) names.append(name);
    }
    std::sort(names.begin(), names.end(), ListingOrder);
    return names;
}

ScanFileSystem& RealScanFileSystem() {
    // One shared instance, made on first use.
    static PosixScanFileSystem real;
    return real;
}

}  // namespace qn
