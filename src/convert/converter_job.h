#pragma once
// The converter stage for one document: pdf2djvu turns the PDF into a hidden temporary DjVu in
// the target folder; only a zero exit and a complete file take the final name. The PDF is
// removed at the end, whatever happened. A stop or failure never touches a file that was there.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <optional>

#include "fs/hidden_temporary_path.h"
#include "fs/result_rename.h"
#include "platform/child_process.h"
#include "platform/exit_cleanup.h"
#include "platform/failure_kind.h"

namespace qn {

struct ConverterSettings {
    QString program;  // pdf2djvu
    int timeoutSeconds = 1800;
    int threads = 1;  // pdf2djvu -j
    // Set: a newer file at the result's name is another run's, and is not replaced.
    std::optional<ResultGuard> guard;
};

class ConverterJob : public QObject {
    Q_OBJECT
  public:
    ConverterJob(QString pdf, QString djvu, ConverterSettings settings, QObject* parent = nullptr);
    ~ConverterJob() override;

    void start();
    // Kills the converter; removes the PDF and the temporary file. Nothing more is signalled.
    void abandon();

    const QByteArray& output() const { return output_; }

  Q_SIGNALS:
    void converted(int pages);
    void failed(qn::FailureKind kind, const QString& reason);

  private:
    void ended();
    void finish(const DocumentFailure& failure, int pages = 0);
    // Why pdf2djvu could not finish: the state of the folders it wrote into, else its own words.
    DocumentFailure whyConverterFailed(int code) const;

    QString pdf_;
    QString djvu_;
    QString temporary_;
    std::unique_ptr<HiddenTemporary> temporaryName_;  // its owner's mark while it may exist
    ConverterSettings settings_;
    // pdf2djvu's own temporary files, while it runs; declared before the child, so the child is
    // gone (its destructor waits for the end) before the folder is removed.
    std::optional<ScratchFolder> scratch_;
    ChildProcess child_;
    QTimer timeout_;
    QByteArray output_;
    bool timedOut_ = false;
    bool over_ = false;
};

}  // namespace qn
