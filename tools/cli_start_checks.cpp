// The checks before a command-line run.

#include "cli_start_checks.h"

#include <QFileInfo>

#include "cli_names.h"
#include "convert/pdf_writer_record.h"
#include "convert/word1.h"
#include "fs/file_checks.h"

namespace qn::cli {

QString StartProblem(const CliOptions& options) {
    if (!options.besideSource) {
        const QString& folder = options.outputFolder;
        if (HasInvalidBytes(folder))
            return "the output folder " + ShownName(folder) + ": the name is not valid UTF-8";
        if (!IsFolder(folder))
            return "the output folder " + folder +
                   (QFileInfo::exists(folder) ? " is not a folder" : " does not exist");
    }
    if (!options.reportFile.isEmpty()) {
        if (HasInvalidBytes(options.reportFile))
            return "the report " + ShownName(options.reportFile) + ": the name is not valid UTF-8";
        const QString folder = QFileInfo(options.reportFile).absolutePath();
        if (!IsFolder(folder)) return "the report's folder " + folder + " does not exist";
    }
    if (ActivePrinterFor(kPdfWriterName).isEmpty())
        return QStringLiteral(
                   "the virtual printer \"%1\" is not installed (quennivar-printers "
                   "add \"%1\" CPW2:)")
            .arg(kPdfWriterName);
    // Otherwise every document would fail on its own with the same cause.
    if (const QString problem = WordProcessorProblem(); !problem.isEmpty())
        return "the word processor does not answer: " + problem;
    return {};
}

}  // namespace qn::cli
