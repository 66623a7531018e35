#pragma once
// The DjVu files one run of the window has written, so that a later document whose result would
// take the same name (x.docx after x.doc) keeps its own result beside the earlier one. A file
// from before the run has no such claim: a new result replaces it.

#include <QHash>
#include <QString>

namespace qn {

class RunResultNames {
  public:
    // Where `source`'s result goes when `planned` is its usual name: `planned`, unless another
    // document of this run wrote it; then a name made from the source's full file name
    // ("x.docx.djvu"), and when that one is taken too "x.docx (2).djvu", "x.docx (3).djvu", ...
    QString resultName(const QString& source, const QString& planned) const;
    // `source`'s result is now `djvu`.
    void written(const QString& source, const QString& djvu);

  private:
    bool freeFor(const QString& djvu, const QString& source) const;

    QHash<QString, QString> writerOf_;  // result path, made absolute and clean -> its source
};

}  // namespace qn
