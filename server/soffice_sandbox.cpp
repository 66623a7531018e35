#include "soffice_sandbox.h"

#include <QFileInfo>

#include "platform/sandbox.h"

namespace qn::server {

QStringList SofficeSandboxCommand(const QString& bwrap, const QString& privateFolder,
                                  const QString& tmp, const QString& program) {
    QStringList command = QStringList{bwrap} + SandboxBaseArguments();
    // /tmp first: the private folder may itself lie under /tmp.
    command << QStringLiteral("--bind") << tmp << QStringLiteral("/tmp");
    command << QStringLiteral("--bind") << privateFolder << privateFolder;
    // A LibreOffice outside the system's folders (one a test names) must be seen to be run.
    const QString real = QFileInfo(program).canonicalFilePath();
    if (!real.startsWith(QLatin1String("/usr/")))
        command << QStringLiteral("--ro-bind") << real << program;
    command << QStringLiteral("--chdir") << privateFolder << QStringLiteral("--");
    return command;
}

}  // namespace qn::server
