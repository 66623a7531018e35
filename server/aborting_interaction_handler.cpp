/*
 * Records the UNO type name of each interaction request and answers it by selecting its first
 * abort continuation. kind() later classifies the recorded names, and reason() turns that kind
 * into a message for the user. handle and the readers share the list under one mutex.
 */
#include "aborting_interaction_handler.h"

#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>

namespace qn::server {

using namespace css;

void AbortingInteractionHandler::handle(const uno::Reference<task::XInteractionRequest>& request) {
    if (!request.is()) return;
    const rtl::OUString type = request->getRequest().getValueTypeName();
    {
        std::lock_guard lock(mutex_);
        // OUString holds UTF-16, so its buffer is taken as QChar without conversion.
        requests_.append(QString(reinterpret_cast<const QChar*>(type.getStr()), type.getLength()));
    }
    const auto continuations = request->getContinuations();
    for (const auto& continuation : continuations) {
        uno::Reference<task::XInteractionAbort> abort(continuation, uno::UNO_QUERY);
        if (abort.is()) {
            abort->select();
            return;
        }
    }
    // Without an abort choice, selecting nothing is the refusal.
}

QStringList AbortingInteractionHandler::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

QString AbortingInteractionHandler::reason() const {
    switch (kind()) {
        case FailureKind::PasswordProtected:
            return QStringLiteral("the document is password-protected");
        case FailureKind::UnsupportedFormat:
            return QStringLiteral("the file format is not supported");
        default:
            return {};
    }
}

FailureKind AbortingInteractionHandler::kind() const {
    // The request's UNO type says what was asked; these are type names, not messages.
    std::lock_guard lock(mutex_);
    // A password request wins over any filter request, whatever order they came in.
    for (const QString& type : requests_) {
        if (type.contains(QLatin1String("PasswordRequest"), Qt::CaseInsensitive))
            return FailureKind::PasswordProtected;
    }
    for (const QString& type : requests_) {
        // Matched by suffix, so the module prefix of the type name does not matter.
        if (type.endsWith(QLatin1String("FilterOptionsRequest")) ||
            type.endsWith(QLatin1String("NoSuchFilterRequest")) ||
            type.endsWith(QLatin1String("AmbigousFilterRequest")))
            return FailureKind::UnsupportedFormat;
    }
    return FailureKind::None;
}

}  // namespace qn::server
