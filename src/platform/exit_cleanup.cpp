#include "platform/exit_cleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <mutex>

namespace qn {

namespace {
struct Pending {
    std::mutex mutex;
    QSet<QString> paths;
};
Pending& pending() {
    static Pending instance;
    return instance;
}
}  // namespace

void RemoveAtExit(const QString& path) {
    std::lock_guard lock(pending().mutex);
    pending().paths.insert(path);
}

void KeepAtExit(const QString& path) {
    std::lock_guard lock(pending().mutex);
    pending().paths.remove(path);
}

void RemovePendingFiles() {
    std::lock_guard lock(pending().mutex);
    for (const QString& path : std::as_const(pending().paths)) {
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    pending().paths.clear();
}

ScratchFolder::ScratchFolder(const QString& prefix)
    : dir_(QDir::tempPath() + "/" + prefix + "-XXXXXX") {
    RemoveAtExit(dir_.path());
}

ScratchFolder::~ScratchFolder() {
    // A file that a killed program was making as it died can appear after the removal began;
    // the folder then stays listed and goes at the end of the program.
    if (dir_.remove()) KeepAtExit(dir_.path());
}

}  // namespace qn
