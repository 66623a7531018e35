#pragma once
// The signals that ask a program to end (SIGINT, SIGTERM from a logout or `kill`, SIGHUP from a
// closed terminal) as Qt signals: the handler only writes the signal's number into a pipe, and a
// socket notifier on the caller's event loop reads it back, so the program ends the way it
// always does, with its clean-up.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace qn {

class StopSignals : public QObject {
    Q_OBJECT
  public:
    // Installs the handlers; the previous ones come back when this goes. One at a time.
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    // The first signal received, or 0.
    int received() const { return first_; }

  Q_SIGNALS:
    // Once per signal delivered; `count` is 1 for the first, 2 for the next, ...
    void stopRequested(int signalNumber, int count);

  private:
    void readPipe();

    std::unique_ptr<QSocketNotifier> notifier_;
    int first_ = 0;
    int count_ = 0;
};

}  // namespace qn
