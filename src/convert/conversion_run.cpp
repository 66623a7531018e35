/*
 * Converts each document of the host's list to DjVu. It opens the document in the word processor,
 * prints it under a print lock to a hidden intermediate PDF on the virtual printer, and quits that
 * instance. It then converts and verifies the PDF and reports the result to the host.
 * PushButton3_Click drives a table of numbered steps, where each step returns the label to go to,
 * kNext or kEnd. Labels 112 to 170 are one document's steps and loop until the list is done. A
 * document's first error is kept in `doc`, and its later steps skip their work through needs. The
 * `converting_` flag turns a second call into a no-op while a run is on.
 */
#include "convert/conversion_run.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <cmath>
#include <functional>

#include "base/app_title.h"
#include "base/error_report.h"
#include "base/steps.h"
#include "convert/djvu_structure.h"
#include "convert/pdf_writer_record.h"
#include "convert/run_report.h"
#include "convert/run_result_names.h"
#include "convert/unattended_run.h"
#include "convert/verified_conversion.h"
#include "convert/word1.h"
#include "convert/word_processor_failure.h"
#include "fs/file_checks.h"
#include "fs/file_identity.h"
#include "fs/hidden_temporary_path.h"
#include "fs/output_folder_state.h"
#include "fs/path_helpers.h"
#include "fs/wait_seconds.h"
#include "platform/event_pump.h"
#include "platform/exit_cleanup.h"
#include "platform/print_lock.h"
#include "platform/registry_session.h"
#include "platform/sandbox_setting.h"
#include "platform/settings_store.h"

namespace qn {

namespace {
constexpr int kPdfPollMs = 50;
constexpr int kNoDjvuNumber = 1004;  // a conversion that made no file: "Could not be done"

void inform(Prompts& prompts, const QString& text) {
    prompts.messageBox({text, Buttons::Ok, Icon::None, AppTitle()});
}

// A positive whole number of seconds from the settings, else `fallback`.
int secondsSetting(const QString& key, int fallback) {
    try {
        bool ok = false;
        const int seconds = ReadSetting(key, QString::number(fallback)).toInt(&ok);
        // Example: "0", "-5" or "abc" in the store all give the fallback.
        return ok && seconds > 0 ? seconds : fallback;
    } catch (const RuntimeError&) {
        return fallback;  // an unreadable store is reported where the run writes to it
    }
}
}  // namespace

int ConverterTimeoutSetting() {
    return secondsSetting("ConverterTimeout", 1800);
}

int PrintLockTimeoutSetting() {
    return secondsSetting("PrintLockTimeout", 300);
}

std::shared_ptr<HiddenTemporary> IntermediatePdf(const QString& folder) {
    return std::make_shared<HiddenTemporary>(NormalizeSlashes(folder), ".pdf");
}

RuntimeError NamingDocument(const RuntimeError& error, const QString& document) {
    // A failure of a known kind is described in plain words that never name the document.
    if (error.kind() != FailureKind::None)
        return RuntimeError(error.number(), document + ": " + error.description(), error.kind());
    // A description that already contains the path is left as it is, so the document is not named
    // twice.
    if (error.description().contains(document)) return error;
    return RuntimeError(error.number(), document + ": " + error.description());
}

QString ConversionRun::pdfFolder(const Document& doc) {
    // With results beside the sources the output-folder text need not name a folder.
    const QString text = host_.outputFolderText();
    // When the text is no folder and results go beside the sources, the PDF is written in the
    // result's folder, which is the source's folder.
    if (IsFolder(text)) return text;
    return host_.option2() ? FolderOf(doc.djvu) : text;
}

void ConversionRun::takePrintLock(PrintLock& lock, const Document& doc, int boundSeconds) {
    // A free lock is taken at once, without touching the bar's caption.
    if (lock.tryLock()) return;
    const QString name = FileNameOf(doc.source);
    ProgressDisplay& bar = host_.progressBar();
    // The waiting caption is shown only when the lock reported no error of its own.
    if (lock.error().isEmpty()) bar.setText("Waiting for the virtual printer: " + name);
    // The guard puts the processing caption back whether AwaitPrintLock gets the lock or throws.
    const auto restore = qScopeGuard([&] { bar.setText(processingCaption(name)); });
    AwaitPrintLock(lock, doc.source, boundSeconds);
}

DocumentResult ConversionRun::resultOf(const Document& doc, int index) const {
    DocumentResult result;
    result.index = index;
    result.source = doc.source;
    result.djvu = doc.djvu;
    // The timer is started when the document's steps begin, so the seconds include opening and
    // printing.
    result.seconds = doc.started.elapsed() / 1000.0;
    if (doc.converted) {
        result.status = DocumentStatus::Converted;
        // The pages are read back from the written DjVu. An unreadable file counts as 0 pages
        // rather than failing the result.
        result.pages = DjvuPageCount(doc.djvu).value_or(0);
        return result;
    }
    result.status = DocumentStatus::Failed;
    result.kind = doc.kind;
    // A failure with no recorded reason still gets plain words, those of FailureKind::Other.
    result.reason = doc.reason.isEmpty() ? FailureKindWords(FailureKind::Other) : doc.reason;
    return result;
}

int ConversionRun::failuresSoFar() const {
    int failures = 0;
    for (const DocumentResult& result : results_)
        if (result.status == DocumentStatus::Failed) ++failures;
    return failures;
}

QString ConversionRun::processingCaption(const QString& name) const {
    // The failure count appears in the caption only in summary mode, where document errors get no
    // box of their own.
    return ProcessingCaption(name, countFailures_ ? failuresSoFar() : 0);
}

void ConversionRun::PushButton3_Click() {
    Prompts& prompts = host_.prompts();
    Steps steps(prompts, where::kStartConverting);
    Document doc;
    // Held from writing the printer's record until the document's PDF is complete or it
    // failed; the kernel releases it when the program ends.
    PrintLock printLock;
    // One registry connection for the documents' many calls, the printer's record among them.
    std::optional<RegistrySession> registrySession;
    RunResultNames resultNames;
    QSet<QString> swept;  // folders cleared of killed runs' temporary files
    int n = 0;
    int i = 0;
    // A limit of zero or less is replaced by the stored setting when the run starts.
    int converterSeconds = limits_.converterSeconds;
    int lockSeconds = limits_.lockWaitSeconds;
    ErrorBoxes errorBoxes = ErrorBoxes::Each;
    QString reportFile;
    constexpr int kFirstDocumentStep = 112;
    constexpr int kLastDocumentStep = 170;
    const auto aboutTheDocument = [&](int label) {
        return label >= kFirstDocumentStep && label <= kLastDocumentStep;
    };
    // Only the first error inside a document's steps sets its reason and kind. Any error, inside
    // or outside those steps, marks the current document failed.
    steps.onError([&](int label, const RuntimeError& error) {
        if (aboutTheDocument(label) && !doc.failed && doc.reason.isEmpty()) {
            doc.reason = error.description();
            doc.kind = error.kind();
        }
        doc.failed = true;
    });
    // Left alone, a run tells its documents' failures once, at its end.
    steps.showBoxWhen(
        [&](int label) { return errorBoxes == ErrorBoxes::Each || !aboutTheDocument(label); });

    // No output may land on a document of the list, whatever its name: the document fails and
    // nothing of it is touched.
    auto refuseOutputOnSource = [&](const QString& path) {
        // Every item text of the list is checked, not only the current document's.
        if (NamesOneOf(path, ItemTexts(host_.list())))
            throw RuntimeError(kNoDjvuNumber, FailureKindWords(FailureKind::ReplacesSource),
                               FailureKind::ReplacesSource);
    };
    // The loop ends when i passes either the count taken at the start or the list's current count.
    // Example: a list that shrinks from 5 to 3 during the run stops after the third document.
    auto loopTest = [&] { return i <= n && i <= host_.list().Count() ? 112 : 172; };
    // Later steps of a document need what the failed one should have made; its error has been
    // reported once, so they are skipped rather than reported again.
    auto needs = [&](bool ready) { return ready && !doc.failed; };
    // Every message about a document names it.
    auto aboutDocument = [&](std::function<int()> body) {
        // `doc` is captured by reference and `body` by value. The reason is recorded before the
        // error is rethrown, so it keeps the unprefixed description.
        return [&doc, body] {
            try {
                return body();
            } catch (const RuntimeError& error) {
                if (!doc.failed && doc.reason.isEmpty()) {
                    doc.reason = error.description();
                    doc.kind = error.kind();
                }
                throw NamingDocument(error, doc.source);
            } catch (const std::exception& error) {
                // Other standard exceptions are turned into invalid-call errors, so they still
                // name the document.
                throw NamingDocument(RuntimeError(err::kInvalidCall, error.what()), doc.source);
            }
        };
    };
    // A step that calls the word processor: its failure is told by its kind, in plain words.
    auto wordProcessorStep = [&](std::function<int()> body) {
        return aboutDocument([&doc, body] {
            try {
                return body();
            } catch (const RuntimeError& error) {
                // Errors without a kind pass through unchanged. The outer wrapper still adds the
                // document's name.
                if (error.kind() == FailureKind::None) throw;
                const DocumentFailure failure = WordProcessorFailure(error, doc.source);
                throw RuntimeError(error.number(), failure.reason, failure.kind);
            }
        });
    };

    steps.run({
        {100, [&] { return converting_ ? Steps::kEnd : Steps::kNext; }},
        {102,
         [&] {
             // The flag stays set until label 194 clears it.
             converting_ = true;
             return Steps::kNext;
         }},
        {104, [&] { return host_.list().Count() == 0 ? 192 : Steps::kNext; }, 192},
        {106,
         [&] {
             if (!host_.option1() && !host_.option2()) {
                 inform(prompts, kNoOptionText);
                 return 194;
             }
             // A missing output folder matters only when results go to that folder. Results beside
             // the sources need no folder.
             return IsFolder(host_.outputFolderText()) || host_.option2() ? 108 : 190;
         }},
        {108,
         [&] {
             if (ActivePrinterFor(kPdfWriterName).isEmpty()) {
                 // Without the virtual printer nothing would be printed where the run waits.
                 inform(prompts, PdfWriterMissingForRunText(host_.programFolder()));
                 return 194;
             }
             // An empty setting means no report is written.
             reportFile = ReportFileSetting();
             if (!reportFile.isEmpty()) {
                 const QString problem = ReportFileProblem(reportFile, ItemTexts(host_.list()));
                 if (!problem.isEmpty()) {
                     inform(prompts, "The run's report cannot be written: " + problem + ".");
                     return 194;
                 }
             }
             // Refused as a whole, not document by document.
             if (SandboxRequired()) {
                 const SandboxSupport sandbox = ProbeSandbox();
                 if (!sandbox.usable()) {
                     inform(prompts, SandboxRefusedRunText(sandbox));
                     return 194;
                 }
             }
             // A true answer from ConfirmWordClosed ends the run before any document is touched.
             return ConfirmWordClosed(prompts) ? 194 : Steps::kNext;
         },
         194},
        {110,
         [&] {
             SweepScratchFolders();  // left in the temporary folder by killed runs
             // The session stays open through the whole loop and is closed after it.
             registrySession.emplace();
             if (converterSeconds <= 0) converterSeconds = ConverterTimeoutSetting();
             if (lockSeconds <= 0) lockSeconds = PrintLockTimeoutSetting();
             errorBoxes = ErrorBoxesSetting();
             // The summary mode decides here whether captions count failures.
             countFailures_ = errorBoxes == ErrorBoxes::Summary;
             // Results from an earlier run on the same object are dropped.
             results_.clear();
             n = host_.list().Count();
             i = 1;
             return loopTest();
         }},
        {112,
         [&] {
             // A fresh Document keeps the previous document's failure, paths and instance from
             // carrying over.
             doc = Document{};
             doc.source = host_.list().ItemText(i);
             doc.started.start();
             return Steps::kNext;
         }},
        {114,
         [&] {
             // Example: document 2 of 4 sets the bar to 50. The bar reaches 100 as the last
             // document starts.
             host_.progressBar().setValue(double(i) / host_.list().Count() * 100);
             return Steps::kNext;
         }},
        {116,
         [&] {
             host_.progressBar().setText(processingCaption(FileNameOf(doc.source)));
             return Steps::kNext;
         }},
        {118,
         [&] {
             LetEventsRun();
             return Steps::kNext;
         }},
        {120,
         [&] {
             hourglass();
             return Steps::kNext;
         }},
        {126, [&] { return host_.option1() ? Steps::kNext : 130; }},
        {128,
         [&] {
             // Example: C:/in/report.doc with the output folder D:/out gives D:/out/report.djvu.
             doc.djvu = NormalizeSlashes(host_.outputFolderText() + "/" +
                                         StripExtension(FileNameOf(doc.source)) + ".djvu");
             // Jumping to 134 skips the beside-source name, so the output folder wins when both
             // options are set.
             return 134;
         }},
        {130, [&] { return host_.option2() ? Steps::kNext : 134; }},
        {132,
         [&] {
             doc.djvu = NormalizeSlashes(FolderOf(doc.source) + "/" +
                                         StripExtension(FileNameOf(doc.source)) + ".djvu");
             return Steps::kNext;
         }},
        {134, aboutDocument([&] {
             // Both options were cleared while the run went on.
             if (doc.djvu.isEmpty()) throw RuntimeError(err::kInvalidCall, kNoOptionText);
             // The name may come back different from the one built here. The written results are
             // recorded once their documents convert.
             doc.djvu = resultNames.resultName(doc.source, doc.djvu);
             refuseOutputOnSource(doc.djvu);
             return Steps::kNext;
         })},
        {136,
         [&] {
             hourglass();
             return Steps::kNext;
         }},
        {138, wordProcessorStep([&] {
             // A document that already failed naming its result is not opened.
             if (doc.failed) return Steps::kNext;
             doc.instance = OpenDocument(doc.source, [&] { hourglass(); });
             return Steps::kNext;
         })},
        {140,
         [&] {
             hourglass();
             return Steps::kNext;
         }},
        {142, aboutDocument([&] {
             // What killed runs left in the folders this document writes to goes first.
             for (const QString& folder : {pdfFolder(doc), FolderOf(doc.djvu)})
                 if (!swept.contains(folder)) {
                     // Each folder is swept at most once per run.
                     SweepHiddenTemporaries(folder);
                     swept.insert(folder);
                 }
             doc.pdfName = IntermediatePdf(pdfFolder(doc));
             doc.pdf = NormalizeSlashes(doc.pdfName->path());
             // The intermediate PDF, too, may not take the name of a listed document.
             refuseOutputOnSource(doc.pdf);
             // The PDF is marked for removal at exit, which covers a program that ends before the
             // cleanup step deletes it.
             RemoveAtExit(doc.pdf);
             return Steps::kNext;
         })},
        {144,
         [&] {
             doc.printer = ActivePrinterFor(kPdfWriterName);
             return Steps::kNext;
         }},
        {146, wordProcessorStep([&] {
             if (needs(doc.instance.has_value())) doc.instance->put("ActivePrinter", doc.printer);
             return Steps::kNext;
         })},
        {148, wordProcessorStep([&] {
             if (!needs(doc.instance.has_value())) return Steps::kNext;
             // The lock is taken just before printing and is held until the PDF appears or the
             // wait fails.
             takePrintLock(printLock, doc, lockSeconds);
             PrintToPdfWriter(*doc.instance, doc.pdf, limits_.printSeconds, doc.source);
             doc.printed = true;
             return Steps::kNext;
         })},
        {152,
         [&] {
             hourglass();
             return Steps::kNext;
         }},
        {154, aboutDocument([&] {
             // The guard releases the lock on every way out of this step, including the skip and
             // the throw.
             const auto release = qScopeGuard([&] { printLock.unlock(); });
             if (!needs(doc.printed)) return 158;
             QElapsedTimer waited;
             waited.start();
             // The event loop runs in 50 ms slices while the PDF is polled for. Example: a
             // 60-second bound gives up after 60000 ms.
             while (!ExistsOnDisk(doc.pdf)) {
                 if (waited.elapsed() >= qint64(limits_.pdfWaitSeconds) * 1000) {
                     // A folder that went away or filled up meanwhile is the cause then.
                     const FailureKind why = OutputFolderProblem(FolderOf(doc.pdf));
                     if (why != FailureKind::None)
                         throw RuntimeError(err::kFileNotFound,
                                            FolderFailure(why, FolderOf(doc.pdf)).reason, why);
                     throw RuntimeError(err::kFileNotFound,
                                        "The virtual printer made no PDF for " + doc.source);
                 }
                 RunEventsFor(kPdfPollMs);
             }
             return 158;
         })},
        {158, wordProcessorStep([&] {
             // The instance quits without saving, so the document on disk is left unchanged.
             if (doc.instance) doc.instance->call("Quit", {}, {{"Savechanges", qint32(0)}});
             doc.instance.reset();
             return Steps::kNext;
         })},
        {160, [&] { return needs(ExistsOnDisk(doc.pdf)) ? Steps::kNext : 166; }},
        {164, aboutDocument([&] {
             // Progress during conversion starts from the bar's current value and moves within one
             // document's share of the list.
             ConverterWait wait;
             wait.bar = &host_.progressBar();
             wait.startValue = int(std::nearbyint(wait.bar->value()));
             wait.shareCount = host_.list().Count();
             wait.options = {.pollIntervalMs = limits_.converterPollMs,
                             .timeoutSeconds = converterSeconds};
             const DocumentFailure failure =
                 ConvertVerified(host_.programFolder(), doc.pdf, doc.djvu, wait);
             // The verified conversion's failure keeps its kind, so it reaches the result as data.
             if (failure) throw RuntimeError(kNoDjvuNumber, failure.reason, failure.kind);
             doc.converted = true;
             return Steps::kNext;
         })},
        {166,
         [&] {
             // The PDF is deleted whatever the outcome, and the removal at exit is then dropped.
             DeleteFileQuiet(doc.pdf);
             KeepAtExit(doc.pdf);
             doc.pdfName.reset();
             // Only converted results are recorded as written names.
             if (doc.converted) resultNames.written(doc.source, doc.djvu);
             host_.documentDone(doc.source, doc.djvu, doc.converted);
             // The result's index is zero-based, while i counts from 1.
             results_.append(resultOf(doc, i - 1));
             return Steps::kNext;
         }},
        {168,
         [&] {
             hourglass();
             return Steps::kNext;
         }},
        {170,
         [&] {
             ++i;
             return loopTest();
         }},
        {172,
         [&] {
             WaitSeconds(0.2);
             return Steps::kNext;
         }},
        {174,
         [&] {
             // While another run holds the lock the record is its own, and it resets it.
             if (printLock.tryLock()) {
                 // The record is reset only when it points somewhere other than its usual target.
                 if (PdfWriterRedirected()) ResetPdfWriter();
                 printLock.unlock();
             }
             return Steps::kNext;
         }},
        {176,
         [&] {
             // The registry session ends only after the lock step that may reset the printer's
             // record.
             registrySession.reset();
             host_.setPointer(pointer::kDefault);
             return Steps::kNext;
         }},
        {178,
         [&] {
             host_.progressBar().setValue(0);
             return Steps::kNext;
         }},
        {180,
         [&] {
             host_.progressBar().setText("Progress Bar");
             return Steps::kNext;
         }},
        {182,
         [&] {
             // The summary box appears only in summary mode, and only when some document failed.
             if (errorBoxes != ErrorBoxes::Summary || failuresSoFar() == 0) return Steps::kNext;
             QList<DocumentResult> failures;
             for (const DocumentResult& result : results_)
                 if (result.status == DocumentStatus::Failed) failures.append(result);
             // The box gets only the failed results, together with the count of all results.
             prompts.messageBox(FailureSummaryBox(failures, int(results_.size())));
             return Steps::kNext;
         }},
        {184,
         [&] {
             QString error;
             // A report that cannot be written is thrown from outside the document steps, so it
             // gets a box even in summary mode.
             if (!reportFile.isEmpty() && !WriteReport(reportFile, results_, &error))
                 throw RuntimeError(err::kPermissionDenied, "The run's report " + reportFile +
                                                                " could not be written: " + error);
             return Steps::kNext;
         }},
        {188,
         [&] {
             inform(prompts, "Done.");
             return 194;
         }},
        {190,
         [&] {
             inform(prompts, "Folder does not exist. Please select another folder.");
             return 194;
         }},
        {192,
         [&] {
             // This falls through to label 194, which clears the running flag.
             inform(prompts, "No files added.");
             return Steps::kNext;
         }},
        {194,
         [&] {
             // Clearing the flag lets the next call start a new run.
             converting_ = false;
             return Steps::kEnd;
         }},
    });
}

}  // namespace qn
