#pragma once
// What must hold before a command-line run starts: an output folder that can be written to,
// the report's folder, a home, a temporary folder and a cache folder, the virtual printer and a
// word processor that answers. A run that cannot finish its work is not begun.

#include <QString>

#include "cli_options.h"

namespace qn::cli {

// Why the run cannot start, in one line, or empty. `options.outputFolder` is absolute. What the
// run changed to be able to start (an unusable TMPDIR replaced) is said in `warning`.
QString StartProblem(const CliOptions& options, QString* warning = nullptr);

}  // namespace qn::cli
