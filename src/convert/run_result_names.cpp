/*
 * Remembers which source wrote each result path during a run and picks another name when the
 * planned path belongs to a different source. written() must follow each result so later
 * resultName() calls see its claim; a path with no claim, or claimed by the same source, is used
 * as planned.
 */
#include "convert/run_result_names.h"

#include <QDir>
#include <QFileInfo>

#include "fs/path_helpers.h"

namespace qn {

namespace {
// Absolute and cleaned, so "out/./x.djvu" and "out/x.djvu" count as one path; symlinks are not
// resolved.
QString key(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}
}  // namespace

bool RunResultNames::freeFor(const QString& djvu, const QString& source) const {
    const auto writer = writerOf_.constFind(key(djvu));
    return writer == writerOf_.cend() || *writer == source;
}

QString RunResultNames::resultName(const QString& source, const QString& planned) const {
    if (freeFor(planned, source)) return planned;
    // Planned "/out/x.djvu" already written by x.doc, source x.docx: the next tried is
    // "/out/x.docx.djvu", then "/out/x.docx (2).djvu".
    const QString base = FolderOf(planned) + FileNameOf(source);
    QString name = base + ".djvu";
    for (int n = 2; !freeFor(name, source); ++n) name = QString("%1 (%2).djvu").arg(base).arg(n);
    return name;
}

void RunResultNames::written(const QString& source, const QString& djvu) {
    writerOf_.insert(key(djvu), source);
}

}  // namespace qn
