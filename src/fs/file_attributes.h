#pragma once
// File attributes in the bit values the rest of the program compares against, read from
// lstat/stat: directory from the file type (a link to a folder counts), hidden for a name
// starting with ".", read-only when the owner may not write, archive for a regular file,
// alias for a symbolic link. Only the Trash (fs/trash_folder.h) is a system folder: it is
// hidden and system, as the Recycle Bin is.

#include <QString>
#include <QtGlobal>

namespace qn {

namespace attr {
constexpr int kReadOnly = 1;
constexpr int kHidden = 2;
constexpr int kSystem = 4;
constexpr int kDirectory = 16;
constexpr int kArchive = 32;
constexpr int kAlias = 1024;
}  // namespace attr

// What identifies a file system object: the scan uses it to enter each folder once.
struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

struct PathStatus {
    int attributes = 0;
    FileId id;            // of the object a link leads to, or of the link when it leads nowhere
    bool isRoot = false;  // the path names "/" itself (a link to it does not count)
};

// Throws RuntimeError: 53 when nothing is there, 76 when a folder part is not a folder,
// 70 when access is refused.
PathStatus ReadPathStatus(const QString& path);

// The attribute value alone; throws as ReadPathStatus.
int FileAttributes(const QString& path);

}  // namespace qn
