// Writing the report file.

#include "cli_report.h"

#include <QSaveFile>

#include "cli_names.h"

namespace qn::cli {

namespace {

// Replacing these characters with spaces keeps each value in its own column and row.
QString Field(QString text) {
    for (const QChar c : {u'\t', u'\n', u'\r'}) text.replace(c, u' ');
    return text;
}

// The word is used as the report's status column; any status not matched falls through to
// "failed".
QString StatusWord(DocumentStatus status) {
    switch (status) {
        case DocumentStatus::Converted:
            return QStringLiteral("converted");
        case DocumentStatus::Skipped:
            return QStringLiteral("skipped");
        case DocumentStatus::Failed:
            break;
    }
    return QStringLiteral("failed");
}

}  // namespace

QString ReportLine(const DocumentResult& r) {
    // Six tab-separated columns: source, status, DjVu file, pages, seconds to one decimal, and
    // reason. The status word needs no Field, as it holds none of the replaced characters.
    return QStringList{Field(ShownName(r.source)),         StatusWord(r.status),
                       Field(ShownName(r.djvu)),           QString::number(r.pages),
                       QString::number(r.seconds, 'f', 1), Field(r.reason)}
               .join(u'\t') +
           u'\n';
}

bool WriteReport(const QString& path, const QList<DocumentResult>& results, QString* error) {
    // QSaveFile writes to a temporary file and replaces `path` only on commit, so a failed open or
    // commit leaves any earlier file as it was. `error` may be null.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        for (const DocumentResult& result : results) file.write(ReportLine(result).toUtf8());
        if (file.commit()) return true;
    }
    if (error) *error = file.errorString();
    return false;
}

}  // namespace qn::cli
