#pragma once
// The render stage for one document: a word-processor instance opens it, prints it to a file
// on the virtual printer (the print names its own PDF, so it needs neither the per-user record
// nor the print lock, and several renders run at once on their own servers), and quits. The
// waits (spooling, the PDF) are timers, so the caller's event loop keeps serving the others.

#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "platform/automation_channel.h"
#include "platform/dispatch.h"
#include "platform/failure_kind.h"

namespace qn {

struct RenderLimits {
    QString printer;  // the virtual printer's text, "<device> on <port>"
    int printSeconds = 600;
    int pdfWaitSeconds = 60;
};

class RenderJob : public QObject {
    Q_OBJECT
  public:
    RenderJob(QString source, QString pdf, RenderLimits limits, QObject* parent = nullptr);
    ~RenderJob() override;

    void start();
    // Drops the instance; nothing more is signalled. Removes the PDF if it came
    // before it was handed over with rendered().
    void abandon();

    const QString& pdf() const { return pdf_; }
    // A call to the word processor is under way (its wait lets events run): the job must not
    // be deleted now. Ending the server makes the call fail, and the job then signals.
    bool inCall() const { return inCall_; }

  Q_SIGNALS:
    void rendered();
    void failed(qn::FailureKind kind, const QString& reason, const QString& details);

  private:
    enum class Wait { None, Open, Spooling, Pdf };

    void openDocument();
    void opened();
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
    // The Open call in flight: sent without waiting, so that renders on other servers go on
    // meanwhile instead of waiting inside it.
    std::shared_ptr<AutomationChannel> openChannel_;
    qint64 openRequest_ = 0;
    QTimer poll_;
    Wait waiting_ = Wait::None;
    qint64 waitStartedMs_ = 0;
    qint64 waitBoundMs_ = 0;  // of the Open call
    bool over_ = false;
    bool handedOver_ = false;
    bool inCall_ = false;
};

}  // namespace qn
