/*
 * Turns the Sandbox setting into a yes or no, and words the texts for a missing sandbox. Only
 * SandboxRequired reads the store; the other three only format support.problem.
 */
#include "platform/sandbox_setting.h"

#include "platform/runtime_error.h"
#include "platform/settings_store.h"

namespace qn {

bool SandboxRequired() {
    try {
        // Only "required", after trimming and in any case, counts; "auto", an empty value or any
        // other word does not.
        return ReadSetting(QStringLiteral("Sandbox"), QStringLiteral("auto"))
                   .trimmed()
                   .compare(QLatin1String("required"), Qt::CaseInsensitive) == 0;
    } catch (const RuntimeError&) {
        return false;
    }
}

QString SandboxRefusal(const SandboxSupport& support) {
    return QStringLiteral(
               "the setting Sandbox is \"required\", but LibreOffice cannot run in a "
               "sandbox here: %1")
        .arg(support.problem);
}

QString SandboxMissingWarning(const SandboxSupport& support) {
    return QStringLiteral(
               "LibreOffice runs without a sandbox (%1): documents can read your "
               "files and reach the network while they are converted")
        .arg(support.problem);
}

QString SandboxRefusedRunText(const SandboxSupport& support) {
    QString text = SandboxRefusal(support) + QStringLiteral(". Nothing was converted.");
    // The refusal always begins with "the", so text[0] exists and becomes "T" to start the box's
    // sentence.
    text[0] = text[0].toUpper();
    return text;
}

}  // namespace qn
