/*
 * Converts one PDF to DjVu by having pdf2djvu write a hidden temporary file in the result's
 * folder. PlaceCheckedResult then decides whether that file takes the final name. reserve creates
 * the temporary file before the converter starts. whyConverterFailed turns a nonzero exit code and
 * the captured output into a DocumentFailure. A scope guard removes the temporary file and undoes
 * its exit-time registration on every return path, so each RemoveAtExit is paired with a
 * KeepAtExit.
 */
#include "convert/verified_conversion.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>

#include "convert/converter_command.h"
#include "convert/djvu_structure.h"
#include "convert/progress_display.h"
#include "fs/hidden_temporary_path.h"
#include "fs/output_folder_state.h"
#include "platform/exit_cleanup.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {

// Takes the name before the converter starts, so that a run beside ours cannot pick it too;
// the converter writes over it. No failure, or why it cannot be taken.
DocumentFailure reserve(const QString& path) {
    QFile file(path);
    // NewOnly makes the open fail when the name already exists, so an existing file is never taken
    // over.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return {};
    const QString folder = QFileInfo(path).absolutePath();
    // Only after the open fails is the folder checked, so a folder problem gets its own kind and
    // wording instead of QFile's error text.
    const FailureKind why = OutputFolderProblem(folder);
    if (why != FailureKind::None) return FolderFailure(why, folder);
    return {FailureKind::Other, QString("cannot write in %1: %2").arg(folder, file.errorString())};
}

DocumentFailure whyConverterFailed(int code, const QByteArray& output, int timeoutSeconds,
                                   const QString& djvu) {
    if (code == kConverterTimedOut)
        return {FailureKind::TimedOut,
                QString("pdf2djvu was stopped after %1 seconds (ConverterTimeout)")
                    .arg(timeoutSeconds)};
    if (code == kConverterAbandoned)
        return {FailureKind::Other, "pdf2djvu was stopped because the program is ending"};
    if (code < 0)
        return {
            FailureKind::ConverterFailed,
            QString("pdf2djvu could not be started (error %1)").arg(code - err::kObjectErrorBase)};
    // A nonzero exit also checks the output folder first, so a folder problem is reported rather
    // than the bare exit code.
    const QString folder = QFileInfo(djvu).absolutePath();
    const FailureKind why = OutputFolderProblem(folder);
    if (why != FailureKind::None) return FolderFailure(why, folder);
    // The converter's last output line is appended only when there is one: exit 3 with no output
    // reads "pdf2djvu failed (exit 3)".
    const QString line = LastOutputLine(output);
    return {FailureKind::ConverterFailed, QString("pdf2djvu failed (exit %1)%2")
                                              .arg(code)
                                              .arg(line.isEmpty() ? QString() : ": " + line)};
}

}  // namespace

DocumentFailure ConvertVerified(const QString& programFolder, const QString& pdf,
                                const QString& djvu, const ConverterWait& wait) {
    // The temporary file sits in the same folder as `djvu`, hidden, until it is checked and
    // placed.
    const HiddenTemporary temporaryName(QFileInfo(djvu).absolutePath(), ".djvu");
    const QString& temporary = temporaryName.path();
    // It is registered for removal at exit before it even exists, so a program that ends
    // mid-conversion still clears it.
    RemoveAtExit(temporary);
    // The guard runs on every return below, including the failure of reserve, and then drops the
    // exit registration.
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(temporary);  // gone already once renamed into place
        KeepAtExit(temporary);
    });
    if (DocumentFailure why = reserve(temporary)) return why;

    QByteArray output;
    // The options are copied, so pointing `output` at the local buffer leaves the caller's `wait`
    // untouched.
    ShellWaitOptions options = wait.options;
    options.output = &output;
    // With no bar, the saved text is empty.
    const QString savedText = wait.bar ? wait.bar->text() : QString();
    const int code = ShellWait(ConverterCommandLine(programFolder, temporary, pdf), 0, wait.bar,
                               savedText, wait.startValue, wait.shareCount, options);
    if (code != 0)
        return whyConverterFailed(code, output, std::max(1, options.timeoutSeconds), djvu);

    // Only the failure part of the placement is returned: empty when `djvu` now holds the checked
    // result.
    return PlaceCheckedResult(temporary, pdf, djvu).failure;
}

}  // namespace qn
