#pragma once
// A word processor that stands in for the automation server, in process: every instance and
// call is recorded, its "print" copies a real one-page PDF to where the printer's record
// points, and tests can make any call fail.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

#include "recording_dispatch.h"

namespace qn::test {

class FakeWord {
  public:
    // Registers itself as "Word.Application" for CreateObject; revokes on destruction.
    FakeWord();
    ~FakeWord();
    FakeWord(const FakeWord&) = delete;
    FakeWord& operator=(const FakeWord&) = delete;

    // Makes GetObject find a running instance whose name is "Microsoft Word".
    void setRunning(bool running);

    // A call "member" (as named, e.g. "Open", "PrintOut", "BackgroundPrintingStatus") fails
    // with this error while the predicate on the document path holds.
    void failWhen(const QString& member, std::function<bool(const QString& document)> when,
                  int number = 5, const QString& description = "Simulated failure");

    // What the printer writes instead of the PDF (for a converter that must fail).
    QByteArray printedBytes;
    // Called when a job "prints", with the path it wrote.
    std::function<void(const QString& pdfPath)> onPrinted;
    // Called on every recorded call, before it is answered.
    std::function<void(const RecordedCall&)> onCall;

    int instancesCreated() const { return created_; }
    QStringList lines() const { return recorder_.lines(); }
    const QList<RecordedCall>& calls() const { return recorder_.calls(); }

  private:
    Dispatch newInstance();
    Variant answer(const RecordedCall& call, const QString& document);

    struct Failure {
        std::function<bool(const QString&)> when;
        int number;
        QString description;
    };
    CallRecorder recorder_;
    QHash<QString, Failure> failures_;
    int created_ = 0;
};

}  // namespace qn::test
