#include "convert/pdf_writer_record.h"

#include "base/app_title.h"
#include "platform/printer_list.h"
#include "platform/reg_api.h"

namespace qn {

QString PdfWriterKeyPath() {
    return QString("Software\\") + kPdfWriterName;
}

void WritePdfWriterRecord(const QString& outputFile, const QString& bypassSaveAs) {
    // The record's results are not tested: a failed write shows as a print job that fails.
    RegKey key;
    RegCreateKeyEx(PdfWriterKeyPath(), &key);
    RegSetValueEx(key, "OutputFile", REG_SZ, outputFile.toUtf8());
    RegSetValueEx(key, "BypassSaveAs", REG_SZ, bypassSaveAs.toUtf8());
    RegCloseKey(key);
}

void RedirectPdfWriter(const QString& pdfPath) {
    WritePdfWriterRecord(pdfPath, "1");
}

void ResetPdfWriter() {
    WritePdfWriterRecord("", "0");
}

QString PdfWriterMissingText() {
    const QString name = kPdfWriterName;
    return name + " is not installed. Please follow these instructions:" + "\r\n\r\n" +
           "1) Go to Control Panel -> Printers and Faxes to add a local printer." + "\r\n" +
           "2) Choose ''CPW2: (" + name + ")'' on Select a Printer Port dialog box, click Next." +
           "\r\n" + "3) Choose a Postscript printer (e.g. HP Color LaserJet PS), click Next." +
           "\r\n" + "4) Enter " + name + " as Printer name, click Next -> Finish.";
}

void CheckPdfWriterInstalled(Prompts& prompts) {
    bool found = false;
    for (const Printer& printer : InstalledPrinters()) {
        if (printer.deviceName == kPdfWriterName) {
            found = true;
            break;
        }
    }
    if (!found) prompts.messageBox({PdfWriterMissingText(), Buttons::Ok, Icon::None, AppTitle()});
}

}  // namespace qn
