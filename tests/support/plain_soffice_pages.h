#pragma once
// The page counts that plain `soffice --headless --convert-to pdf` gives documents on this
// machine: the yardstick for our word server, since the layout depends on the fonts installed.
// One soffice call converts them all, with a profile of its own in a temporary folder. The
// answer is kept in a cache folder under a key of the font list (`fc-list`), the LibreOffice
// build and the documents' names and contents, so each machine pays for the run once.

#include <QMap>
#include <QString>
#include <QStringList>

namespace qn::test {

// The page count pdfinfo reads from a PDF, or "?" when it cannot.
QString PdfPageCount(const QString& pdf);

struct PlainPages {
    QMap<QString, QString> pages;  // document path -> page count; "-" where soffice made no PDF
    bool fromCache = false;
    double seconds = 0;  // the soffice run's time; 0 when the answer came from the cache
    QString failure;     // why there is no answer (soffice missing, hung or crashed), or empty
};

// Documents must differ in their names without the last extension, as soffice names its PDFs.
PlainPages PlainSofficePages(const QStringList& documents, const QString& cacheFolder);

}  // namespace qn::test
