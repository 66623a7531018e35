/*
 * Builds the common error text: the description, the location and the step label, then a request
 * to send a screenshot by email. It is shown in an OK box with a warning icon under the fixed
 * error caption.
 */
#include "base/error_report.h"

#include "base/app_title.h"

namespace qn {

QString ErrorBoxText(const QString& description, const QString& location, int label) {
    // Each location ends in a space, so "at line" follows it directly; the \r\r pair shows as an
    // empty line once DisplayText turns each CR into LF.
    return description + "\r\n" + location + "at line " + QString::number(label) + "\r\r" +
           "Please email screenshot of this message to " + kSupportAddress;
}

void ReportError(Prompts& prompts, const RuntimeError& error, const QString& location, int label) {
    prompts.messageBox({ErrorBoxText(error.description(), location, label), Buttons::Ok,
                        Icon::Exclamation, kErrorCaption});
}

}  // namespace qn
