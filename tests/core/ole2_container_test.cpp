// The server's compound-file reader: the top-level entries of real .doc files and encrypted
// OOXML packages, and no answer (and no crash) for cut-off, damaged and hostile files.

#include "ole2_container.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <functional>
#include <optional>
#include <random>

using namespace qn::server;

namespace {

// QN_CORPUS_DIR is a compile-time string literal, joined with "/" before it is turned into a
// QString.
QString corpus(const char* name) {
    return QStringLiteral(QN_CORPUS_DIR "/") + QString::fromLatin1(name);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // If the file cannot be opened, this gives an empty array, and an empty array gets no answer
    // from the reader.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ReadCompoundRoot reads from a QIODevice, so the bytes are wrapped in an in-memory read-only
// buffer.
std::optional<QList<CompoundEntry>> rootOf(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return {};
    return ReadCompoundRoot(buffer);
}

// Storages such as "\x06DataSpaces" are dropped and streams keep the reader's order, so
// comparisons with these names cover streams only.
QStringList streamNames(const QList<CompoundEntry>& entries) {
    QStringList names;
    for (const CompoundEntry& entry : entries)
        if (entry.type == CompoundEntry::Type::Stream) names << entry.name;
    return names;
}

// Every multi-byte field the compound file fixture writes is little-endian.
void put32(QByteArray& bytes, qsizetype at, quint32 value) {
    qToLittleEndian(value, bytes.data() + at);
}
void put16(QByteArray& bytes, qsizetype at, quint16 value) {
    qToLittleEndian(value, bytes.data() + at);
}

// Offsets in the small file below: the header, the allocation table in sector 0, the directory
// in sector 1.
constexpr int kFat = 512;
constexpr int kDirectory = 1024;
// Each directory entry is 128 bytes, so a 512-byte sector holds four: entry 3 starts at 1024 + 384
// = 1408.
int entryAt(int id) {
    return kDirectory + 128 * id;
}

// The name is written as UTF-16 from the start of the entry. The field at 64 holds its length in
// bytes including a terminator, so "EncryptionInfo" gives 2*14+2 = 30. The terminator is already
// zero because the buffer starts zeroed. Then come the type byte at 66, the left, right and child
// ids, and an end-of-chain start sector at 116, so every stream is empty.
void putEntry(QByteArray& bytes, int id, const QString& name, quint8 type, quint32 left,
              quint32 right, quint32 child) {
    const int at = entryAt(id);
    for (qsizetype i = 0; i < name.size(); ++i) put16(bytes, at + 2 * i, name[i].unicode());
    put16(bytes, at + 64, quint16(2 * name.size() + 2));
    bytes[at + 66] = char(type);
    put32(bytes, at + 68, left);
    put32(bytes, at + 72, right);
    put32(bytes, at + 76, child);
    put32(bytes, at + 116, 0xFFFFFFFE);
}

// A version-3 compound file as an encrypting writer lays it out: root, "EncryptionInfo" and
// "EncryptedPackage" (empty), a "\x06DataSpaces" storage.
QByteArray smallEncryptedPackage() {
    // Three 512-byte blocks: the header, then sectors 0 and 1. A sector n therefore starts at byte
    // 512*(n+1).
    QByteArray bytes(3 * 512, '\0');
    bytes.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    // The damage cases below show what these header fields are: 26 is the version, 28 the byte
    // order and 30 the sector-size shift. A shift of 9 gives 2^9 = 512-byte sectors.
    put16(bytes, 24, 0x3E);
    put16(bytes, 26, 3);
    put16(bytes, 28, 0xFFFE);
    put16(bytes, 30, 9);
    put16(bytes, 32, 6);
    put32(bytes, 44, 1);           // allocation-table sectors
    put32(bytes, 48, 1);           // first directory sector
    put32(bytes, 56, 4096);        // mini stream cut-off
    put32(bytes, 60, 0xFFFFFFFE);  // no mini table
    put32(bytes, 68, 0xFFFFFFFE);  // no further table sectors
    // The header's list of table sectors names sector 0 first, and the remaining 108 slots are
    // marked unused.
    put32(bytes, 76, 0);
    for (int i = 1; i < 109; ++i) put32(bytes, 76 + 4 * i, 0xFFFFFFFF);
    // Every table slot is marked free first, then sectors 0 and 1 are given their roles.
    for (int i = 0; i < 128; ++i) put32(bytes, kFat + 4 * i, 0xFFFFFFFF);
    put32(bytes, kFat, 0xFFFFFFFD);      // sector 0 holds the table
    put32(bytes, kFat + 4, 0xFFFFFFFE);  // sector 1, the directory, ends its chain
    // The root's child is entry 2, whose left and right siblings are 1 and 3. An in-order walk
    // therefore yields 1, 2, 3, which is the order the tree-order test expects.
    putEntry(bytes, 0, "Root Entry", 5, 0xFFFFFFFF, 0xFFFFFFFF, 2);
    putEntry(bytes, 1, "EncryptionInfo", 2, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF);
    putEntry(bytes, 2, "EncryptedPackage", 2, 1, 3, 0xFFFFFFFF);
    putEntry(bytes, 3, QStringLiteral("\x06") + "DataSpaces", 1, 0xFFFFFFFF, 0xFFFFFFFF,
             0xFFFFFFFF);
    return bytes;
}

// IsEncryptedOoxmlPackage takes a path, so the bytes go through a temporary file. A failed or
// short write counts as "not a package".
bool encryptedPackageFile(const QByteArray& bytes) {
    QTemporaryDir dir;
    QFile file(dir.filePath("file.docx"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return false;
    file.close();
    return IsEncryptedOoxmlPackage(file.fileName());
}

TEST(CompoundFile, EncryptedOoxmlPackagesAreRecognised) {
    for (const char* name :
         {"poi__bug53475-password-is-pass.docx", "msoffcrypto__ecma376standard_password.docx"}) {
        SCOPED_TRACE(name);
        const auto entries = rootOf(readFile(corpus(name)));
        ASSERT_TRUE(entries.has_value());
        EXPECT_TRUE(streamNames(*entries).contains("EncryptionInfo"));
        EXPECT_TRUE(streamNames(*entries).contains("EncryptedPackage"));
        EXPECT_TRUE(IsEncryptedOoxmlPackage(corpus(name)));
    }
}

TEST(CompoundFile, WordBinaryFilesAreCompoundFilesButNotEncryptedPackages) {
    // The second is an encrypted .doc: encrypted, but not an OOXML package.
    for (const char* name : {"poi__Bug33519.doc", "msoffcrypto__rc4cryptoapi_password.doc"}) {
        SCOPED_TRACE(name);
        const auto entries = rootOf(readFile(corpus(name)));
        ASSERT_TRUE(entries.has_value());
        EXPECT_TRUE(streamNames(*entries).contains("WordDocument"));
        EXPECT_TRUE(streamNames(*entries).contains("1Table"));
        EXPECT_FALSE(IsEncryptedOoxmlPackage(corpus(name)));
    }
    // A plain OOXML document is a zip file, not a compound file.
    EXPECT_FALSE(rootOf(readFile(corpus("pandoc__notes.docx"))).has_value());
    EXPECT_FALSE(IsEncryptedOoxmlPackage(corpus("pandoc__notes.docx")));
    EXPECT_FALSE(IsEncryptedOoxmlPackage("/nonexistent/a.docx"));
}

TEST(CompoundFile, TheSmallFileListsItsEntriesInTreeOrder) {
    const auto entries = rootOf(smallEncryptedPackage());
    ASSERT_TRUE(entries.has_value());
    // Three, not four: the root entry itself is not listed, only its descendants.
    ASSERT_EQ(entries->size(), 3);
    EXPECT_EQ((*entries)[0].name, "EncryptionInfo");
    EXPECT_EQ((*entries)[1].name, "EncryptedPackage");
    EXPECT_EQ((*entries)[2].name, QStringLiteral("\x06") + "DataSpaces");
    EXPECT_EQ((*entries)[2].type, CompoundEntry::Type::Storage);
    EXPECT_TRUE(encryptedPackageFile(smallEncryptedPackage()));
}

TEST(CompoundFile, DamagedStructuresGiveNoAnswer) {
    // Each damage is one small edit that breaks a single rule. For example, "directory chain
    // loops" makes sector 1 its own successor, and "sibling loop" gives entry 1 entry 2 as its
    // right sibling while entry 2 already has 1 as its left. Sibling id 4 lies outside the four
    // entries, and a name length of 66 exceeds the 64-byte field.
    const struct {
        const char* what;
        std::function<void(QByteArray&)> damage;
    } cases[] = {
        {"wrong signature", [](QByteArray& b) { b[7] = 0; }},
        {"wrong byte order", [](QByteArray& b) { put16(b, 28, 0xFEFF); }},
        {"sector size not of its version", [](QByteArray& b) { put16(b, 30, 12); }},
        {"unknown version", [](QByteArray& b) { put16(b, 26, 5); }},
        {"no allocation table", [](QByteArray& b) { put32(b, 44, 0); }},
        {"more table sectors than the file has", [](QByteArray& b) { put32(b, 44, 0xFFFFFFFF); }},
        {"table beyond the end", [](QByteArray& b) { put32(b, 76, 9); }},
        {"more table sectors than the header names", [](QByteArray& b) { put32(b, 44, 2); }},
        {"directory beyond the end", [](QByteArray& b) { put32(b, 48, 3); }},
        {"directory at a special sector number", [](QByteArray& b) { put32(b, 48, 0xFFFFFFFC); }},
        {"directory chain loops", [](QByteArray& b) { put32(b, kFat + 4, 1); }},
        {"directory chain leaves the file", [](QByteArray& b) { put32(b, kFat + 4, 500); }},
        {"root of the wrong type", [](QByteArray& b) { b[entryAt(0) + 66] = 1; }},
        {"sibling loop", [](QByteArray& b) { put32(b, entryAt(1) + 72, 2); }},
        {"entry refers to itself", [](QByteArray& b) { put32(b, entryAt(2) + 68, 2); }},
        {"sibling beyond the directory", [](QByteArray& b) { put32(b, entryAt(2) + 72, 4); }},
        {"unused entry in the tree", [](QByteArray& b) { b[entryAt(1) + 66] = 0; }},
        {"root among the children", [](QByteArray& b) { put32(b, entryAt(1) + 68, 0); }},
        {"name longer than its field", [](QByteArray& b) { put16(b, entryAt(1) + 64, 66); }},
        {"name of odd length", [](QByteArray& b) { put16(b, entryAt(1) + 64, 29); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy, so damages never combine. Both the reader and the
        // package check must refuse.
        QByteArray bytes = smallEncryptedPackage();
        c.damage(bytes);
        EXPECT_FALSE(rootOf(bytes).has_value());
        EXPECT_FALSE(encryptedPackageFile(bytes));
    }
    // Only the two names make the package: one renamed stream and it is something else.
    QByteArray renamed = smallEncryptedPackage();
    // Byte offset 30 in the name is character 15, the final 'e' of "EncryptedPackage". Changing it
    // leaves a valid file that simply lacks one of the two required streams.
    put16(renamed, entryAt(2) + 2 * 15, u'X');
    EXPECT_TRUE(rootOf(renamed).has_value());
    EXPECT_FALSE(encryptedPackageFile(renamed));
}

TEST(CompoundFile, CutOffFilesAnswerOnlyWhileTableAndDirectoryAreWhole) {
    const struct {
        const char* name;
        // Sector n ends at byte 512*(n+2) because the header takes the first 512 bytes. So the
        // highest structure sector, 8, ends at 10*512 = 5120, and sector 264 ends at 266*512.
        qsizetype structureEnd;  // where its last table or directory sector ends
    } files[] = {
        {"poi__bug53475-password-is-pass.docx", (8 + 2) * 512},  // table 0, 7, 8; directory 1, 4, 5
        {"poi__Bug33519.doc", (264 + 2) * 512},  // table 264, 262, 260; directory 261, 229
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const QByteArray whole = readFile(corpus(file.name));
        const auto full = rootOf(whole);
        ASSERT_TRUE(full.has_value());
        // A stride of 97 does not divide 512, so the cut lengths fall at many different offsets
        // within sectors. The exact boundary is checked separately below.
        for (qsizetype length = 0; length < whole.size(); length += 97) {
            const auto cut = rootOf(whole.left(length));
            EXPECT_EQ(cut.has_value(), length >= file.structureEnd) << length;
            if (cut) {
                // Once the table and directory are whole, cutting away later data does not change
                // the listed streams.
                EXPECT_EQ(streamNames(*cut), streamNames(*full)) << length;
            }
        }
        EXPECT_FALSE(rootOf(whole.left(file.structureEnd - 1)).has_value());
        EXPECT_TRUE(rootOf(whole.left(file.structureEnd)).has_value());
    }
    // A 4096-byte prefix is shorter than the 5120 bytes the structure needs, so the package check
    // refuses it as well.
    EXPECT_FALSE(
        encryptedPackageFile(readFile(corpus("poi__bug53475-password-is-pass.docx")).left(4096)));
}

TEST(CompoundFile, RandomDamageNeverCrashes) {
    const QByteArray whole = readFile(corpus("poi__bug53475-password-is-pass.docx"));
    ASSERT_FALSE(whole.isEmpty());
    // A fixed seed makes every round, and any failure, reproducible.
    std::mt19937 random(53475);
    int answered = 0;
    for (int round = 0; round < 3000; ++round) {
        // Odd rounds damage the real package and even rounds damage the small fixture.
        QByteArray bytes = round % 2 ? whole : smallEncryptedPackage();
        // Damage where the structure is: the header, the first sectors, the directory.
        const int span = int(std::min<qsizetype>(bytes.size(), 8192));
        const int flips = 1 + int(random() % 16);
        for (int i = 0; i < flips; ++i) bytes[random() % span] = char(random());
        // Every fifth round is also cut to a random length below the current size.
        if (round % 5 == 0) bytes.truncate(random() % bytes.size());
        if (rootOf(bytes)) ++answered;
    }
    // Reaching here is the point; most damage leaves something readable or is caught.
    EXPECT_GT(answered, 0);
    // Garbage of every kind of length, with and without the signature.
    for (int length : {0, 7, 8, 511, 512, 513, 1536, 4096, 20000}) {
        QByteArray garbage(length, '\0');
        for (char& byte : garbage) byte = char(random());
        EXPECT_FALSE(rootOf(garbage).has_value());
        if (length >= 8) garbage.replace(0, 8, QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
        EXPECT_FALSE(rootOf(garbage).has_value()) << length;
    }
}

}  // namespace
