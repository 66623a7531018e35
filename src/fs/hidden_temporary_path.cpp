#include "fs/hidden_temporary_path.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace qn {

QString HiddenTemporaryPath(const QString& folder, const QString& suffix) {
    for (;;) {
        const QString tag = QString::number(QRandomGenerator::global()->generate64(), 36);
        const QString path = QDir(folder).filePath(".quennivar-" + tag + suffix);
        if (!QFileInfo::exists(path)) return path;
    }
}

}  // namespace qn
