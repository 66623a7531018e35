/*
 * Reads the entries directly under the root of an OLE2 compound file and uses them to recognise
 * encrypted OOXML packages. Reader::root runs four stages in order: readHeader sets the sector
 * size and count, collectFatSectors lists the allocation table's sectors from the header and its
 * extension chain, collectDirectorySectors follows the directory's chain through nextInChain, and
 * children walks the root's sibling tree in order. Every read goes through bytesAt, which returns
 * empty unless all the bytes lie inside the file, and every sector number through isSector, so a
 * broken file ends in nullopt. IsEncryptedOoxmlPackage then needs both named streams among those
 * entries.
 */
#include "ole2_container.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>
#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace qn::server {

namespace {

constexpr char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
constexpr int kHeaderSize = 512;
constexpr int kHeaderFatEntries = 109;  // the first allocation-table sectors, in the header
constexpr int kEntrySize = 128;
// Larger sector numbers are markers such as kEndOfChain, which isSector never accepts.
constexpr quint32 kLastRegularSector = 0xFFFFFFFA;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
// Marks a missing left or right sibling in the directory tree.
constexpr quint32 kNoEntry = 0xFFFFFFFF;

// The type byte sits at offset 66 of each 128-byte directory entry.
enum EntryType : quint8 { kStorage = 1, kStream = 2, kRoot = 5 };

// These do no bounds check: the caller must keep `at` plus the value's width inside `bytes`.
quint16 u16(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}
quint32 u32(const QByteArray& bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

class Reader {
  public:
    explicit Reader(QIODevice& device) : device_(device) {}

    // The stages must run in this order, since each needs what the one before it set.
    std::optional<QList<CompoundEntry>> root() {
        if (!readHeader() || !collectFatSectors() || !collectDirectorySectors()) return {};
        const QByteArray rootEntry = entry(0);
        // Entry 0 must be the root; the id at offset 76 is the top of the tree of its children.
        if (rootEntry.isEmpty() || quint8(rootEntry[66]) != kRoot) return {};
        return children(u32(rootEntry, 76));
    }

  private:
    // Exactly `length` bytes at `offset`, or empty when they are not all in the file.
    QByteArray bytesAt(qint64 offset, qint64 length) {
        // Comparing against size_ - length avoids overflowing offset + length: with a 1000-byte
        // file and length 512, offsets up to 488 are accepted.
        if (offset < 0 || length <= 0 || offset > size_ - length) return {};
        if (!device_.seek(offset)) return {};
        QByteArray bytes = device_.read(length);
        return bytes.size() == length ? bytes : QByteArray();
    }

    // The header takes the place of one sector, so sector 0 starts one sector in: with 512-byte
    // sectors sector 3 starts at 2048, with 4096-byte ones sector 0 starts at 4096.
    qint64 sectorOffset(quint32 sector) const { return (qint64(sector) + 1) * sectorSize_; }

    bool isSector(quint32 sector) const {
        return sector <= kLastRegularSector && sector < sectorCount_;
    }

    bool readHeader() {
        size_ = device_.size();
        header_ = bytesAt(0, kHeaderSize);
        if (header_.isEmpty() || !header_.startsWith(QByteArray(kSignature, 8))) return false;
        if (u16(header_, 28) != 0xFFFE) return false;  // byte order
        // Version 3 files have 512-byte sectors, version 4 files 4096-byte ones.
        const quint16 major = u16(header_, 26);
        const quint16 shift = u16(header_, 30);
        if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return false;
        // A shift of 9 gives 512, a shift of 12 gives 4096.
        sectorSize_ = 1 << shift;
        // Sector n starts after the header's sector; a sector cut off at the end does not count.
        const qint64 whole = size_ / sectorSize_ - 1;
        sectorCount_ = whole > 0 ? quint32(std::min<qint64>(whole, kLastRegularSector)) : 0;
        return true;
    }

    // Where the allocation table lies: the header names the first sectors of it, a chain of
    // further sectors the rest.
    bool collectFatSectors() {
        const quint32 count = u32(header_, 44);
        // No count can be valid when it is zero or larger than the number of sectors in the file.
        if (count == 0 || count > sectorCount_) return false;
        // The header lists at most 109 table sectors; the rest come from the extension chain.
        for (quint32 i = 0; i < count && i < kHeaderFatEntries; ++i) {
            const quint32 sector = u32(header_, 76 + 4 * qsizetype(i));
            if (!isSector(sector)) return false;
            fatSectors_.push_back(sector);
        }
        // Each sector of the chain adds at least one entry, so it ends within `count` steps.
        const quint32 perSector = quint32(sectorSize_ / 4 - 1);
        quint32 next = u32(header_, 68);
        while (fatSectors_.size() < count) {
            if (!isSector(next)) return false;
            const QByteArray sector = bytesAt(sectorOffset(next), sectorSize_);
            if (sector.isEmpty()) return false;
            for (quint32 i = 0; i < perSector && fatSectors_.size() < count; ++i) {
                const quint32 listed = u32(sector, 4 * qsizetype(i));
                if (!isSector(listed)) return false;
                fatSectors_.push_back(listed);
            }
            next = u32(sector, 4 * qsizetype(perSector));
        }
        return true;
    }

    // The sector after `sector` in its chain, from the allocation table.
    std::optional<quint32> nextInChain(quint32 sector) {
        // Each table sector holds sectorSize_ / 4 links: with 512-byte sectors, the link of sector
        // 300 is in table sector 2, slot 44.
        const quint32 perSector = quint32(sectorSize_ / 4);
        const quint32 index = sector / perSector;
        if (index >= fatSectors_.size()) return {};
        // Each table sector is read from the device at most once.
        auto cached = fatCache_.find(index);
        if (cached == fatCache_.end()) {
            QByteArray bytes = bytesAt(sectorOffset(fatSectors_[index]), sectorSize_);
            if (bytes.isEmpty()) return {};
            cached = fatCache_.emplace(index, std::move(bytes)).first;
        }
        return u32(cached->second, 4 * qsizetype(sector % perSector));
    }

    bool collectDirectorySectors() {
        // Indexed only after isSector has passed, so it stays inside the vector; a sector seen
        // twice means the chain loops.
        std::vector<bool> seen(sectorCount_, false);
        for (quint32 sector = u32(header_, 48); sector != kEndOfChain;) {
            if (!isSector(sector) || seen[sector]) return false;  // outside the file, or a loop
            seen[sector] = true;
            directorySectors_.push_back(sector);
            const auto next = nextInChain(sector);
            if (!next) return false;
            sector = *next;
        }
        // A chain that starts at kEndOfChain gives no directory and counts as broken.
        return !directorySectors_.empty();
    }

    quint32 entryCount() const {
        // Four entries fit in a 512-byte sector and 32 in a 4096-byte one.
        return quint32(directorySectors_.size()) * quint32(sectorSize_ / kEntrySize);
    }

    // Directory entry `id`, or empty when there is none.
    QByteArray entry(quint32 id) {
        if (id >= entryCount()) return {};
        const quint32 perSector = quint32(sectorSize_ / kEntrySize);
        return bytesAt(
            sectorOffset(directorySectors_[id / perSector]) + qint64(id % perSector) * kEntrySize,
            kEntrySize);
    }

    // The siblings' tree under a storage, in order; every entry may appear once.
    std::optional<QList<CompoundEntry>> children(quint32 first) {
        // An in-order walk without recursion: go left while pushing entries, pop one and emit it,
        // then go right. Any id met twice fails the walk, so a cycle in the tree cannot run
        // forever.
        QList<CompoundEntry> found;
        std::unordered_set<quint32> seen;
        std::vector<std::pair<quint32, QByteArray>> pending;  // left branches still to visit
        quint32 id = first;
        while (id != kNoEntry || !pending.empty()) {
            while (id != kNoEntry) {
                if (!seen.insert(id).second) return {};
                QByteArray bytes = entry(id);
                if (bytes.isEmpty()) return {};
                const quint32 left = u32(bytes, 68);
                pending.emplace_back(id, std::move(bytes));
                id = left;
            }
            const QByteArray bytes = std::move(pending.back().second);
            pending.pop_back();
            const auto named = entryOf(bytes);
            if (!named) return {};
            found.append(*named);
            id = u32(bytes, 72);  // the right sibling
        }
        return found;
    }

    static std::optional<CompoundEntry> entryOf(const QByteArray& bytes) {
        // Only storages and streams are accepted; the root or any other type makes the walk fail.
        const quint8 type = quint8(bytes[66]);
        if (type != kStorage && type != kStream) return {};
        // The length counts the terminating NUL, in bytes of UTF-16.
        const quint16 length = u16(bytes, 64);
        // At most 31 characters plus the NUL: a length of 30 gives 14 characters, read as UTF-16
        // units from offset 0.
        if (length < 2 || length > 64 || length % 2 != 0) return {};
        CompoundEntry found;
        found.type = type == kStorage ? CompoundEntry::Type::Storage : CompoundEntry::Type::Stream;
        for (int i = 0; i < length / 2 - 1; ++i) found.name.append(QChar(u16(bytes, 2 * i)));
        return found;
    }

    QIODevice& device_;
    qint64 size_ = 0;
    int sectorSize_ = 512;
    quint32 sectorCount_ = 0;
    QByteArray header_;
    std::vector<quint32> fatSectors_;
    std::unordered_map<quint32, QByteArray> fatCache_;
    std::vector<quint32> directorySectors_;
};

}  // namespace

std::optional<QList<CompoundEntry>> ReadCompoundRoot(QIODevice& device) {
    return Reader(device).root();
}

// A file that cannot be opened, or that is not a well-formed compound file, gives false.
bool IsEncryptedOoxmlPackage(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const auto entries = ReadCompoundRoot(file);
    if (!entries) return false;
    // Names match ignoring case, and a storage of either name does not count.
    const auto hasStream = [&](const char* name) {
        for (const CompoundEntry& entry : *entries)
            if (entry.type == CompoundEntry::Type::Stream &&
                entry.name.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    return hasStream("EncryptionInfo") && hasStream("EncryptedPackage");
}

}  // namespace qn::server
