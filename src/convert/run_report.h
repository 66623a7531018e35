#pragma once
// The report of a run (quennivar-convert's --report, the window's setting "ReportFile"):
// a header row, then one tab-separated line per document,
//   source  status  djvu  pages  seconds  reason  kind
// status being converted, failed or skipped, and kind the failure kind's token. A failed
// document has no DjVu file. In a path or a reason a backslash, tab, line feed and carriage
// return are written \\ \t \n \r, and a byte that is not UTF-8 \xNN, so every line splits on
// tabs and parses back to the real names.

#include <QList>
#include <QString>

#include "convert/batch_engine.h"
#include "fs/file_identity.h"

namespace qn {

// The first line of every report, which also marks a file as a report of ours.
extern const char kReportHeader[];

// `text` with the escapes above.
QString ReportField(const QString& text);

QString ReportLine(const DocumentResult& result);

// Why the report may not be written at `path`, or empty. An existing file is replaced only when
// it is a report of ours; it must not be one of the documents either.
QString ReportPathProblem(const QString& path, const SourceFiles& sources = {});

// Writes the header and every line to a temporary file beside `path` and renames it into
// place, so a reader never sees half a report. False with `error` set when that fails.
bool WriteReport(const QString& path, const QList<DocumentResult>& results, QString* error);

}  // namespace qn
