/*
 * GuardedMain runs a program's body and turns any escaping exception into one stderr line and a
 * fixed status. TopLevelCause picks the text by the exception's type, and a damaged-registry error
 * gets WithRecoverHint's pointer to the recovery tool.
 */
#include "platform/guarded_main.h"

#include <QFileInfo>
#include <cstdio>

#include "platform/registry_file.h"
#include "platform/registry_types.h"
#include "platform/runtime_error.h"

namespace qn {

QString TopLevelCause(const std::exception& error) {
    if (const auto* registry = dynamic_cast<const RegistryError*>(&error))
        return registry->cause().isEmpty() ? registry->description() : registry->cause();
    if (const auto* runtime = dynamic_cast<const RuntimeError*>(&error))
        return runtime->description();
    return QString::fromLocal8Bit(error.what());
}

bool IsDamagedRegistry(const std::exception& error) {
    // The schema check's "another database" is a RuntimeError of the same number.
    const auto* runtime = dynamic_cast<const RuntimeError*>(&error);
    return runtime &&
           (runtime->number() == ERROR_BADDB || runtime->number() == ERROR_REGISTRY_CORRUPT);
}

QString WithRecoverHint(QString text) {
    while (text.endsWith(u'.')) text.chop(1);
    // quennivar-reg lives beside every program of ours, in a folder that need not be on PATH.
    const QString folder = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    const QString tool =
        folder.isEmpty() ? QStringLiteral("quennivar-reg") : folder + "/quennivar-reg";
    return text + QStringLiteral("; %1 recover moves it aside and starts afresh").arg(tool);
}

int GuardedMain(const char* program, int failureStatus, const std::function<int()>& body,
                const std::function<void(int)>& afterFailure) {
    QString cause;
    try {
        // The body's own status passes through unchanged; only exceptions reach the lines below.
        return body();
    } catch (const std::exception& error) {
        cause = TopLevelCause(error);
        if (IsDamagedRegistry(error)) cause = WithRecoverHint(cause);
    } catch (...) {
        cause = QStringLiteral("an unexpected error ended the program");
    }
    // Output already written comes before the failure line when both streams go to one place.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", program, cause.toUtf8().constData());
    // Runs after the line is printed and gets the same status that is returned.
    if (afterFailure) afterFailure(failureStatus);
    return failureStatus;
}

}  // namespace qn
