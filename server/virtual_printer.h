#pragma once
// The virtual printer on port CPW2:. At job time it reads the redirection record from the
// registry (Software\Velmarist PDF Writer: OutputFile, BypassSaveAs) and renders the document
// as PDF there. The PDF is written in a folder of the server's own (LibreOffice leaves its
// luNNNN.tmp beside what it writes), synced, and moved into place: renamed when both are on one
// file system, else copied to a hidden temporary name in the target folder and renamed. So the
// file appears only when it is complete, and nothing else is left in the target folder. There is
// no save dialog on Linux: without a redirection the job fails and prints nothing. A print to a
// file (PrintOut's PrintToFile with OutputFileName) names its own PDF and leaves the record alone,
// so such jobs in several processes never wait for one another.

#include <QString>
#include <functional>
#include <optional>

namespace qn::server {

constexpr char kVirtualPrinterPort[] = "CPW2:";
constexpr char kRedirectionKey[] = "Software\\Velmarist PDF Writer";
constexpr char kNoOutputFileText[] =
    "The virtual printer has no output file set; nothing was printed.";

struct Redirection {
    bool redirected = false;
    QString outputFile;
};

// Reads the record from this user's registry. A missing key or value, a non-text value, or
// BypassSaveAs other than "1" is the neutral state.
Redirection ReadRedirection();

// Renders to `outputFile` when given (a print to a file), else to the redirected path:
// `render(path)` must write the PDF to exactly `path` (in a fresh folder made in `workFolder`,
// removed afterwards). Throws RuntimeError:
// errc::kNoOutputFile in the neutral state, errc::kPrintFailed when the folder is missing, not
// writable or full, or the render fails with errc::kPrintFailed (its reason is kept); any other
// failure of the render passes unchanged. Leaves no partial file behind.
void PrintToVirtualPrinter(const QString& workFolder,
                           const std::function<void(const QString& path)>& render,
                           const std::optional<QString>& outputFile = std::nullopt);

}  // namespace qn::server
