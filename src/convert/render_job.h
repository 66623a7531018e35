#pragma once
// The render stage for one document: a word-processor instance opens it, prints it to the
// virtual printer under the per-user print lock, and quits. The calls are the window run's;
// the waits between them (the lock, spooling, the PDF) are timers, so the caller's event loop
// keeps serving the converter workers.

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "platform/dispatch.h"
#include "platform/failure_kind.h"
#include "platform/print_lock.h"

namespace qn {

struct RenderLimits {
    QString printer;  // the virtual printer's text, "<device> on <port>"
    int printSeconds = 600;
    int pdfWaitSeconds = 60;
    int lockWaitSeconds = 300;
};

class RenderJob : public QObject {
    Q_OBJECT
  public:
    RenderJob(QString source, QString pdf, RenderLimits limits, QObject* parent = nullptr);
    ~RenderJob() override;

    void start();
    // Drops the instance and the lock; nothing more is signalled. Removes the PDF if it came
    // before it was handed over with rendered().
    void abandon();

    const QString& pdf() const { return pdf_; }
    // A call to the word processor is under way (its wait lets events run): the job must not
    // be deleted now. Ending the server makes the call fail, and the job then signals.
    bool inCall() const { return inCall_; }

  Q_SIGNALS:
    void rendered();
    void failed(qn::FailureKind kind, const QString& reason);

  private:
    enum class Wait { None, Lock, Spooling, Pdf };

    void openDocument();
    void print();
    void poll();
    void done();
    void fail(const DocumentFailure& failure);
    // Runs `step`; a RuntimeError it throws fails the document by its kind.
    template <class Step>
    void guarded(Step step);

    QString source_;
    QString pdf_;
    RenderLimits limits_;
    std::optional<Dispatch> instance_;
    PrintLock lock_;
    QTimer poll_;
    Wait waiting_ = Wait::None;
    qint64 waitStartedMs_ = 0;
    bool over_ = false;
    bool handedOver_ = false;
    bool inCall_ = false;
};

}  // namespace qn
