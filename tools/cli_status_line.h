#pragma once
// The one line a run on a terminal keeps up to date: how far, how fast, how long still.

#include <QString>

namespace qn::cli {

struct RunProgress {
    int done = 0;  // every document with a result, the refused paths included
    int total = 0;
    int failed = 0;
    int converterDone = 0;  // of `done`, those the engine converted or failed: they tell the pace
    qint64 elapsedMs = 0;
};

// "12/40 done, 1 failed, 3.5 documents/min, 8 min left"; until the engine has done a document
// the rate and the time left are "--".
QString StatusLineText(const RunProgress& progress);

// A duration for people: "less than a minute", "8 min", "2 h 05 min".
QString DurationText(qint64 seconds);

}  // namespace qn::cli
