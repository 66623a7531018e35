#pragma once
// "Start Converting": every listed document becomes a DjVu file, one after another.

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "base/pointer_mode.h"
#include "convert/batch_engine.h"
#include "convert/run_host.h"
#include "platform/automation_client.h"
#include "platform/runtime_error.h"

namespace qn {

class HiddenTemporary;
class PrintLock;

// Bounds on the waits of one document, so a bad document never holds the run.
struct RunLimits {
    int printSeconds = 600;
    int pdfWaitSeconds = 60;
    int converterSeconds = 0;  // 0: the setting "ConverterTimeout", read as each run starts
    int converterPollMs = 100;
    int lockWaitSeconds = 0;  // 0: the setting "PrintLockTimeout", read as each run starts
};

// The converter bound, from the setting "ConverterTimeout" (seconds; default 1800).
int ConverterTimeoutSetting();
// How long a document waits while another conversion uses the virtual printer, from the
// setting "PrintLockTimeout" (seconds; default 300).
int PrintLockTimeoutSetting();

// Where the intermediate PDF goes: a short hidden name of our own in `folder`, so that no file
// of the user's is ever handed to the converter or deleted, and a document whose name is as long
// as a name may be still has room beside it. The name comes with its owner's mark, held while
// the object lives.
std::shared_ptr<HiddenTemporary> IntermediatePdf(const QString& folder);

// `error` as the report of a step about `document`: its description names the document (a
// failure of a known kind always, as its plain words never do).
RuntimeError NamingDocument(const RuntimeError& error, const QString& document);

class ConversionRun {
  public:
    explicit ConversionRun(RunHost& host, RunLimits limits = {}) : host_(host), limits_(limits) {}

    void PushButton3_Click();
    bool converting() const { return converting_; }

    static constexpr const char* kNoOptionText =
        "Please choose where to save the results: select one of the two save options.";

  private:
    struct Document {
        QString source;
        QString pdf;
        std::shared_ptr<HiddenTemporary> pdfName;
        QString djvu;
        QString printer;
        std::optional<Dispatch> instance;
        bool failed = false;     // a step already reported this document
        bool printed = false;    // spooling ended without an error
        bool converted = false;  // its DjVu file is complete and in place
        QString reason;          // the first failure's plain words, without the document's name
        FailureKind kind = FailureKind::None;
        QElapsedTimer started;
    };

    void hourglass() { host_.setPointer(pointer::kHourglass); }
    QString pdfFolder(const Document& doc);
    // Takes the print lock for the document, saying on the bar while another run holds it.
    void takePrintLock(PrintLock& lock, const Document& doc, int boundSeconds);
    // What becomes of the document, for the report and the summary of failures.
    DocumentResult resultOf(const Document& doc, int index) const;
    int failuresSoFar() const;
    // The caption while the document is processed: a run left alone counts its failures.
    QString processingCaption(const QString& name) const;

    RunHost& host_;
    RunLimits limits_;
    bool converting_ = false;
    QList<DocumentResult> results_;  // of the current run, in the list's order
    bool countFailures_ = false;
};

}  // namespace qn
