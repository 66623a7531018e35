#include "fs/browse_for_folder.h"

#include <QDir>
#include <QFileInfo>

#include "fs/file_checks.h"

namespace qn {

QString BrowseForFolder(Prompts& prompts, const QString& title, const QString& startFolder) {
    // A start folder that has gone leaves the picker at its own first selection.
    const QString start = IsFolder(startFolder) ? startFolder : QString();
    const QString chosen = prompts.pickFolder(title, start);
    if (chosen.isEmpty()) return {};
    const QString path = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    if (!IsFolder(path)) return {};
    return path;
}

}  // namespace qn
