#include "convert/render_job.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>

#include "convert/word1.h"
#include "convert/word_processor_failure.h"
#include "fs/output_folder_state.h"
#include "fs/path_helpers.h"
#include "platform/exit_cleanup.h"
#include "platform/render_bounds.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {
// Small documents print in a few tens of milliseconds, and the render stage feeds every
// converter worker: it looks often at first, then settles to a slower pace.
constexpr int kQuickPollMs = 10;
constexpr int kQuickPhaseMs = 300;
constexpr int kPollMs = 50;

qint64 nowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}
}  // namespace

RenderJob::RenderJob(QString source, QString pdf, RenderLimits limits, QObject* parent)
    : QObject(parent), source_(std::move(source)), pdf_(std::move(pdf)), limits_(limits) {
    poll_.setInterval(kQuickPollMs);
    connect(&poll_, &QTimer::timeout, this, [this] { guarded([this] { poll(); }); });
}

RenderJob::~RenderJob() {
    abandon();
}

template <class Step>
void RenderJob::guarded(Step step) {
    inCall_ = true;  // also through fail(): its Quit is a call too
    try {
        step();
    } catch (const RuntimeError& error) {
        fail(WordProcessorFailure(error, source_));
    }
    inCall_ = false;
}

void RenderJob::start() {
    RemoveAtExit(pdf_);
    // Queued, so the caller's bookkeeping is done before the first blocking call.
    QTimer::singleShot(0, this, [this] { guarded([this] { openDocument(); }); });
}

void RenderJob::openDocument() {
    if (over_) return;
    instance_ = NewWordInstance();
    WaitForDocumentCalls(*instance_, source_);
    waitBoundMs_ = RenderWaitBound(source_).count();
    const Dispatch documents = instance_->get("Documents").toObject();
    AutomationChannel* channel = documents.target()->channel();
    if (!channel) {  // an in-process stand-in answers at once
        documents.call("Open", {source_});
        return opened();
    }
    openChannel_ = channel->shared_from_this();
    QPointer<RenderJob> self(this);
    openRequest_ =
        channel->requestLater("call", documents.target()->remoteId(), "Open", {source_}, [self] {
            if (self) self->guarded([&] { self->poll(); });
        });
    waiting_ = Wait::Open;
    waitStartedMs_ = nowMs();
    poll_.start(kPollMs);  // for the bound; its answer wakes the job at once
}

void RenderJob::opened() {
    instance_->put("DisplayAlerts", false);
    instance_->put("ActivePrinter", limits_.printer);
    print();
}

void RenderJob::print() {
    instance_->call("PrintOut", {}, PrintOutToFileArguments(pdf_));
    waiting_ = Wait::Spooling;
    waitStartedMs_ = nowMs();
    poll_.start(kQuickPollMs);
}

void RenderJob::poll() {
    if (over_) return;
    const qint64 waited = nowMs() - waitStartedMs_;
    const int interval = waited < kQuickPhaseMs ? kQuickPollMs : kPollMs;
    if (poll_.interval() != interval) poll_.setInterval(interval);
    switch (waiting_) {
        case Wait::None:
            return;
        case Wait::Open: {
            const bool overdue = waited >= std::max<qint64>(waitBoundMs_, CallTimeoutMs());
            if (!overdue && openChannel_->isOpen() && !openChannel_->hasResponse(openRequest_))
                return;
            const auto channel = std::move(openChannel_);
            waiting_ = Wait::None;
            channel->finishRequest(openRequest_, overdue);
            return opened();
        }
        case Wait::Spooling:
            if (instance_->get("Application")
                    .toObject()
                    .get("BackgroundPrintingStatus")
                    .toInt32() == 0) {
                waiting_ = Wait::Pdf;
                waitStartedMs_ = nowMs();
                return poll();
            }
            // LibreOffice writes the PDF meanwhile, as long as its server lets it.
            if (const qint64 bound =
                    std::max<qint64>(qint64(limits_.printSeconds) * 1000, waitBoundMs_);
                waited >= bound)
                return fail({FailureKind::TimedOut,
                             QString("it was not printed within %1 seconds").arg(bound / 1000)});
            return;
        case Wait::Pdf:
            if (QFileInfo::exists(pdf_)) return done();
            if (waited >= qint64(limits_.pdfWaitSeconds) * 1000) {
                // Its folder may have gone or filled up meanwhile: that is the cause then.
                const FailureKind why = OutputFolderProblem(FolderOf(pdf_));
                if (why != FailureKind::None) return fail(FolderFailure(why, FolderOf(pdf_)));
                return fail({FailureKind::Other, "the virtual printer made no PDF"});
            }
            return;
    }
}

void RenderJob::done() {
    poll_.stop();
    waiting_ = Wait::None;
    try {
        instance_->call("Quit", {}, {{"Savechanges", qint32(0)}});
    } catch (const RuntimeError&) {
        // The PDF is whole; an instance that will not quit is ended when dropped.
    }
    instance_.reset();
    over_ = true;
    handedOver_ = true;  // the PDF is the converter's now
    Q_EMIT rendered();
}

void RenderJob::fail(const DocumentFailure& failure) {
    if (over_) return;
    if (instance_) {
        try {
            instance_->call("Quit", {}, {{"Savechanges", qint32(0)}});
        } catch (const RuntimeError&) {
        }
    }
    abandon();
    Q_EMIT failed(failure.kind, failure.reason, failure.details);
}

void RenderJob::abandon() {
    poll_.stop();
    waiting_ = Wait::None;
    over_ = true;
    instance_.reset();  // an instance dropped without Quit is ended by its server
    if (!handedOver_) {
        QFile::remove(pdf_);
        KeepAtExit(pdf_);
    }
}

}  // namespace qn
