#include "temp_registry.h"

#include <QDir>

namespace qn::test {

namespace {
constexpr const char* kRegistry = "QUENNIVAR_REGISTRY";
constexpr const char* kRuntime = "XDG_RUNTIME_DIR";
}  // namespace

TempRegistry::TempRegistry()
    : hadPrevious_(qEnvironmentVariableIsSet(kRegistry)),
      previous_(qgetenv(kRegistry)),
      hadRuntime_(qEnvironmentVariableIsSet(kRuntime)),
      previousRuntime_(qgetenv(kRuntime)) {
    qputenv(kRegistry, path().toLocal8Bit());
    // Word-processor instances live in the user's running-object table: a fresh user has an
    // empty one, so tests running at the same time do not see each other's instances.
    QDir().mkpath(dir_.filePath("run"));
    QFile::setPermissions(dir_.filePath("run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv(kRuntime, dir_.filePath("run").toLocal8Bit());
}

TempRegistry::~TempRegistry() {
    if (hadPrevious_)
        qputenv(kRegistry, previous_);
    else
        qunsetenv(kRegistry);
    if (hadRuntime_)
        qputenv(kRuntime, previousRuntime_);
    else
        qunsetenv(kRuntime);
}

QString TempRegistry::path() const {
    return dir_.filePath(QStringLiteral("registry.sqlite3"));
}

}  // namespace qn::test
