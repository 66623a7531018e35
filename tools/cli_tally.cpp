// Counting the results of a run.

#include "cli_tally.h"

#include <algorithm>

namespace qn::cli {

void RunTally::add(const DocumentResult& result) {
    results_.append(result);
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
