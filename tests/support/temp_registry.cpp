#include "temp_registry.h"

namespace qn::test {

namespace {
constexpr const char* kVariable = "QUENNIVAR_REGISTRY";
}

TempRegistry::TempRegistry()
    : hadPrevious_(qEnvironmentVariableIsSet(kVariable)), previous_(qgetenv(kVariable)) {
    qputenv(kVariable, path().toLocal8Bit());
}

TempRegistry::~TempRegistry() {
    if (hadPrevious_)
        qputenv(kVariable, previous_);
    else
        qunsetenv(kVariable);
}

QString TempRegistry::path() const {
    return dir_.filePath(QStringLiteral("registry.sqlite3"));
}

}  // namespace qn::test
