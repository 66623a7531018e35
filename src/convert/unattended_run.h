#pragma once
// A window run left to itself: the settings "ErrorBoxes" and "ReportFile", and the one box that
// lists the failures at the end in place of a box for each.

#include <QList>
#include <QString>

#include "convert/batch_engine.h"
#include "platform/prompts.h"

namespace qn {

enum class ErrorBoxes {
    Each,     // one "Application Error" box per failed document; the run waits for it
    Summary,  // no box during the run; one box at the end lists every failure
};

// The setting "ErrorBoxes": "summary" (in any case) or else the default, "each". Read afresh at
// each call; a store that cannot be read counts as the default.
ErrorBoxes ErrorBoxesSetting();

// The setting "ReportFile": where the run writes its report, or empty (the default) for none.
QString ReportFileSetting();

// Why the run may not write its report at `path`, found before the run rather than after it,
// or empty: a path that is not absolute (the window has no folder of its own to start from), a
// folder that is missing or cannot be written to, or a file that is not a report of ours.
QString ReportFileProblem(const QString& path, const QStringList& sources);

// "Processing: NAME", and the failures so far when there are any.
QString ProcessingCaption(const QString& name, int failures);

// The box that ends a summary run with failures: how many of `total` failed in its text (with
// the first few), every failed document and its reason in its details, which scroll.
MessageBoxRequest FailureSummaryBox(const QList<DocumentResult>& failures, int total);

}  // namespace qn
