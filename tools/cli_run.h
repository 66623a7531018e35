#pragma once
// One command-line run: the engine over the collected documents, the lines and the summary,
// the report, a clean stop on SIGINT, SIGTERM or SIGHUP, and the exit status.

#include <QString>

#include "cli_documents.h"
#include "cli_options.h"

namespace qn::cli {

// 0 all converted or skipped, 1 some failed or the report could not be written, 128 + the
// signal number when one stopped the run.
int RunConversion(const CliOptions& options, const CollectedDocuments& collected,
                  const QString& programFolder, bool terminal);

}  // namespace qn::cli
