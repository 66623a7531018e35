#pragma once
// Which file a path names, by device and inode, so that an output is compared with the inputs by
// what it is and not by how its name is spelled (hard links, symbolic links, "..").

#include <QList>
#include <QString>
#include <QStringList>

#include "fs/file_attributes.h"

namespace qn {

// The object named by `path` itself and, for a symbolic link, the one it leads to; empty when
// there is nothing there.
QList<FileId> FileIdsOf(const QString& path);

// The files a run reads: an output whose path names one of them must not be written.
class SourceFiles {
  public:
    SourceFiles() = default;
    explicit SourceFiles(const QStringList& sources);

    // True when `path` names one of the sources (or a link to one, or is one as a link).
    bool contains(const QString& path) const;

  private:
    QList<FileId> ids_;
};

// The same test for a list read afresh: the sources are looked at only when `path` exists.
bool NamesOneOf(const QString& path, const QStringList& sources);

}  // namespace qn
