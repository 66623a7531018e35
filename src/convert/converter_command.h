#pragma once
// The command line that runs the DjVu converter on one PDF.

#include <QString>

namespace qn {

// The converter inside the program folder.
QString ConverterProgramPath(const QString& programFolder);

// "<folder>/pdf2djvu/pdf2djvu" -o "<djvu>" "<pdf>", each path quoted so that SplitCommandLine
// gives it back exactly. A relative path that starts with "-" is written as "./-..." so the
// converter cannot take it for an option; it names the same file.
QString ConverterCommandLine(const QString& programFolder, const QString& djvuPath,
                             const QString& pdfPath);

}  // namespace qn
