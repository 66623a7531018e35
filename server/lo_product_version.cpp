/*
 * Reads LibreOffice's version from the running soffice's own configuration. The default
 * configuration provider, reached through the remote context, opens read access on the
 * Setup/Product node, and that node's ooSetupVersion entry is returned as a QString.
 */
#include "lo_product_version.h"

#include <com/sun/star/beans/NamedValue.hpp>
#include <com/sun/star/configuration/theDefaultProvider.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>

namespace qn::server {

using namespace css;
using rtl::OUString;

QString LibreOfficeVersion(const uno::Reference<uno::XComponentContext>& remote) {
    const uno::Reference<lang::XMultiServiceFactory> provider =
        configuration::theDefaultProvider::get(remote);
    beans::NamedValue node;
    node.Name = OUString("nodepath");
    node.Value <<= OUString("/org.openoffice.Setup/Product");
    const uno::Any nodeArgument(node);
    const uno::Sequence<uno::Any> args(&nodeArgument, 1);
    const uno::Reference<container::XNameAccess> product(
        provider->createInstanceWithArguments(
            OUString("com.sun.star.configuration.ConfigurationAccess"), args),
        uno::UNO_QUERY_THROW);
    OUString version;
    // A value that is not a string leaves `version` empty, so an empty QString is returned; a name
    // the node lacks makes getByName throw.
    product->getByName(OUString("ooSetupVersion")) >>= version;
    // OUString holds UTF-16 code units, so its buffer maps onto QChar without recoding.
    return QString(reinterpret_cast<const QChar*>(version.getStr()), version.getLength());
}

}  // namespace qn::server
