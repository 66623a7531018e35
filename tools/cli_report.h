#pragma once
// The --report file: one tab-separated line per document,
//   source  status  DjVu file  pages  seconds  reason
// status being converted, failed or skipped. Tabs and line breaks inside a field become
// spaces, so every line has its six fields.

#include <QList>
#include <QString>

#include "convert/batch_engine.h"

namespace qn::cli {

QString ReportLine(const DocumentResult& result);

// Writes every line to a temporary file beside `path` and renames it into place, so a reader
// never sees half a report. False with `error` set when that fails.
bool WriteReport(const QString& path, const QList<DocumentResult>& results, QString* error);

}  // namespace qn::cli
