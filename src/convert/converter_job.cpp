/*
 * Runs pdf2djvu for one document and reports the outcome once, through converted or failed. start
 * aims the converter at a hidden temporary name beside the final DjVu, gives it a private scratch
 * folder as TMPDIR and arms a single-shot timeout that kills the process group. When the child
 * ends, ended sorts the outcome: start failure, timeout, nonzero exit, or a file that
 * PlaceCheckedResult checks and renames. finish and the destructor both go through abandon, which
 * sets over_ so later events are ignored.
 */
#include "convert/converter_job.h"

#include <QFile>
#include <QFileInfo>

#include "convert/djvu_structure.h"
#include "convert/shell_wait.h"
#include "fs/hidden_temporary_path.h"
#include "fs/output_folder_state.h"
#include "platform/exit_cleanup.h"
#include "platform/free_space.h"

namespace qn {

namespace {
// Only the tail is needed, because whyConverterFailed quotes just the last output line, and a
// chatty run cannot grow the buffer without bound.
constexpr qsizetype kOutputKept = 64 * 1024;  // the tail of pdf2djvu's output

}  // namespace

ConverterJob::ConverterJob(QString pdf, QString djvu, ConverterSettings settings, QObject* parent)
    : QObject(parent), pdf_(std::move(pdf)), djvu_(std::move(djvu)), settings_(settings) {
    timeout_.setSingleShot(true);
    // timedOut_ is set before the kill, so ended, reached when the killed child exits, reports a
    // timeout rather than a nonzero exit.
    connect(&timeout_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        child_.killGroup();
    });
    connect(&child_.process(), &QProcess::readyRead, this, [this] {
        output_ += child_.process().readAll();
        if (output_.size() > kOutputKept) output_ = output_.right(kOutputKept);
    });
    connect(&child_, &ChildProcess::ended, this, &ConverterJob::ended);
}

ConverterJob::~ConverterJob() {
    abandon();
}

void ConverterJob::start() {
    scratch_.emplace("quennivar-pdf2djvu");
    temporaryName_ = std::make_unique<HiddenTemporary>(QFileInfo(djvu_).absolutePath(), ".djvu");
    temporary_ = temporaryName_->path();
    // The temporary stays registered for removal at exit while the converter may write it; abandon
    // removes the file itself and then undoes this with KeepAtExit.
    RemoveAtExit(temporary_);
    QStringList arguments{settings_.program};
    if (settings_.threads > 1) arguments << "-j" << QString::number(settings_.threads);
    arguments << "-o" << temporary_ << QFileInfo(pdf_).absoluteFilePath();
    child_.captureOutput();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("TMPDIR", scratch_->path());
    child_.process().setProcessEnvironment(environment);
    // A nonzero number means the child never started. The failure goes out from a zero-delay
    // timer, so failed is emitted after start has returned.
    if (const int number = child_.start(arguments)) {
        QTimer::singleShot(0, this, [this, number] {
            finish({FailureKind::ConverterFailed,
                    QString("pdf2djvu could not be started (error %1)").arg(number)});
        });
        return;
    }
    // A setting of zero or less still allows one second: 0 becomes 1000 ms.
    timeout_.start(std::max(1, settings_.timeoutSeconds) * 1000);
}

void ConverterJob::ended() {
    if (over_) return;
    timeout_.stop();
    output_ += child_.process().readAll();
    if (child_.startFailureNumber())
        return finish(
            {FailureKind::ConverterFailed,
             QString("pdf2djvu could not be started (error %1)").arg(child_.startFailureNumber())});
    if (timedOut_)
        return finish({FailureKind::TimedOut,
                       QString("pdf2djvu was stopped after %1 seconds (ConverterTimeout)")
                           .arg(settings_.timeoutSeconds)});
    if (const int code = child_.exitCode(); code != 0) return finish(whyConverterFailed(code));
    const PlacedResult placed = PlaceCheckedResult(temporary_, pdf_, djvu_, settings_.guard);
    finish(placed.failure, placed.pages);
}

DocumentFailure ConverterJob::whyConverterFailed(int code) const {
    const QString folder = QFileInfo(djvu_).absolutePath();
    if (const FailureKind why = OutputFolderProblem(folder); why != FailureKind::None)
        return FolderFailure(why, folder);
    // Its temporary files filled TMPDIR.
    if (scratch_ && OwnFolderRunsShort(scratch_->path(), 2 * QFileInfo(pdf_).size()))
        return FolderFailure(FailureKind::NoSpace, QFileInfo(scratch_->path()).absolutePath());
    // The converter's own words are used only when neither folder explains the exit. For example,
    // this gives "pdf2djvu failed (exit 1): <last line>", or just "pdf2djvu failed (exit 1)" when
    // there was no output.
    const QString line = LastOutputLine(output_);
    return {FailureKind::ConverterFailed, QString("pdf2djvu failed (exit %1)%2")
                                              .arg(code)
                                              .arg(line.isEmpty() ? QString() : ": " + line)};
}

void ConverterJob::finish(const DocumentFailure& failure, int pages) {
    if (over_) return;
    abandon();
    // The converter has ended (or never started): its temporary files can go now, not only
    // when this job is deleted, which a run that ends may never get to.
    scratch_.reset();
    if (!failure)
        Q_EMIT converted(pages);
    else
        Q_EMIT failed(failure.kind, failure.reason);
}

// Runs from finish and again from the destructor. Setting over_ first makes ended and finish
// return at once for any signal that arrives later.
void ConverterJob::abandon() {
    over_ = true;
    timeout_.stop();
    child_.killGroup();
    if (!temporary_.isEmpty()) QFile::remove(temporary_);  // gone already after the rename
    QFile::remove(pdf_);
    KeepAtExit(temporary_);
    KeepAtExit(pdf_);
    temporaryName_.reset();  // the converter is dead: nobody writes the name any more
}

}  // namespace qn
