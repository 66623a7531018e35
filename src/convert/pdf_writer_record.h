#pragma once
// The virtual PDF printer's redirection record: where its next job writes the PDF.

#include <QString>

#include "platform/prompts.h"

namespace qn {

inline constexpr const char* kPdfWriterName = "Velmarist PDF Writer";
inline constexpr const char* kPdfWriterPort = "CPW2:";

QString PdfWriterKeyPath();  // Software\Velmarist PDF Writer

// Writes OutputFile, then BypassSaveAs, through one open key, as exact bytes without a NUL.
void WritePdfWriterRecord(const QString& outputFile, const QString& bypassSaveAs);
void RedirectPdfWriter(const QString& pdfPath);  // the path, "1"
void ResetPdfWriter();                           // "", "0"

// The printer installation instructions.
QString PdfWriterMissingText();
// Shows the instructions unless a printer named exactly "Velmarist PDF Writer" is installed.
void CheckPdfWriterInstalled(Prompts& prompts);

}  // namespace qn
