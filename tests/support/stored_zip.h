#pragma once
// Writes a zip archive whose members are stored as they are (no compression): enough to build
// small OOXML documents inside a test.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace qn::test {

// Members in the order given: (name in the archive, contents). False when it cannot be written.
bool WriteStoredZip(const QString& path, const QList<QPair<QByteArray, QByteArray>>& members);

// The smallest .docx whose body holds the WordprocessingML `body` (paragraphs, fields).
bool WriteStoredDocx(const QString& path, const QByteArray& body);

}  // namespace qn::test
