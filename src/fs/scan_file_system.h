#pragma once
// What the folder scan and the folder listing need from the file system. The real one reads
// the disk; tests override single members to see what the disk cannot show them (a refused
// listing when running as root, a folder with the hidden and system bits).

#include <QString>
#include <QStringList>
#include <functional>

#include "fs/file_attributes.h"

namespace qn {

struct SubFolder {
    QString name;
    FileId id;
    bool nameIsExact = true;  // false when the name's bytes are not valid UTF-8
};

class ScanFileSystem {
  public:
    virtual ~ScanFileSystem() = default;

    virtual bool isFolder(const QString& path) = 0;

    // Throws RuntimeError as ReadPathStatus does.
    virtual PathStatus status(const QString& path) = 0;

    // Reports each sub-folder of `folder` (links to folders included, "." and ".." not) in
    // listing order. Throws RuntimeError when the folder cannot be listed: 70 permission
    // denied, 76 path not found, another number for any other failure. Sub-folders reported
    // before a failure stand.
    virtual void listSubFolders(const QString& folder,
                                const std::function<void(const SubFolder&)>& found) = 0;

    // Names of the existing regular files in `folder` (links to them included, hidden ones
    // too) that can be named again, in listing order. Empty when the folder cannot be listed.
    virtual QStringList listFileNames(const QString& folder) = 0;
};

// The disk, through opendir/readdir and stat. Listing order is the names sorted without
// regard to case (ties in code order), so results do not depend on the file system's own
// hash order.
class PosixScanFileSystem : public ScanFileSystem {
  public:
    bool isFolder(const QString& path) override;
    PathStatus status(const QString& path) override;
    void listSubFolders(const QString& folder,
                        const std::function<void(const SubFolder&)>& found) override;
    QStringList listFileNames(const QString& folder) override;
};

ScanFileSystem& RealScanFileSystem();

}  // namespace qn
