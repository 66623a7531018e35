/*
 * Builds a .docx by hand. Each member's XML is deflate-encoded into one fixed-code block along
 * with its CRC-32 and size, and the members are laid out as a zip with local headers, a central
 * directory and an end record. The large part, word/document.xml, is written as the unit once in
 * literals, followed by back-references that each copy 258 bytes from one unit back. The
 * compressed stream therefore grows with the inflated size divided by 258, and only one unit is
 * ever held as text.
 */
#include "inflating_docx.h"

#include <QByteArray>
#include <QFile>
#include <array>

namespace qn::test {

namespace {

// This is the longest copy that one deflate length code can express.
constexpr int kMaxMatch = 258;

// Computes the CRC-32 that zip stores. Because crc is inverted on entry and again on exit, a
// result can be fed back in to continue over more data, as deflated() does.
quint32 crcUpdate(quint32 crc, const QByteArray& data) {
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            t[i] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (const char byte : data) crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Deflate's bit order: fields from the lowest bit up, Huffman codes from their highest bit.
class BitWriter {
  public:
    void bits(quint32 value, int count) {
        for (int i = 0; i < count; ++i) put((value >> i) & 1);
    }
    void code(quint32 value, int length) {
        for (int i = length - 1; i >= 0; --i) put((value >> i) & 1);
    }
    QByteArray finish() {
        // A partly filled last byte is written with its unused high bits set to zero.
        if (used_ > 0) out_.append(char(current_));
        return out_;
    }

  private:
    void put(quint32 bit) {
        // Bits fill each byte from its lowest position up.
        current_ |= bit << used_;
        if (++used_ == 8) {
            out_.append(char(current_));
            current_ = 0;
            used_ = 0;
        }
    }
    QByteArray out_;
    quint32 current_ = 0;
    int used_ = 0;
};

// Uses deflate's fixed literal codes: bytes 0 to 143 take 8-bit codes counting up from 0x30, and
// bytes 144 to 255 take 9-bit codes counting up from 0x190.
void literal(BitWriter& w, quint8 byte) {
    if (byte < 144)
        w.code(0x30 + byte, 8);
    else
        w.code(0x190 + (byte - 144), 9);
}

void literals(BitWriter& w, const QByteArray& data) {
    for (const char byte : data) literal(w, quint8(byte));
}

// A copy of 258 bytes from `distance` back (1 to 32768).
void longestMatch(BitWriter& w, int distance) {
    // Length 258 is length code 285, whose fixed code is 8 bits long and needs no extra bits.
    w.code(0xC0 + (285 - 280), 8);
    int code = 0;
    // Searches the distance codes for the range that holds the distance. For example, distance 100
    // stops at code 13, which has base 97 and 5 extra bits, and writes 3 in those bits.
    while (code < 29) {
        const int extra = code < 4 ? 0 : (code >> 1) - 1;
        const int base = code < 2 ? code + 1 : 1 + ((2 | (code & 1)) << extra);
        if (distance < base + (1 << extra)) {
            w.code(quint32(code), 5);
            w.bits(quint32(distance - base), extra);
            return;
        }
        ++code;
    }
}

struct Member {
    QByteArray name;
    QByteArray deflated;
    quint32 crc = 0;
    quint32 size = 0;
};

// prefix, `unit` `count` times, suffix: one block of fixed codes.
Member deflated(const QByteArray& name, const QByteArray& prefix, const QByteArray& unit,
                qint64 count, const QByteArray& suffix) {
    Member m{name, {}, 0, 0};
    BitWriter w;
    // The block header is the final-block flag 1, then block type 1 (fixed codes), both written
    // low bit first.
    w.bits(1, 1);  // the last block
    w.bits(1, 2);  // fixed codes
    literals(w, prefix);
    m.crc = crcUpdate(0, prefix);
    // When count is above 0, the unit must be non-empty, since the remainder is indexed modulo its
    // size.
    if (count > 0) {
        literals(w, unit);
        // Example with a 100-byte unit and count 4: 300 bytes follow the first literal copy. One
        // 258-byte match leaves rest at 42, done is 258 and from is 58, so unit bytes 58 to 99 end
        // the stream.
        qint64 rest = unit.size() * (count - 1);
        // Each copy reaches back exactly one unit, so the overlapping copies keep repeating the
        // unit.
        for (; rest >= kMaxMatch; rest -= kMaxMatch) longestMatch(w, int(unit.size()));
        // What is left repeats the unit from its start, as the copies did.
        const qint64 done = unit.size() * (count - 1) - rest;
        const qint64 from = done % unit.size();
        for (qint64 i = 0; i < rest; ++i) literal(w, quint8(unit[(from + i) % unit.size()]));
        // The CRC runs over the unit count times without building the inflated text.
        for (qint64 i = 0; i < count; ++i) m.crc = crcUpdate(m.crc, unit);
    }
    literals(w, suffix);
    m.crc = crcUpdate(m.crc, suffix);
    // End of block is symbol 256, whose fixed code is seven zero bits.
    w.code(0, 7);  // end of block
    m.deflated = w.finish();
    m.size = quint32(prefix.size() + unit.size() * count + suffix.size());
    return m;
}

void put16(QByteArray& out, quint16 value) {
    out.append(char(value & 0xFF)).append(char(value >> 8));
}
void put32(QByteArray& out, quint32 value) {
    put16(out, quint16(value & 0xFFFF));
    put16(out, quint16(value >> 16));
}

// The fields a local header and a directory entry share, from "version needed" on.
void common(QByteArray& out, const Member& m) {
    // Writes version needed 20, no flags, method 8, a zero time and date, then the CRC, both
    // sizes, the name length and no extra field.
    put16(out, 20);
    put16(out, 0);
    put16(out, 8);  // deflated
    put32(out, 0);
    put32(out, m.crc);
    put32(out, quint32(m.deflated.size()));
    put32(out, m.size);
    put16(out, quint16(m.name.size()));
    put16(out, 0);
}

}  // namespace

bool WriteInflatingDocx(const QString& path, int inflatedMb) {
    const QByteArray pkg = "http://schemas.openxmlformats.org/package/2006";
    const QByteArray unit =
        "<w:p><w:r><w:t>All work and no play makes a document that inflates far beyond its size "
        "on disk.</w:t></w:r></w:p>";
    // Integer division keeps whole units only, so the body is slightly under inflatedMb MiB, plus
    // the fixed prefix and suffix.
    const qint64 count = qint64(inflatedMb) * 1024 * 1024 / unit.size();
    const QList<Member> members{
        deflated("[Content_Types].xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"" + pkg +
                     "/content-types\"><Default Extension=\"rels\" ContentType=\"application/"
                     "vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
                     "ContentType=\"application/xml\"/><Override PartName=\"/word/document.xml\" "
                     "ContentType=\"application/vnd.openxmlformats-officedocument."
                     "wordprocessingml.document.main+xml\"/></Types>",
                 {}, 0, {}),
        deflated("_rels/.rels",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"" + pkg +
                     "/relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas."
                     "openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                     "Target=\"word/document.xml\"/></Relationships>",
                 {}, 0, {}),
        deflated("word/document.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://"
                 "schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>",
                 unit, count, "</w:body></w:document>"),
    };
    QByteArray archive;
    QByteArray directory;
    for (const Member& m : members) {
        const quint32 offset = quint32(archive.size());
        // This is the zip local file header. The name and the deflated data follow it directly,
        // with no extra field and no data descriptor.
        put32(archive, 0x04034b50);
        common(archive, m);
        archive.append(m.name).append(m.deflated);
        // Writes the central directory entry for the same member, pointing back at its local
        // header's offset.
        put32(directory, 0x02014b50);
        put16(directory, 20);  // made by
        common(directory, m);
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, 0);  // external attributes
        put32(directory, offset);
        directory.append(m.name);
    }
    const quint32 directoryOffset = quint32(archive.size());
    archive.append(directory);
    // Writes the end of central directory record: disk numbers 0, the entry counts for this disk
    // and in all, the directory's size and offset, and no comment.
    put32(archive, 0x06054b50);
    put16(archive, 0);
    put16(archive, 0);
    put16(archive, quint16(members.size()));
    put16(archive, quint16(members.size()));
    put32(archive, quint32(directory.size()));
    put32(archive, directoryOffset);
    put16(archive, 0);
    QFile file(path);
    // Also returns false when the file opens but fewer bytes are written.
    return file.open(QIODevice::WriteOnly) && file.write(archive) == archive.size();
}

}  // namespace qn::test
