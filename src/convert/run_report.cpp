// Writing the report file, and guarding what it would replace.

#include "convert/run_report.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "fs/name_bytes.h"

namespace qn {

// ReportPathProblem compares an existing file's first line against this text, so a file written
// with a different header is no longer replaced as one of ours.
const char kReportHeader[] = "source\tstatus\tdjvu\tpages\tseconds\treason\tkind";

namespace {

// Failed breaks out to the return after the switch, and so does any value outside the enum.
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

// The first line of an existing file, read no further than a header could reach.
QByteArray FirstLine(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives an empty line, which never equals the header, so it
    // counts as not a report.
    if (!file.open(QIODevice::ReadOnly)) return {};
    // sizeof includes the terminating NUL, so this reads the header's length plus two bytes:
    // enough to see that a longer first line, such as the header followed by another tab, differs
    // from it.
    const QByteArray start = file.read(qint64(sizeof kReportHeader) + 1);
    const qsizetype end = start.indexOf('\n');
    return end < 0 ? start : start.left(end);
}

// A failure whose kind was not decided where it arose is still one a script can select.
QString KindToken(FailureKind kind) {
    // None becomes Other here, so every failed line carries a non-empty kind token.
    return FailureKindToken(kind == FailureKind::None ? FailureKind::Other : kind);
}

}  // namespace

QString ReportField(const QString& text) {
    return EscapedName(text);
}

QString ReportLine(const DocumentResult& r) {
    const bool failed = r.status == DocumentStatus::Failed;
    // Pages and seconds are written for every status, seconds with one decimal (12.34 becomes
    // "12.3"); only a failed line leaves djvu empty and fills kind.
    return QStringList{ReportField(r.source),
                       StatusWord(r.status),
                       failed ? QString() : ReportField(r.djvu),
                       QString::number(r.pages),
                       QString::number(r.seconds, 'f', 1),
                       ReportField(r.reason),
                       failed ? KindToken(r.kind) : QString()}
               .join(u'\t') +
           u'\n';
}

QString ReportPathProblem(const QString& path, const SourceFiles& sources) {
    const QString shown = ShownName(path);
    // Checked first, so a report path that names one of the documents is refused even when no file
    // exists there yet.
    if (sources.contains(path)) return "the report " + shown + " is one of the documents given";
    const QFileInfo info(path);
    // A dangling symlink is not taken as absent: exists() is false for it but isSymLink() is true,
    // and isFile() then follows the link, is false, and refuses it.
    if (!info.exists() && !info.isSymLink()) return {};
    if (!info.isFile()) return "the report " + shown + " exists and is not a file";
    if (FirstLine(path) != kReportHeader)
        return "the report " + shown +
               " exists and is not a report of quennivar-convert (its first line is not the "
               "report's header); name another file, or remove it first";
    return {};
}

// QSaveFile writes to a temporary file and only commit() renames it over `path`; a failed open, a
// failed write (remembered until commit) or a failed rename leaves any earlier file as it was, and
// errorString() gives the cause.
bool WriteReport(const QString& path, const QList<DocumentResult>& results, QString* error) {
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray(kReportHeader) + '\n');
        for (const DocumentResult& result : results) file.write(ReportLine(result).toUtf8());
        if (file.commit()) return true;
    }
    if (error) *error = file.errorString();
    return false;
}

}  // namespace qn
