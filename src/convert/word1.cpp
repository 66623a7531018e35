#include "convert/word1.h"

#include <QElapsedTimer>

#include "base/app_title.h"
#include "convert/pdf_writer_record.h"
#include "platform/event_pump.h"
#include "platform/printer_list.h"

namespace qn {

namespace {
constexpr int kStatusPollMs = 50;
constexpr int kTimeoutNumber = -2147023436;  // HRESULT of ERROR_TIMEOUT
}  // namespace

Dispatch OpenDocument(const QString& documentPath, const std::function<void()>& hourglass) {
    Dispatch instance = CreateObject(kWordProgId);
    instance.put("DisplayAlerts", false);
    if (hourglass) hourglass();
    instance.get("Documents").toObject().call("Open", {documentPath});
    instance.put("DisplayAlerts", false);
    if (hourglass) hourglass();
    return instance;
}

QList<NamedArg> PrintOutArguments(bool background) {
    return {
        {"fileName", QString()},
        {"Range", qint32(0)},
        {"Item", qint32(0)},
        {"Copies", qint16(1)},
        {"Pages", QString()},
        {"PageType", qint32(0)},
        {"ManualDuplexPrint", false},
        {"Collate", true},
        {"Background", background},
        {"PrintToFile", false},
        {"PrintZoomColumn", qint16(0)},
        {"PrintZoomRow", qint16(0)},
        {"PrintZoomPaperWidth", qint16(0)},
        {"PrintZoomPaperHeight", qint16(0)},
    };
}

void PrintToPdfWriter(Dispatch& instance, const QString& pdfPath, int boundSeconds) {
    RedirectPdfWriter(pdfPath);
    instance.call("PrintOut", {}, PrintOutArguments());
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        LetEventsRun();
        const Variant status =
            instance.get("Application").toObject().get("BackgroundPrintingStatus");
        if (status.toInt32() == 0) return;
        if (clock.elapsed() >= qint64(boundSeconds) * 1000)
            throw RuntimeError(
                kTimeoutNumber,
                QString("The document was not printed within %1 seconds.").arg(boundSeconds));
        RunEventsFor(kStatusPollMs);
    }
}

bool IsWordRunning() {
    try {
        Dispatch running = GetObject("", kWordProgId);
        return running.defaultProperty().toString() == "Microsoft Word";
    } catch (...) {
        return false;
    }
}

bool ConfirmWordClosed(Prompts& prompts) {
    if (!IsWordRunning()) return false;
    const QString text =
        "Word may be open. It is recommended that you close Word first. Use Ctrl+Alt+Del > Task "
        "Manager > WINWORD.EXE if necessary.\r\n\r\nWould you like to proceed anyway?";
    return prompts.messageBox({text, Buttons::YesNo, Icon::None, AppTitle()}) != Answer::Yes;
}

QString ActivePrinterFor(const QString& printerName) {
    QString result;
    for (const Printer& printer : InstalledPrinters())
        if (printer.deviceName.contains(printerName, Qt::CaseSensitive))
            result = printer.deviceName + " on " + printer.port;
    return result;
}

QString WordMissingText() {
    return QStringList{
        "Error 842001. A normal instance of Word could not be created.",
        "1. Please make sure Word is installed on this computer.",
        "2. Please open Word normally and make sure a blank document opens immediately without "
        "any interrupting window (such as an Word file recovery window).",
        "3. Please make sure that when you double-click on a DOC or DOCX file that Word opens "
        "normally without any interrupting messages.",
        "4. All versions of Word are supported by this software except for the rare Word "
        "Starter and Student editions.",
    }
        .join("\r\n\r\n");
}

bool CheckWordInstalled(Prompts& prompts) {
    std::optional<Dispatch> instance;
    try {
        instance = CreateObject(kWordProgId);
    } catch (...) {
    }
    if (!instance) {
        prompts.messageBox({WordMissingText(), Buttons::Ok, Icon::None, AppTitle()});
        return false;
    }
    try {
        instance->call("Quit");
    } catch (...) {
    }
    return true;
}

}  // namespace qn
