#pragma once
// The batch engine of the command line: a pipeline of two stages, driven by child-process
// signals and timers on the caller's event loop.
//   render:    up to `renderJobs` word-processor instances at once, each in a server process of
//              its own, open the next documents, print each to its own PDF file on the virtual
//              printer and quit; the per-user record and print lock stay the window run's;
//   convert:   pdf2djvu converts the rendered PDFs on up to `jobs` workers at once.
// At most jobs + renderJobs intermediate PDFs are on disk. Results appear whole or not at all: the
// converter writes a hidden temporary file that is checked before it takes its final name.

#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "fs/result_rename.h"
#include "platform/failure_kind.h"

namespace qn {

struct BatchDocument {
    BatchDocument() = default;
    BatchDocument(QString source, QString djvu, QString madeBelow = {})
        : source(std::move(source)), djvu(std::move(djvu)), madeBelow(std::move(madeBelow)) {}

    QString source;  // absolute path of the document
    QString djvu;    // the wanted result path
    // Set: an existing folder above the result's; the folders between are made as needed.
    QString madeBelow;
};

struct BatchOptions {
    int jobs = 1;                        // converter workers
    int renderJobs = 1;                  // word-processor instances rendering at once
    QString programFolder;               // holds pdf2djvu/pdf2djvu
    int converterTimeoutSeconds = 1800;  // per document
    int printSeconds = 600;              // spooling bound
    int pdfWaitSeconds = 60;             // the PDF must appear within this after spooling
    bool skipExisting = false;           // leave a complete DjVu that is already there
    // Set: a file at a result's name that is newer than this is another run's result, which
    // fails the document as raced instead of being replaced.
    std::optional<ResultGuard> resultGuard;
};

enum class DocumentStatus { Converted, Failed, Skipped };

struct DocumentResult {
    int index = 0;  // into the documents given
    QString source;
    QString djvu;  // where the result is (converted, skipped) or would have been (failed)
    DocumentStatus status = DocumentStatus::Failed;
    int pages = 0;
    double seconds = 0;                    // from the start of its render to its end
    FailureKind kind = FailureKind::None;  // for failed: why, as data
    QString reason;                        // for failed: plain words; for a renamed result: why
    QByteArray converterOutput;            // what pdf2djvu printed
    QString details;                       // the word processor's own words on its failure
};

class BatchEngine : public QObject {
    Q_OBJECT
  public:
    BatchEngine(QList<BatchDocument> documents, BatchOptions options, QObject* parent = nullptr);
    ~BatchEngine() override;

    // Starts the run; returns at once. finished() follows the last documentDone().
    void start();
    // Stops the run: children end, intermediate and partial files are removed, documents not
    // done are not reported. finished() follows.
    void stop();

    int total() const;

  Q_SIGNALS:
    void documentStarted(int index);
    void documentDone(const qn::DocumentResult& result);
    void finished();

  private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qn
