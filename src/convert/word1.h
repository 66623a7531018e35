#pragma once
// Driving the word processor for one document: open it, print it to the virtual PDF printer,
// and the checks made before a run and at start-up.

#include <QString>
#include <functional>

#include "platform/automation_client.h"
#include "platform/prompts.h"

namespace qn {

inline constexpr const char* kWordProgId = "Word.Application";

// A new word-processor instance of ours with no document yet, its alerts off, as OpenDocument
// starts.
Dispatch NewWordInstance();
// A new word-processor instance with the document open. `hourglass` shows the busy pointer.
// Instances made here are ours: IsWordRunning() does not count them, in any process.
// Calls on `instance` about `documentPath` (opening it, printing it) wait as long as its server
// may let LibreOffice work on it, and a margin: the server ends them first and says why.
void WaitForDocumentCalls(const Dispatch& instance, const QString& documentPath);
Dispatch OpenDocument(const QString& documentPath, const std::function<void()>& hourglass = {});

// The fourteen named arguments of PrintOut, in order and with their types.
QList<NamedArg> PrintOutArguments(bool background = true);
// The same print to a file: PrintToFile true and OutputFileName `pdfPath`, which the virtual
// printer writes in place of the redirection record's path. Such prints need neither the record
// nor the print lock.
QList<NamedArg> PrintOutToFileArguments(const QString& pdfPath);

// Redirects the virtual printer to `pdfPath`, prints the active document in the background and
// waits, keeping the window live, until spooling has ended. Gives up after `boundSeconds`, or
// the wait for LibreOffice's bound on `document` when that is longer. When
// the redirection cannot be written nothing is printed: the error names `document` (the PDF
// when empty). The caller holds the PrintLock.
void PrintToPdfWriter(Dispatch& instance, const QString& pdfPath, int boundSeconds = 600,
                      const QString& document = {});

// Whether a word processor the user started answers from the running-object table. Instances
// our runs created (OpenDocument, CheckWordInstalled) do not count.
bool IsWordRunning();
// True means: do not start the run.
bool ConfirmWordClosed(Prompts& prompts);

// "<device name> on <port>" of the last installed printer whose name contains `printerName`.
QString ActivePrinterFor(const QString& printerName);

QString WordMissingText();
// False when no instance could be created or its word processor did not answer; the message
// has been shown, and the caller ends the program. A word processor it started is left running
// for the first document.
bool CheckWordInstalled(Prompts& prompts);
// The check's own part: empty when an instance was created and its word processor answered,
// otherwise why not.
QString WordProcessorProblem();

}  // namespace qn
