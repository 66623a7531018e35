// The virtual printer's redirection record, the lock on it, and the printer checks.

#include "convert/pdf_writer_record.h"

#include <QElapsedTimer>

#include "base/app_title.h"
#include "platform/event_pump.h"
#include "platform/print_lock.h"
#include "platform/printer_list.h"
#include "platform/reg_api.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {
constexpr int kLockPollMs = 250;
constexpr int kTimeoutNumber = -2147023436;  // HRESULT of ERROR_TIMEOUT
}  // namespace

QString PdfWriterKeyPath() {
    return QString("Software\\") + kPdfWriterName;
}

// Creates the key if it is absent, then writes both values as strings. rc carries the first error
// forward, so the later steps are skipped and the thrown number is that step's code. The error
// text is read before the key is closed.
void WritePdfWriterRecord(const QString& outputFile, const QString& bypassSaveAs) {
    // The first failure ends it: a half-written record must not be printed into.
    RegKey key;
    long rc = RegCreateKeyEx(PdfWriterKeyPath(), &key);
    if (rc == ERROR_SUCCESS) rc = RegSetValueEx(key, "OutputFile", REG_SZ, outputFile.toUtf8());
    if (rc == ERROR_SUCCESS) rc = RegSetValueEx(key, "BypassSaveAs", REG_SZ, bypassSaveAs.toUtf8());
    const QString cause = RegLastErrorText();
    if (key.open) RegCloseKey(key);
    if (rc != ERROR_SUCCESS) throw RuntimeError(int(rc), cause);
}

// BypassSaveAs "1" makes the printer write to pdfPath without asking. A failure is rethrown with
// the same number, naming the document, or the PDF path when the document is empty.
void RedirectPdfWriter(const QString& pdfPath, const QString& document) {
    try {
        WritePdfWriterRecord(pdfPath, "1");
    } catch (const RuntimeError& error) {
        throw RuntimeError(error.number(),
                           QString("The virtual printer could not be set to print %1: %2. Nothing "
                                   "was printed.")
                               .arg(document.isEmpty() ? pdfPath : document, error.description()));
    }
}

bool PdfWriterRedirected() {
    RegKey key;
    if (RegOpenKeyEx(PdfWriterKeyPath(), &key) != ERROR_SUCCESS) return false;
    QByteArray output;
    QByteArray bypass;
    const bool read = RegQueryValueEx(key, "OutputFile", nullptr, &output) == ERROR_SUCCESS &&
                      RegQueryValueEx(key, "BypassSaveAs", nullptr, &bypass) == ERROR_SUCCESS;
    RegCloseKey(key);
    // Redirected means a nonempty OutputFile, or any BypassSaveAs other than "0", including an
    // empty one. A missing key or value counts as not redirected.
    return read && (!output.isEmpty() || bypass != "0");
}

// Writes the neutral record (an empty path and "0"), which PdfWriterRedirected reads as false. A
// failure is returned as false instead of thrown.
bool ResetPdfWriter() {
    try {
        WritePdfWriterRecord("", "0");
        return true;
    } catch (const RuntimeError&) {
        return false;
    }
}

// Polls tryLock until it succeeds. A lock error ends the wait at once as permission denied.
// Otherwise the wait ends once boundSeconds have passed: 300 gives up at 300000 ms. A bound of 0
// throws after the first failed try.
void AwaitPrintLock(PrintLock& lock, const QString& document, int boundSeconds) {
    QElapsedTimer waited;
    waited.start();
    while (!lock.tryLock()) {
        if (!lock.error().isEmpty())
            throw RuntimeError(err::kPermissionDenied,
                               QString("%1 was not printed: %2.").arg(document, lock.error()));
        if (waited.elapsed() >= qint64(boundSeconds) * 1000)
            throw RuntimeError(kTimeoutNumber,
                               QString("%1 was not printed: another conversion has been using the "
                                       "virtual printer for %2 seconds.")
                                   .arg(document, QString::number(boundSeconds)));
        // Between tries the event loop runs for 250 ms, so the window keeps responding while
        // another run holds the lock.
        RunEventsFor(kLockPollMs);
    }
}

QString PdfWriterMissingText() {
    const QString name = kPdfWriterName;
    return name + " is not installed. Please follow these instructions:" + "\r\n\r\n" +
           "1) Go to Control Panel -> Printers and Faxes to add a local printer." + "\r\n" +
           "2) Choose ''CPW2: (" + name + ")'' on Select a Printer Port dialog box, click Next." +
           "\r\n" + "3) Choose a Postscript printer (e.g. HP Color LaserJet PS), click Next." +
           "\r\n" + "4) Enter " + name + " as Printer name, click Next -> Finish.";
}

QString PdfWriterMissingForRunText(const QString& programFolder) {
    // Single quotes keep any path whole for the shell; a quote inside ends and reopens them.
    QString tool = programFolder + "/quennivar-printers";
    // For example, /opt/it's becomes '/opt/it'\''s/quennivar-printers'.
    tool = "'" + tool.replace("'", "'\\''") + "'";
    const QString name = kPdfWriterName;
    return name + " is not installed, so nothing was converted." + "\r\n\r\n" +
           "To install it for yourself, run this command in a terminal, then press \"Start "
           "Converting\" again:" +
           "\r\n\r\n" + tool + " add '" + name + "' CPW2:" + "\r\n\r\n" +
           "If Quennivar came as a Debian package, reinstalling the package installs it for "
           "every user (as root: apt install --reinstall quennivar).";
}

// Matches the device name exactly. When the printer is missing, the user only sees the setup
// steps; nothing is thrown and the caller carries on.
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
