#include "convert/batch_engine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <deque>
#include <map>

#include "convert/converter_command.h"
#include "convert/converter_job.h"
#include "convert/djvu_structure.h"
#include "convert/pdf_writer_record.h"  // the printer's name
#include "convert/render_job.h"
#include "convert/run_result_names.h"
#include "convert/word1.h"
#include "fs/file_identity.h"
#include "fs/hidden_temporary_path.h"
#include "fs/made_folders.h"
#include "fs/path_helpers.h"
#include "platform/exit_cleanup.h"
#include "platform/running_objects.h"
#include "platform/server_pool.h"

namespace qn {

class BatchEngine::Impl {
  public:
    Impl(BatchEngine& engine, QList<BatchDocument> documents, BatchOptions options)
        : engine_(engine), options_(std::move(options)) {
        options_.jobs = std::max(1, options_.jobs);
        options_.renderJobs = std::max(1, options_.renderJobs);
        // Names are settled in list order before the run, so the pipeline's finishing order
        // cannot change which document gets which name.
        RunResultNames names;
        QStringList sources;
        for (const BatchDocument& document : documents) sources.append(document.source);
        sources_ = SourceFiles(sources);
        for (int i = 0; i < documents.size(); ++i) {
            Entry entry;
            entry.doc = documents[i];
            const QString planned = entry.doc.djvu;
            entry.doc.djvu = names.resultName(entry.doc.source, planned);
            if (entry.doc.djvu != planned)
                entry.note = QString(
                                 "%1 is the result of an earlier document; this one is kept "
                                 "as %2")
                                 .arg(FileNameOf(planned), FileNameOf(entry.doc.djvu));
            names.written(entry.doc.source, entry.doc.djvu);
            entries_.push_back(entry);
        }
    }

    void start() {
        // What killed runs left in the folders this run writes to goes first.
        SweepScratchFolders();
        SweepRunningObjects();
        QSet<QString> folders;
        for (const Entry& entry : entries_) folders.insert(FolderOf(entry.doc.djvu));
        for (const QString& folder : std::as_const(folders)) SweepHiddenTemporaries(folder);
        // Read once per run: every document's render would read the printer list again.
        printer_ = ActivePrinterFor(kPdfWriterName);
        for (int i = 0; i < int(entries_.size()); ++i) toRender_.push_back(i);
        QTimer::singleShot(0, &engine_, [this] { schedule(); });
    }

    void stop() {
        if (stopped_) return;
        stopped_ = true;
        toRender_.clear();
        converting_.clear();  // each job kills its converter and removes its files
        for (int index : rendered_) entries_[index].pdfName.reset();
        rendered_.clear();
        // Ending the servers makes a call in flight fail at once; each render job in a call
        // then unwinds and reports, and only then is the stop complete. A job between calls
        // ends here.
        ServerPool::instance().terminateAll();
        for (auto it = renders_.begin(); it != renders_.end();) {
            if (it->second->inCall()) {
                ++it;
                continue;
            }
            entries_[it->first].pdfName.reset();
            it = renders_.erase(it);
        }
        if (renders_.empty()) completeStop();
    }

    void completeStop() {
        for (Entry& entry : entries_) entry.pdfName.reset();
        QTimer::singleShot(0, &engine_, [this] { Q_EMIT engine_.finished(); });
    }

    int total() const { return int(entries_.size()); }

  private:
    struct Entry {
        BatchDocument doc;
        QString note;  // said with the result, e.g. why it has another name
        QString pdf;
        // The PDF's name and its owner's mark, from its render until its document is done.
        std::shared_ptr<HiddenTemporary> pdfName;
        QElapsedTimer clock;
    };

    // Starts what may start now: a converter for each rendered PDF while a worker is free, and
    // the next renders while fewer than renderJobs run and fewer than jobs + renderJobs PDFs
    // are on disk (being rendered, waiting or being converted).
    void schedule() {
        if (stopped_ || scheduling_) return;
        // A render's first call runs events: a nested schedule() would start past the bounds.
        scheduling_ = true;
        while (!rendered_.empty() && int(converting_.size()) < options_.jobs) startConverter();
        while (!stopped_ && !toRender_.empty() && int(renders_.size()) < options_.renderJobs &&
               int(renders_.size() + rendered_.size() + converting_.size()) <
                   options_.jobs + options_.renderJobs)
            startRender();
        scheduling_ = false;
        if (!stopped_ && renders_.empty() && toRender_.empty() && rendered_.empty() &&
            converting_.empty() && !finished_) {
            finished_ = true;
            Q_EMIT engine_.finished();
        }
    }

    void startRender() {
        const int index = toRender_.front();
        toRender_.pop_front();
        Entry& entry = entries_[index];
        entry.clock.start();
        Q_EMIT engine_.documentStarted(index);
        if (const DocumentFailure failure = refusal(index)) {
            report(index, DocumentStatus::Failed, 0, failure.reason, failure.kind);
            return QTimer::singleShot(0, &engine_, [this] { schedule(); });
        }
        if (options_.skipExisting) {
            if (const std::optional<int> pages = DjvuPageCount(entry.doc.djvu)) {
                report(index, DocumentStatus::Skipped, *pages, entry.note);
                return QTimer::singleShot(0, &engine_, [this] { schedule(); });
            }
        }
        if (!entry.doc.madeBelow.isEmpty()) {
            const DocumentFailure failure =
                madeFolders_.make(entry.doc.madeBelow, outputFolderOf(entry));
            if (failure) {
                noteLostFolder(index, failure.kind);
                report(index, DocumentStatus::Failed, 0, failure.reason, failure.kind);
                return QTimer::singleShot(0, &engine_, [this] { schedule(); });
            }
        }
        entry.pdfName = std::make_shared<HiddenTemporary>(FolderOf(entry.doc.djvu), ".pdf");
        entry.pdf = entry.pdfName->path();
        if (sources_.contains(entry.pdf)) {
            report(index, DocumentStatus::Failed, 0, FailureKindWords(FailureKind::ReplacesSource),
                   FailureKind::ReplacesSource);
            return QTimer::singleShot(0, &engine_, [this] { schedule(); });
        }
        auto job = std::make_unique<RenderJob>(
            entry.doc.source, entry.pdf,
            RenderLimits{printer_, options_.printSeconds, options_.pdfWaitSeconds});
        RenderJob* raw = job.get();
        QObject::connect(raw, &RenderJob::rendered, &engine_, [this, index] {
            renderEnded(index);
            if (stopped_) return stopAfterRender(index);
            rendered_.push_back(index);
            schedule();
        });
        QObject::connect(
            raw, &RenderJob::failed, &engine_,
            [this, index](FailureKind kind, const QString& reason, const QString& details) {
                renderEnded(index);
                if (stopped_) return stopAfterRender(index);
                noteLostFolder(index, kind);
                details_ = details;
                report(index, DocumentStatus::Failed, 0, reason, kind);
                details_.clear();
                schedule();
            });
        renders_.emplace(index, std::move(job));
        raw->start();
    }

    // Why the document is not rendered at all, checked before anything is made, so that such a
    // document is left as it was: its result would replace a document of the run, or its output
    // folder takes nothing.
    DocumentFailure refusal(int index) {
        if (sources_.contains(entries_[index].doc.djvu))
            return {FailureKind::ReplacesSource, FailureKindWords(FailureKind::ReplacesSource)};
        if (const FailureKind lost = lostFolder(index); lost != FailureKind::None)
            return {lost, FailureKindWords(lost)};
        return {};
    }

    static QString outputFolderOf(const Entry& entry) {
        return QFileInfo(entry.doc.djvu).absolutePath();
    }

    // An output folder that went away or turned read-only takes no more results: the documents
    // still to come for it fail with that cause instead of being rendered into nowhere.
    void noteLostFolder(int index, FailureKind kind) {
        if (kind == FailureKind::OutputFolderMissing ||
            kind == FailureKind::OutputFolderNotWritable)
            lostFolders_.insert(outputFolderOf(entries_[index]), kind);
    }

    // Why the document's output folder takes nothing, or None. A folder gone before the
    // document's turn counts too, unless the document went with it (it is then reported as
    // missing, its true cause).
    FailureKind lostFolder(int index) {
        const Entry& entry = entries_[index];
        const QString folder = outputFolderOf(entry);
        if (const auto lost = lostFolders_.constFind(folder); lost != lostFolders_.cend())
            return *lost;
        // A folder still to be made is not lost; the one it is made in must be there.
        const QString needed = entry.doc.madeBelow.isEmpty() ? folder : entry.doc.madeBelow;
        if (!QFileInfo(needed).isDir() && QFileInfo::exists(entry.doc.source)) {
            lostFolders_.insert(folder, FailureKind::OutputFolderMissing);
            return FailureKind::OutputFolderMissing;
        }
        return FailureKind::None;
    }

    // The job signalled from inside its own call: delete it once that call has returned.
    void renderEnded(int index) {
        const auto it = renders_.find(index);
        if (it == renders_.end()) return;
        retire(it->second.release());
        renders_.erase(it);
    }

    // Deleted once back in the event loop; owned by the engine until then, so a run whose loop
    // ends first does not leak it.
    void retire(QObject* job) {
        job->setParent(&engine_);
        job->deleteLater();
    }

    // A render job that was in a call when the run stopped has unwound.
    void stopAfterRender(int index) {
        entries_[index].pdfName.reset();
        if (renders_.empty()) completeStop();
    }

    // A core must not idle behind the last long document: when nothing is left to render, the
    // PDFs still waiting share the free workers between them through pdf2djvu's own threads.
    int convertThreads() const {
        if (!renders_.empty() || !toRender_.empty()) return 1;
        const int free = options_.jobs - int(converting_.size());
        return std::max(1, free / std::max<int>(1, int(rendered_.size())));
    }

    void startConverter() {
        const int index = rendered_.front();
        const int threads = convertThreads();
        rendered_.pop_front();
        Entry& entry = entries_[index];
        auto job = std::make_unique<ConverterJob>(
            entry.pdf, entry.doc.djvu,
            ConverterSettings{ConverterProgramPath(options_.programFolder),
                              options_.converterTimeoutSeconds, threads, options_.resultGuard});
        ConverterJob* raw = job.get();
        QObject::connect(raw, &ConverterJob::converted, &engine_, [this, index](int pages) {
            converterEnded(index, DocumentStatus::Converted, pages, entries_[index].note);
        });
        QObject::connect(raw, &ConverterJob::failed, &engine_,
                         [this, index](FailureKind kind, const QString& reason) {
                             noteLostFolder(index, kind);
                             converterEnded(index, DocumentStatus::Failed, 0, reason, kind);
                         });
        converting_.emplace(index, std::move(job));
        raw->start();
    }

    void converterEnded(int index, DocumentStatus status, int pages, const QString& reason,
                        FailureKind kind = FailureKind::None) {
        auto it = converting_.find(index);
        if (it == converting_.end()) return;
        output_ = it->second->output();
        retire(it->second.release());
        converting_.erase(it);
        report(index, status, pages, reason, kind);
        output_.clear();
        schedule();
    }

    void report(int index, DocumentStatus status, int pages, const QString& reason,
                FailureKind kind = FailureKind::None) {
        Entry& entry = entries_[index];
        entry.pdfName.reset();  // its PDF is gone by now
        DocumentResult result;
        result.index = index;
        result.source = entry.doc.source;
        result.djvu = entry.doc.djvu;
        result.status = status;
        result.pages = pages;
        result.seconds = entry.clock.elapsed() / 1000.0;
        result.reason = reason;
        result.kind = kind;
        result.converterOutput = output_;
        result.details = details_;
        Q_EMIT engine_.documentDone(result);
    }

    BatchEngine& engine_;
    BatchOptions options_;
    // Before the jobs, so that their files are gone when the empty folders go.
    MadeFolders madeFolders_;
    SourceFiles sources_;
    QString printer_;
    std::vector<Entry> entries_;
    std::deque<int> toRender_;
    QHash<QString, FailureKind> lostFolders_;  // output folders that take no more results
    std::map<int, std::unique_ptr<RenderJob>> renders_;
    std::deque<int> rendered_;  // PDFs waiting for a worker
    std::map<int, std::unique_ptr<ConverterJob>> converting_;
    QByteArray output_;  // the converter output of the result being reported
    QString details_;    // the word processor's own words on the failure being reported
    bool stopped_ = false;
    bool finished_ = false;
    bool scheduling_ = false;
};

BatchEngine::BatchEngine(QList<BatchDocument> documents, BatchOptions options, QObject* parent)
    : QObject(parent),
      impl_(std::make_unique<Impl>(*this, std::move(documents), std::move(options))) {}

BatchEngine::~BatchEngine() = default;

void BatchEngine::start() {
    impl_->start();
}

void BatchEngine::stop() {
    impl_->stop();
}

int BatchEngine::total() const {
    return impl_->total();
}

}  // namespace qn
