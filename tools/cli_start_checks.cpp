// The checks before a command-line run.

#include "cli_start_checks.h"

#include <unistd.h>

#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "cli_user_folders.h"
#include "convert/pdf_writer_record.h"
#include "convert/word1.h"
#include "fs/file_checks.h"
#include "fs/name_bytes.h"

namespace qn::cli {

namespace {

// Writing needs both: w to make a name, x to reach it.
QString WhyNotWritable(const QString& folder) {
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) == 0) return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

}  // namespace

QString StartProblem(const CliOptions& options, QString* warning) {
    if (!options.besideSource) {
        const QString& folder = options.outputFolder;
        if (HasInvalidBytes(folder))
            return "the output folder " + ShownName(folder) + ": the name is not valid UTF-8";
        if (!IsFolder(folder))
            return "the output folder " + folder +
                   (QFileInfo::exists(folder) ? " is not a folder" : " does not exist");
        if (const QString why = WhyNotWritable(folder); !why.isEmpty())
            return "the output folder " + folder + " cannot be written to (" + why + ")";
    }
    if (!options.reportFile.isEmpty()) {
        if (HasInvalidBytes(options.reportFile))
            return "the report " + ShownName(options.reportFile) + ": the name is not valid UTF-8";
        const QString folder = QFileInfo(options.reportFile).absolutePath();
        if (!IsFolder(folder)) return "the report's folder " + folder + " does not exist";
        // The report is written at the end, beside itself first, then renamed into place: found
        // out now, not after the whole batch.
        if (const QString why = WhyNotWritable(folder); !why.isEmpty())
            return "the report's folder " + folder + " cannot be written to (" + why + ")";
        const QByteArray report = QFile::encodeName(options.reportFile);
        if (::access(report.constData(), F_OK) == 0 && ::access(report.constData(), W_OK) != 0)
            return "the report " + options.reportFile + " cannot be written to (" +
                   QString::fromLocal8Bit(std::strerror(errno)) + ")";
    }
    // Before the printer: without a home the settings, and the printer with them, are looked for
    // in the wrong place.
    if (const QString problem = HomeProblem(); !problem.isEmpty()) return problem;
    if (const QString problem = PrepareTemporaryFolder(warning); !problem.isEmpty()) return problem;
    if (const QString problem = CacheProblem(); !problem.isEmpty()) return problem;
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
