/*
 * Encodes a path for file calls, giving empty bytes when no call could name it.
 */
#include "fs/native_path.h"

#include <QFile>

namespace qn {

QByteArray NativePath(const QString& path) {
    if (path.isEmpty() || path.contains(QChar(0))) return {};
    return QFile::encodeName(path);
}

}  // namespace qn
