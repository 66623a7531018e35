#pragma once
// What must hold before a command-line run starts: the output folder, the report's folder, the
// virtual printer and a word processor that answers. A run that cannot finish its work is not
// begun.

#include <QString>

#include "cli_options.h"

namespace qn::cli {

// Why the run cannot start, in one line, or empty. `options.outputFolder` is absolute.
QString StartProblem(const CliOptions& options);

}  // namespace qn::cli
