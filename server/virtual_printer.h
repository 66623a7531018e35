#pragma once
// The virtual printer on port CPW2:. At job time it reads the redirection record from the
// registry (Software\Velmarist PDF Writer: OutputFile, BypassSaveAs) and renders the document
// as PDF there. The PDF is written under a temporary name in the target folder, synced, and
// renamed into place, so the file appears only when it is complete. There is no save dialog on
// Linux: without a redirection the job fails and prints nothing.

#include <QString>
#include <functional>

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

// Renders to the redirected path: `render(path)` must write the PDF to exactly `path` (a fresh
// temporary file beside the target). Throws RuntimeError: errc::kNoOutputFile in the neutral
// state, errc::kPrintFailed when the folder is missing or not writable or the render fails.
// Leaves no partial file behind.
void PrintToVirtualPrinter(const std::function<void(const QString& path)>& render);

}  // namespace qn::server
