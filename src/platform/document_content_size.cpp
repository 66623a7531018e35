#include "platform/document_content_size.h"

#include <QFile>
#include <QtEndian>
#include <algorithm>

namespace qn {

namespace {
constexpr quint32 kEndOfDirectory = 0x06054b50;
constexpr quint32 kDirectoryEntry = 0x02014b50;
constexpr int kEndRecordSize = 22;
constexpr int kEntrySize = 46;
// The end record sits behind a comment of up to 64 KiB.
constexpr qint64 kTailSearch = kEndRecordSize + 0xffff;
// More than a directory of a real document holds: a forged one is not read on.
constexpr qint64 kMaxDirectory = 64LL * 1024 * 1024;

quint16 u16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
quint32 u32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

// The sum of the members' sizes, or -1 when `file` is no zip archive we can read.
qint64 zipMemberBytes(QFile& file) {
    const qint64 size = file.size();
    const qint64 tailStart = std::max<qint64>(0, size - kTailSearch);
    if (!file.seek(tailStart)) return -1;
    const QByteArray tail = file.read(size - tailStart);
    const int end = tail.lastIndexOf(QByteArray::fromRawData("PK\x05\x06", 4));
    if (end < 0 || tail.size() - end < kEndRecordSize) return -1;
    const char* record = tail.constData() + end;
    const quint32 directorySize = u32(record + 12);
    const quint32 directoryOffset = u32(record + 16);
    if (u32(record) != kEndOfDirectory || directorySize > kMaxDirectory ||
        qint64(directoryOffset) + directorySize > size || !file.seek(directoryOffset))
        return -1;
    const QByteArray directory = file.read(directorySize);
    qint64 total = 0;
    for (qint64 at = 0; at + kEntrySize <= directory.size();) {
        const char* entry = directory.constData() + at;
        if (u32(entry) != kDirectoryEntry) break;
        total += u32(entry + 24);
        at += kEntrySize + u16(entry + 28) + u16(entry + 30) + u16(entry + 32);
    }
    return total;
}
}  // namespace

qint64 DocumentContentBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    const QByteArray head = file.peek(4);
    if (head == QByteArray::fromRawData("PK\x03\x04", 4)) {
        const qint64 members = zipMemberBytes(file);
        if (members >= 0) return std::max(members, file.size());
    }
    return file.size();
}

}  // namespace qn
