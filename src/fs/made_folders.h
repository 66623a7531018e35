#pragma once
// The folders a run makes below its output folder for results that keep their documents'
// relative paths. Those left empty at the end (every document in them failed or was stopped)
// go again, deepest first, so a run leaves nothing it did not finish.

#include <QString>
#include <QStringList>

#include "platform/failure_kind.h"

namespace qn {

class MadeFolders {
  public:
    MadeFolders() = default;
    ~MadeFolders();
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;

    // Makes `folder` and the folders between it and `root`, which must exist itself (it is
    // never made). No failure, or the kind the system's error gives (the output folder missing,
    // not writable, no space) with words naming the folder.
    DocumentFailure make(const QString& root, const QString& folder);

  private:
    QStringList made_;  // in the order made
};

}  // namespace qn
