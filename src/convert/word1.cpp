#include "convert/word1.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <climits>

#include "base/app_title.h"
#include "convert/pdf_writer_record.h"
#include "platform/automation_channel.h"
#include "platform/event_pump.h"
#include "platform/printer_list.h"
#include "platform/render_bounds.h"
#include "platform/running_objects.h"

namespace qn {

namespace {
// A small document spools in a few tens of milliseconds: look often at first, then settle.
constexpr int kQuickStatusPollMs = 5;
constexpr int kQuickPhaseMs = 300;
constexpr int kStatusPollMs = 50;
constexpr int kTimeoutNumber = -2147023436;  // HRESULT of ERROR_TIMEOUT
// Asking a live instance must not hang the check on a wedged server.
constexpr int kAttachTimeoutMs = 10000;

// Instances made from here on are ours, not the user's. Without the mark they would only be
// counted as the user's, as before, so a failure is not worth a word.
Dispatch createOurInstance() {
    MarkAsCreator();
    return CreateObject(kWordProgId);
}

bool answersAsWordProcessor(const RotEntry& entry) {
    bool stale = false;
    const int fd = ConnectRotEntry(entry.path, kAttachTimeoutMs, &stale);
    if (fd < 0) {
        if (stale) QFile::remove(entry.path);  // nobody listens: left by an ended server
        return false;
    }
    auto channel = std::make_shared<AutomationChannel>(fd);
    channel->timeoutMs = std::min(kAttachTimeoutMs, CallTimeoutMs());
    try {
        const Variant app = channel->request(QStringLiteral("attach"), 0, QString());
        return app.isObject() && app.toObject().defaultProperty().toString() == "Microsoft Word";
    } catch (const RuntimeError&) {
        return false;  // quitting or wedged: not running for the user
    }
}
}  // namespace

Dispatch NewWordInstance() {
    Dispatch instance = createOurInstance();
    instance.put("DisplayAlerts", false);
    return instance;
}

void WaitForDocumentCalls(const Dispatch& instance, const QString& documentPath) {
    AutomationChannel* channel = instance.target() ? instance.target()->channel() : nullptr;
    if (!channel) return;
    const auto bound = RenderWaitBound(documentPath).count();
    channel->timeoutMs = int(std::min<qint64>(std::max<qint64>(bound, CallTimeoutMs()), INT_MAX));
}

Dispatch OpenDocument(const QString& documentPath, const std::function<void()>& hourglass) {
    Dispatch instance = NewWordInstance();
    WaitForDocumentCalls(instance, documentPath);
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

QList<NamedArg> PrintOutToFileArguments(const QString& pdfPath) {
    QList<NamedArg> arguments = PrintOutArguments();
    for (NamedArg& argument : arguments)
        if (argument.name == QLatin1String("PrintToFile")) argument.value = true;
    arguments.append({"OutputFileName", pdfPath});
    return arguments;
}

void PrintToPdfWriter(Dispatch& instance, const QString& pdfPath, int boundSeconds,
                      const QString& document) {
    RedirectPdfWriter(pdfPath, document);
    instance.call("PrintOut", {}, PrintOutArguments());
    // LibreOffice writes the PDF meanwhile, as long as its server lets it.
    if (!document.isEmpty())
        boundSeconds = int(std::max<qint64>(
            boundSeconds,
            std::chrono::duration_cast<std::chrono::seconds>(RenderWaitBound(document)).count()));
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
        RunEventsFor(clock.elapsed() < kQuickPhaseMs ? kQuickStatusPollMs : kStatusPollMs);
    }
}

bool IsWordRunning() {
    // Each live instance in the table is judged on its own, so one of ours (converting for
    // another run) neither hides the user's nor is asked anything: asking would take the report
    // of a failed print job from the run that owns it.
    const QList<RotEntry> entries = RotEntries(kWordProgId);
    for (const RotEntry& entry : entries)
        if (!IsOurInstance(entry) && answersAsWordProcessor(entry)) return true;
    if (!entries.isEmpty()) return false;
    // No instance is listed: only an in-process stand-in can answer, and GetObject finds it.
    try {
        Dispatch running = GetObject("", kWordProgId);
        return running.target()->channel() == nullptr &&
               running.defaultProperty().toString() == "Microsoft Word";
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

QString WordProcessorProblem() {
    std::optional<Dispatch> instance;
    QString problem;
    try {
        instance = createOurInstance();
        // Creating the instance starts only the automation server; its version comes from the
        // word processor itself, which this starts. It stays running in the idle server, which
        // the first document's instance reuses.
        instance->get("Version");
    } catch (const RuntimeError& error) {
        problem = error.description();
    } catch (...) {
        problem = "unknown error";
    }
    if (instance) {
        try {
            instance->call("Quit");
        } catch (...) {
        }
    }
    return problem;
}

bool CheckWordInstalled(Prompts& prompts) {
    if (WordProcessorProblem().isEmpty()) return true;
    prompts.messageBox({WordMissingText(), Buttons::Ok, Icon::None, AppTitle()});
    return false;
}

}  // namespace qn
