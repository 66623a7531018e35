/*
 * Builds the pdf2djvu command line for one conversion as a single string, with the converter path,
 * the output DjVu and the input PDF each quoted.
 */
#include "convert/converter_command.h"

#include "platform/command_line.h"

namespace qn {

namespace {
// For example, "-scan.djvu" becomes "./-scan.djvu", and "out/-scan.djvu" is left as it is.
QString AsOperand(const QString& path) {
    return path.startsWith(u'-') ? QStringLiteral("./") + path : path;
}
}  // namespace

QString ConverterProgramPath(const QString& programFolder) {
    return programFolder + QStringLiteral("/pdf2djvu/pdf2djvu");
}

QString ConverterCommandLine(const QString& programFolder, const QString& djvuPath,
                             const QString& pdfPath) {
    return QuoteCommandLineArgument(ConverterProgramPath(programFolder)) + QStringLiteral(" -o ") +
           QuoteCommandLineArgument(AsOperand(djvuPath)) + u' ' +
           QuoteCommandLineArgument(AsOperand(pdfPath));
}

}  // namespace qn
