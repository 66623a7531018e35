#include "convert/djvu_structure.h"

#include "convert/pdf_page_count.h"
#include "fs/output_folder_state.h"
#include "fs/result_rename.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace qn {

namespace {

constexpr qint64 kHeader = 8;  // chunk id and big-endian length

struct Chunk {
    QByteArray id;
    qint64 dataStart = 0;
    qint64 length = 0;
};

// Reads the chunk header at `pos`; nothing when it does not fit before `end`.
std::optional<Chunk> chunkAt(QFile& file, qint64 pos, qint64 end) {
    if (pos + kHeader > end || !file.seek(pos)) return std::nullopt;
    const QByteArray header = file.read(kHeader);
    if (header.size() != kHeader) return std::nullopt;
    Chunk chunk{header.left(4), pos + kHeader,
                qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(header.constData() + 4))};
    if (chunk.dataStart + chunk.length > end) return std::nullopt;
    return chunk;
}

QByteArray formType(QFile& file, const Chunk& form) {
    if (form.length < 4 || !file.seek(form.dataStart)) return {};
    return file.read(4);
}

}  // namespace

std::optional<int> DjvuPageCount(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const qint64 size = file.size();
    if (file.read(4) != "AT&T") return std::nullopt;
    const std::optional<Chunk> outer = chunkAt(file, 4, size);
    // The outer form ends exactly at the end of the file: nothing cut off, nothing appended.
    if (!outer || outer->id != "FORM" || outer->dataStart + outer->length != size)
        return std::nullopt;
    const QByteArray type = formType(file, *outer);
    if (type == "DJVU") return 1;
    if (type != "DJVM") return std::nullopt;

    int pages = 0;
    bool directory = false;
    const qint64 end = outer->dataStart + outer->length;
    for (qint64 pos = outer->dataStart + 4; pos < end;) {
        const std::optional<Chunk> chunk = chunkAt(file, pos, end);
        if (!chunk) return std::nullopt;
        if (chunk->id == "DIRM") {
            if (!file.seek(chunk->dataStart)) return std::nullopt;
            const QByteArray flags = file.read(1);
            // Bit 7 set: bundled, the pages are inside this file.
            if (flags.size() != 1 || !(uchar(flags[0]) & 0x80)) return std::nullopt;
            directory = true;
        } else if (chunk->id == "FORM" && formType(file, *chunk) == "DJVU") {
            ++pages;
        }
        pos = chunk->dataStart + chunk->length + (chunk->length & 1);  // chunks are even-aligned
    }
    if (!directory || pages == 0) return std::nullopt;
    return pages;
}

PlacedResult PlaceCheckedResult(const QString& temporary, const QString& pdf, const QString& djvu,
                                const std::optional<ResultGuard>& guard) {
    const std::optional<int> pages = DjvuPageCount(temporary);
    const std::optional<int> pdfPages = PdfPageCount(pdf);  // unknown: not compared
    if (!pages || (pdfPages && *pdfPages != *pages)) {
        // A folder that filled up or went away cuts the result short: that is the cause then.
        const QString folder = QFileInfo(djvu).absolutePath();
        const FailureKind why = OutputFolderProblem(folder);
        if (why != FailureKind::None) return {0, FolderFailure(why, folder)};
        return {0, {FailureKind::ConverterFailed, "the result was incomplete"}};
    }
    if (DocumentFailure failure = RenameResult(temporary, djvu, guard)) return {0, failure};
    return {*pages, {}};
}

}  // namespace qn
