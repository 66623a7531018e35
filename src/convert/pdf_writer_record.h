#pragma once
// The virtual PDF printer's redirection record: where its next job writes the PDF. The record
// is one slot per user: whoever writes it holds the PrintLock until the PDF is complete.

#include <QString>

#include "platform/prompts.h"

namespace qn {

class PrintLock;

inline constexpr const char* kPdfWriterName = "Velmarist PDF Writer";
inline constexpr const char* kPdfWriterPort = "CPW2:";

QString PdfWriterKeyPath();  // Software\Velmarist PDF Writer

// Writes OutputFile, then BypassSaveAs, through one open key, as exact bytes without a NUL.
// Stops at the first write that fails and throws it; the description is the cause in the
// user's words, naming the settings file ("the settings file "/x" is read-only").
void WritePdfWriterRecord(const QString& outputFile, const QString& bypassSaveAs);
// The path, "1". A failure throws, naming `document` (the PDF when empty) and the cause; the
// record then does not name this PDF, so nothing may be printed.
void RedirectPdfWriter(const QString& pdfPath, const QString& document = {});
// Whether the record can be read and points the printer at a file: anything but "", "0".
bool PdfWriterRedirected();
// "", "0". False when the record could not be written.
bool ResetPdfWriter();

// Takes `lock`, waiting while another conversion holds it and keeping the window live. Throws,
// naming `document`, when it is still held after `boundSeconds` or cannot be used at all.
void AwaitPrintLock(PrintLock& lock, const QString& document, int boundSeconds);

// The printer installation instructions.
QString PdfWriterMissingText();
// Why a run did not start without the printer, and how to add it on this system: the command
// of quennivar-printers in `programFolder`, ready for a terminal, or reinstalling the package.
QString PdfWriterMissingForRunText(const QString& programFolder);
// Shows the instructions unless a printer named exactly "Velmarist PDF Writer" is installed.
void CheckPdfWriterInstalled(Prompts& prompts);

}  // namespace qn
