#pragma once
// The top-level entries of an OLE2 compound file (the container of .doc files, and of OOXML
// documents once they are encrypted): the header, the sector chains of its allocation table and
// the directory, read exactly and bounds-checked. Nothing in the file is trusted: a sector
// outside the file, a chain that loops or a broken directory makes it "not a compound file".

#include <QList>
#include <QString>
#include <optional>

class QIODevice;

namespace qn::server {

struct CompoundEntry {
    enum class Type { Storage, Stream };
    QString name;
    Type type = Type::Stream;
};

// The entries directly under the root storage, in directory order; nullopt when `device` (read
// from its start) does not hold a well-formed compound file.
std::optional<QList<CompoundEntry>> ReadCompoundRoot(QIODevice& device);

// Whether the file at `path` is an encrypted OOXML package: a compound file holding the streams
// "EncryptionInfo" and "EncryptedPackage". False for anything else, also an unreadable file.
bool IsEncryptedOoxmlPackage(const QString& path);

}  // namespace qn::server
