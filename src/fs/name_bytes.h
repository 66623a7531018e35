#pragma once
// Names as the kernel hands them over: bytes that are usually UTF-8 but need not be. A byte
// that is not part of valid UTF-8 is kept as a lone surrogate (U+DC80 to U+DCFF), so such a
// name survives the option parser and is shown with the byte escaped, never mistaken for
// another file.

#include <QByteArrayView>
#include <QString>

namespace qn {

// The text of `bytes`: valid UTF-8 decoded, every other byte kept as U+DC00 + byte.
QString NameFromBytes(QByteArrayView bytes);

// The bytes `name` came from: the inverse of NameFromBytes.
QByteArray NameBytes(const QString& name);

// True when `name` holds a byte that was not valid UTF-8.
bool HasInvalidBytes(const QString& name);

// `name` for printing: each kept byte written as "\xNN" (two lower-case hex digits).
QString ShownName(const QString& name);

// `name` for a line of its own that a script splits: as ShownName, and a backslash, tab, line
// feed and carriage return written \\ \t \n \r, so the name stays on its line and parses back
// to the real one. The report's fields and the run's lines both use it.
QString EscapedName(const QString& name);

}  // namespace qn
