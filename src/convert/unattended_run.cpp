/*
 * Reads the settings of a window run left to itself, checks a report path before the run starts,
 * and builds the running caption and the summary box shown at the end. Both settings go through
 * settingOr, so a store that throws gives the default instead of stopping the run.
 * ReportFileProblem adds path, folder and permission checks in front of ReportPathProblem's file
 * checks.
 */
#include "convert/unattended_run.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "base/app_title.h"
#include "convert/run_report.h"
#include "fs/file_identity.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"

namespace qn {

namespace {
// With 13 failures the box text lists 10 and adds "... and 3 more".
constexpr int kListedInText = 10;  // the rest are in the details only

QString settingOr(const QString& key, const QString& fallback) {
    try {
        return ReadSetting(key, fallback);
    } catch (const RuntimeError&) {
        return fallback;  // an unreadable store is reported where the run writes to it
    }
}

// simplified() turns line breaks and runs of whitespace into single spaces, so each failure stays
// one line in the text and in the details; an empty reason reads "failed".
QString failureLine(const DocumentResult& failure) {
    // One line each: a reason may hold line breaks of its own.
    QString reason = failure.reason.simplified();
    return failure.source + ": " + (reason.isEmpty() ? QStringLiteral("failed") : reason);
}
}  // namespace

ErrorBoxes ErrorBoxesSetting() {
    // Only "summary" after trimming, in any letter case, selects Summary; any other text, a
    // misspelling included, gives Each.
    return settingOr("ErrorBoxes", "each").trimmed().compare("summary", Qt::CaseInsensitive) == 0
               ? ErrorBoxes::Summary
               : ErrorBoxes::Each;
}

QString ReportFileSetting() {
    return settingOr("ReportFile", QString()).trimmed();
}

QString ReportFileProblem(const QString& path, const QStringList& sources) {
    if (!QDir::isAbsolutePath(path)) return "the report " + path + " is not an absolute path";
    // absolutePath() of an absolute path is its folder; a missing folder is reported here before
    // access() would fail on it.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) return "the report's folder " + folder + " does not exist";
    // Writing needs both: w to make a name, x to reach it.
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return "the report's folder " + folder + " cannot be written to (" +
               QString::fromLocal8Bit(std::strerror(errno)) + ")";
    // The documents become a SourceFiles so the report may not be one of them.
    return ReportPathProblem(path, SourceFiles(sources));
}

QString ProcessingCaption(const QString& name, int failures) {
    const QString caption = "Processing: " + name;
    // ProcessingCaption("a.doc", 2) gives "Processing: a.doc (2 failed)"; 0 or fewer failures
    // leave no suffix.
    return failures > 0 ? caption + QString(" (%1 failed)").arg(failures) : caption;
}

MessageBoxRequest FailureSummaryBox(const QList<DocumentResult>& failures, int total) {
    QStringList lines;
    for (const DocumentResult& failure : failures) lines << failureLine(failure);
    QString text =
        QString("%1 of %2 documents could not be converted:").arg(failures.size()).arg(total);
    // Lines are joined with "\r\n"; the text holds at most kListedInText of them and the details
    // hold every one.
    for (const QString& line : lines.mid(0, kListedInText)) text += "\r\n" + line;
    if (lines.size() > kListedInText)
        text += QString("\r\n... and %1 more (Show Details...)").arg(lines.size() - kListedInText);
    MessageBoxRequest box{text, Buttons::Ok, Icon::Exclamation, AppTitle()};
    box.details = lines.join("\r\n");
    return box;
}

}  // namespace qn
