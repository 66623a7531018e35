#pragma once
// What a command-line run has done so far: every result, the counts and the exit status.

#include <QList>

#include "convert/batch_engine.h"

namespace qn::cli {

class RunTally {
  public:
    void add(const DocumentResult& result);

    int converted() const { return converted_; }
    int failed() const { return failed_; }
    int skipped() const { return skipped_; }
    int done() const { return int(results_.size()); }

    // In the order they came.
    const QList<DocumentResult>& results() const { return results_; }
    // The given paths first (index -1, as they came), then the documents in their order.
    QList<DocumentResult> resultsInDocumentOrder() const;

    // 0 when nothing failed (skipped is fine), 1 otherwise.
    int exitStatus() const { return failed_ > 0 ? 1 : 0; }

  private:
    QList<DocumentResult> results_;
    int converted_ = 0;
    int failed_ = 0;
    int skipped_ = 0;
};

}  // namespace qn::cli
