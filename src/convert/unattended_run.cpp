#include "convert/unattended_run.h"

#include "base/app_title.h"
#include "platform/runtime_error.h"
#include "platform/settings_store.h"

namespace qn {

namespace {
constexpr int kListedInText = 10;  // the rest are in the details only

QString settingOr(const QString& key, const QString& fallback) {
    try {
        return ReadSetting(key, fallback);
    } catch (const RuntimeError&) {
        return fallback;  // an unreadable store is reported where the run writes to it
    }
}

QString failureLine(const DocumentResult& failure) {
    // One line each: a reason may hold line breaks of its own.
    QString reason = failure.reason.simplified();
    return failure.source + ": " + (reason.isEmpty() ? QStringLiteral("failed") : reason);
}
}  // namespace

ErrorBoxes ErrorBoxesSetting() {
    return settingOr("ErrorBoxes", "each").trimmed().compare("summary", Qt::CaseInsensitive) == 0
               ? ErrorBoxes::Summary
               : ErrorBoxes::Each;
}

QString ReportFileSetting() {
    return settingOr("ReportFile", QString()).trimmed();
}

QString ProcessingCaption(const QString& name, int failures) {
    const QString caption = "Processing: " + name;
    return failures > 0 ? caption + QString(" (%1 failed)").arg(failures) : caption;
}

MessageBoxRequest FailureSummaryBox(const QList<DocumentResult>& failures, int total) {
    QStringList lines;
    for (const DocumentResult& failure : failures) lines << failureLine(failure);
    QString text =
        QString("%1 of %2 documents could not be converted:").arg(failures.size()).arg(total);
    for (const QString& line : lines.mid(0, kListedInText)) text += "\r\n" + line;
    if (lines.size() > kListedInText)
        text += QString("\r\n... and %1 more (Show Details...)").arg(lines.size() - kListedInText);
    MessageBoxRequest box{text, Buttons::Ok, Icon::Exclamation, AppTitle()};
    box.details = lines.join("\r\n");
    return box;
}

}  // namespace qn
