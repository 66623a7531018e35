// quennivar-settings: the settings a user changes by hand, by their plain names.
//   quennivar-settings list             every setting, its value, its default, what it does
//   quennivar-settings get NAME         the value in force (the stored one, else the default)
//   quennivar-settings set NAME VALUE   checked first; a refused value changes nothing
//   quennivar-settings unset NAME       back to the default
// It reads and writes the user's registry, where the window and quennivar-convert read them.
// Exit status 0 on success, 1 with one line on stderr otherwise, 2 for a wrong command line.

#include <QDir>
#include <cstdio>

#include "platform/guarded_main.h"
#include "platform/registry.h"
#include "platform/runtime_error.h"
#include "settings_table.h"

namespace {

constexpr const char* kUsage =
    "Usage:\n"
    "  quennivar-settings list\n"
    "  quennivar-settings get NAME\n"
    "  quennivar-settings set NAME VALUE\n"
    "  quennivar-settings unset NAME\n";

const QString kSettingsKey =
    QStringLiteral("Software\\VB and VBA Program Settings\\Velmarist\\Quennivar");

using qn::settings::Setting;

void out(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
}

int refuse(const QString& text, int status = 1) {
    std::fprintf(stderr, "quennivar-settings: %s\n", text.toUtf8().constData());
    if (status == 2) std::fputs(kUsage, stderr);
    return status;
}

std::optional<QString> stored(qn::Registry& registry, const Setting& setting) {
    const std::optional<qn::RegValue> value = registry.queryValue(kSettingsKey, setting.storedKey);
    if (!value) return std::nullopt;
    return QString::fromUtf8(value->data);
}

int list(qn::Registry& registry) {
    for (const Setting& setting : qn::settings::Settings()) {
        const std::optional<QString> value = stored(registry, setting);
        const QString defaultText = setting.defaultMeaning.isEmpty()
                                        ? setting.defaultValue
                                        : QStringLiteral("(empty): ") + setting.defaultMeaning;
        out(QStringLiteral("%1 = %2\n    default: %3\n    %4\n")
                .arg(setting.name, value ? *value : QStringLiteral("(not set)"), defaultText,
                     setting.description));
    }
    return 0;
}

int run(const QStringList& arguments) {
    if (arguments.isEmpty()) return refuse(QStringLiteral("a command is needed"), 2);
    const QString& command = arguments[0];
    const qsizetype wanted = command == "list" ? 1 : command == "set" ? 3 : 2;
    if (command != "list" && command != "get" && command != "set" && command != "unset")
        return refuse(QStringLiteral("unknown command \"%1\"").arg(command), 2);
    if (arguments.size() != wanted)
        return refuse(
            QStringLiteral("%1 takes %2")
                .arg(command, wanted == 1   ? QStringLiteral("nothing more")
                              : wanted == 2 ? QStringLiteral("a setting's name")
                                            : QStringLiteral("a setting's name and a value")),
            2);
    qn::Registry registry;
    if (command == "list") return list(registry);

    const Setting* setting = qn::settings::FindSetting(arguments[1]);
    if (!setting)
        return refuse(QStringLiteral("there is no setting \"%1\" (quennivar-settings list shows "
                                     "them)")
                          .arg(arguments[1]));
    if (command == "get") {
        const std::optional<QString> value = stored(registry, *setting);
        // An unset setting whose default is no single value gives an empty line.
        out(value.value_or(setting->defaultValue) + "\n");
        return 0;
    }
    if (command == "unset") {
        registry.deleteValue(kSettingsKey, setting->storedKey);
        return 0;
    }
    const qn::settings::Checked checked =
        qn::settings::CheckValue(*setting, arguments[2], QDir::currentPath());
    if (!checked.stored) return refuse(checked.refusal);
    registry.setValue(kSettingsKey, setting->storedKey, qn::REG_SZ, checked.stored->toUtf8());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return qn::GuardedMain("quennivar-settings", 1, [&] { return run(arguments); });
}
