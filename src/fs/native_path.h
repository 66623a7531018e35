#pragma once
// Paths as the kernel takes them: UTF-8 bytes.

#include <QByteArray>
#include <QString>

namespace qn {

// The bytes to hand to a file call, or an empty array for a path no file call can name
// (the empty text, or a text holding a NUL character).
QByteArray NativePath(const QString& path);

}  // namespace qn
