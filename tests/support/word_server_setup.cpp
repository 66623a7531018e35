/*
 * Sets the default value of Word.Application's LocalServer key to the program folder's
 * quennivar-wordserver.
 */
#include "word_server_setup.h"

#include "platform/registry.h"

namespace qn::test {

void RegisterWordServer() {
    Registry().setValue(QStringLiteral("Software\\Classes\\Word.Application\\LocalServer"),
                        QString(), REG_SZ, QByteArray(QN_PROGRAM_DIR "/quennivar-wordserver"));
}

}  // namespace qn::test
