#pragma once
// LibreOffice's version as the running soffice states it in its configuration ("7.4"). Asking
// is a round trip through soffice itself, so an answer shows that it works.

#include <com/sun/star/uno/XComponentContext.hpp>

#include <QString>

namespace qn::server {

// Throws com::sun::star::uno::Exception when soffice does not answer.
QString LibreOfficeVersion(const css::uno::Reference<css::uno::XComponentContext>& remote);

}  // namespace qn::server
