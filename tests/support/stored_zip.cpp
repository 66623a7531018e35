/*
 * Builds the whole archive in memory. For each member it appends a local header, name and data,
 * and collects a matching central-directory record that stores that header's offset. The directory
 * follows the last member, then an end record giving its size and offset, and everything is
 * written at once. Sizes and offsets are 32-bit and counts 16-bit, with no extensions.
 */
#include "stored_zip.h"

#include <QFile>

namespace qn::test {

namespace {

// The reflected CRC-32 that zip headers carry, computed bit by bit without a table. `0u - (crc &
// 1u)` is all ones when the low bit is set, so the polynomial is xored in only then.
quint32 Crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Zip fields are little-endian: 0x1234 is written as bytes 0x34, 0x12.
void Put16(QByteArray& out, quint16 value) {
    out.append(char(value & 0xFF)).append(char(value >> 8));
}

void Put32(QByteArray& out, quint32 value) {
    Put16(out, quint16(value & 0xFFFF));
    Put16(out, quint16(value >> 16));
}

}  // namespace

bool WriteStoredZip(const QString& path, const QList<QPair<QByteArray, QByteArray>>& members) {
    QByteArray archive;
    QByteArray directory;
    for (const auto& [name, data] : members) {
        const quint32 crc = Crc32(data);
        // Taken before the header is written, this is where the member's local header starts; the
        // directory record points back to it.
        const quint32 offset = quint32(archive.size());
        // Local header: version 2.0, no flags, stored, no time.
        Put32(archive, 0x04034b50);
        // Version needed 2.0, then flags 0 and method 0 (stored), then a zero date and time.
        Put16(archive, 20);
        Put16(archive, 0);
        Put16(archive, 0);
        Put32(archive, 0);
        Put32(archive, crc);
        // Compressed and uncompressed sizes are equal because the data is stored as it is.
        Put32(archive, quint32(data.size()));
        Put32(archive, quint32(data.size()));
        Put16(archive, quint16(name.size()));
        Put16(archive, 0);
        archive.append(name).append(data);

        Put32(directory, 0x02014b50);
        // "Version made by" and "version needed" are both 2.0.
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, quint32(data.size()));
        Put32(directory, quint32(data.size()));
        Put16(directory, quint16(name.size()));
        Put16(directory, 0);  // extra
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        Put32(directory, 0);  // external attributes
        Put32(directory, offset);
        directory.append(name);
    }
    // The directory begins where the last member's data ends.
    const quint32 directoryOffset = quint32(archive.size());
    archive.append(directory);
    Put32(archive, 0x06054b50);
    // Both disk numbers are 0, the two entry counts (this disk and total) are equal, and the final
    // zero is the comment length.
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, quint16(members.size()));
    Put16(archive, quint16(members.size()));
    Put32(archive, quint32(directory.size()));
    Put32(archive, directoryOffset);
    Put16(archive, 0);
    QFile file(path);
    // False when the file cannot be opened or fewer bytes than the archive's size are written.
    return file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size();
}

// Three parts make a valid package: the content types register rels files and override
// word/document.xml, the root relationship names word/document.xml as the main document, and that
// part wraps `body`, inserted as given, in w:body.
bool WriteStoredDocx(const QString& path, const QByteArray& body) {
    return WriteStoredZip(
        path,
        {{"[Content_Types].xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
          "Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Override "
          "PartName=\"/word/document.xml\" "
          "ContentType=\"application/"
          "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>"},
         {"_rels/.rels",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
          "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
          "Id=\"rId1\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
          "officeDocument\" Target=\"word/document.xml\"/></Relationships>"},
         {"word/document.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document "
          "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
              body + "</w:body></w:document>"}});
}

}  // namespace qn::test
