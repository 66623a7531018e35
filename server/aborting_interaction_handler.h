#pragma once
// Answers every question LibreOffice asks with "abort", so a password prompt or a filter
// question fails the load at once instead of waiting for a user who is not there. Remembers
// what was asked, to explain the failure.

#include <com/sun/star/task/XInteractionHandler.hpp>
#include <cppuhelper/implbase1.hxx>

#include <QString>
#include <QStringList>
#include <mutex>

#include "platform/failure_kind.h"

namespace qn::server {

class AbortingInteractionHandler : public cppu::WeakImplHelper1<css::task::XInteractionHandler> {
  public:
    void SAL_CALL
    handle(const css::uno::Reference<css::task::XInteractionRequest>& request) override;

    // The UNO type names of the requests seen, in order.
    QStringList requests() const;
    // A short reason for the user, from what was asked; empty when nothing was asked.
    QString reason() const;
    // The same as a kind: password-protected, unsupported format, or None.
    FailureKind kind() const;

  private:
    mutable std::mutex mutex_;
    QStringList requests_;
};

}  // namespace qn::server
