#include "convert/verified_conversion.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <algorithm>

#include "convert/converter_command.h"
#include "convert/djvu_structure.h"
#include "convert/progress_display.h"
#include "fs/hidden_temporary_path.h"
#include "platform/exit_cleanup.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {

// Takes the name before the converter starts, so that a run beside ours cannot pick it too;
// the converter writes over it. Empty, or why it cannot be taken.
QString reserve(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ? QString() : file.errorString();
}

QString whyConverterFailed(int code, const QByteArray& output, int timeoutSeconds) {
    if (code == kConverterTimedOut)
        return QString("pdf2djvu was stopped after %1 seconds (ConverterTimeout)")
            .arg(timeoutSeconds);
    if (code == kConverterAbandoned) return "pdf2djvu was stopped because the program is ending";
    if (code < 0)
        return QString("pdf2djvu could not be started (error %1)")
            .arg(code - err::kObjectErrorBase);
    const QString line = LastOutputLine(output);
    return QString("pdf2djvu failed (exit %1)%2")
        .arg(code)
        .arg(line.isEmpty() ? QString() : ": " + line);
}

}  // namespace

QString ConvertVerified(const QString& programFolder, const QString& pdf, const QString& djvu,
                        const ConverterWait& wait) {
    const HiddenTemporary temporaryName(QFileInfo(djvu).absolutePath(), ".djvu");
    const QString& temporary = temporaryName.path();
    RemoveAtExit(temporary);
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(temporary);  // gone already once renamed into place
        KeepAtExit(temporary);
    });
    if (const QString why = reserve(temporary); !why.isEmpty())
        return QString("cannot write in %1: %2").arg(QFileInfo(djvu).absolutePath(), why);

    QByteArray output;
    ShellWaitOptions options = wait.options;
    options.output = &output;
    const QString savedText = wait.bar ? wait.bar->text() : QString();
    const int code = ShellWait(ConverterCommandLine(programFolder, temporary, pdf), 0, wait.bar,
                               savedText, wait.startValue, wait.shareCount, options);
    if (code != 0) return whyConverterFailed(code, output, std::max(1, options.timeoutSeconds));

    return PlaceCheckedResult(temporary, pdf, djvu).failure;
}

}  // namespace qn
