// The machine-wide registry's place, and lookups that fall back to it.

#include "platform/machine_registry.h"

#include <limits.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "platform/registry.h"

namespace qn {

namespace {

// Not QCoreApplication::applicationDirPath(): the server and the tests may have no
// application object.
QString ExecutableFolder() {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || size_t(length) >= sizeof buffer) return {};
    QString path = QFile::decodeName(QByteArray(buffer, int(length)));
    // A program file replaced while it runs (a package upgrade) still names its folder.
    const QString deleted = QStringLiteral(" (deleted)");
    if (path.endsWith(deleted)) path.chop(deleted.size());
    return QFileInfo(path).path();
}

}  // namespace

QString MachineRegistryPath() {
    const QString explicitPath = qEnvironmentVariable("QUENNIVAR_MACHINE_REGISTRY");
    if (!explicitPath.isEmpty()) return explicitPath;
    const QString folder = ExecutableFolder();
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/machine-registry.sqlite3");
}

std::optional<RegValue> QueryUserThenMachine(const QString& keyPath, const QString& valueName) {
    if (auto value = Registry().queryValue(keyPath, valueName)) return value;
    const QString machine = MachineRegistryPath();
    if (machine.isEmpty()) return std::nullopt;
    return Registry(machine).queryValue(keyPath, valueName);
}

}  // namespace qn
