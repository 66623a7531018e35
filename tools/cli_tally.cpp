// Counting the results of a run.

#include "cli_tally.h"

#include <algorithm>

namespace qn::cli {

void RunTally::add(const DocumentResult& result) {
    // The converter's output has been shown where it is shown; kept for every document it
    // would make the run's memory grow with its length.
    DocumentResult kept = result;
    kept.converterOutput.clear();
    results_.append(kept);
    switch (result.status) {
        case DocumentStatus::Converted:
            ++converted_;
            break;
        case DocumentStatus::Failed:
            ++failed_;
            break;
        case DocumentStatus::Skipped:
            ++skipped_;
            break;
    }
}

QList<DocumentResult> RunTally::resultsInDocumentOrder() const {
    QList<DocumentResult> ordered = results_;
    std::stable_sort(
        ordered.begin(), ordered.end(),
        [](const DocumentResult& a, const DocumentResult& b) { return a.index < b.index; });
    return ordered;
}

}  // namespace qn::cli
