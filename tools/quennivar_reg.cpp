// quennivar-reg: reads and writes this user's registry, like reg.exe.
//   quennivar-reg query  "HKCU\Software\X" [/v NAME | /ve]
//   quennivar-reg add    "HKCU\Software\X" [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]
//   quennivar-reg delete "HKCU\Software\X" [/v NAME | /ve] [/f]
//   quennivar-reg recover     a damaged settings file is moved aside and a new one started
// Exit status 0 on success, 1 with a message on stderr otherwise.

#include <QtEndian>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "platform/guarded_main.h"
#include "platform/registry.h"
#include "platform/runtime_error.h"
#include "reg_display.h"
#include "reg_recover.h"

namespace {

// Printed after the ERROR line only when the failure message starts with "Invalid syntax".
constexpr const char* kUsage =
    "Usage:\n"
    "  quennivar-reg query  KEY [/v NAME | /ve]\n"
    "  quennivar-reg add    KEY [/v NAME | /ve] [/t TYPE] [/d DATA] [/f]\n"
    "  quennivar-reg delete KEY [/v NAME | /ve] [/f]\n"
    "  quennivar-reg recover\n"
    "KEY starts with HKCU\\ or HKEY_CURRENT_USER\\.\n"
    "recover moves a damaged settings file aside, to a dated name beside it\n"
    "(registry.sqlite3.corrupt-YYYYMMDD-HHMMSS), and starts a new, empty one.\n";

// Every error meant for the user is thrown as this. guarded turns it into one ERROR line on stderr
// and exit status 1.
struct Failure {
    QString message;
};

// Holds the parsed arguments. An empty optional means the option was not given, which run treats
// differently from an empty value.
struct Command {
    QString operation;
    QString keyPath;                   // below HKEY_CURRENT_USER
    std::optional<QString> valueName;  // "" for /ve
    std::optional<QString> typeName;
    std::optional<QByteArray> data;  // exactly the bytes of the argument
    bool force = false;
};

void out(const QString& text) {
    std::fputs(text.toUtf8().constData(), stdout);
}

// The root is the text before the first backslash, compared without case, and the rest, minus one
// trailing backslash, is the path. So "hkcu\Software\X\" gives "Software\X", and a bare "HKCU"
// gives an empty path, the root key itself.
QString keyPathOf(const QString& key) {
    QString root = key.section(u'\\', 0, 0);
    if (root.compare(QLatin1String("HKCU"), Qt::CaseInsensitive) != 0 &&
        root.compare(QLatin1String("HKEY_CURRENT_USER"), Qt::CaseInsensitive) != 0)
        throw Failure{QStringLiteral("Invalid key name \"%1\": only HKCU is kept.").arg(key)};
    QString path = key.section(u'\\', 1);
    if (path.endsWith(u'\\')) path.chop(1);
    return path;
}

// The operation and the option words are lowercased, and a leading '-' becomes '/', so "-V" counts
// as "/v". Values are taken as given. The operation itself is judged only in run.
Command parse(int argc, char** argv) {
    if (argc < 3) throw Failure{QStringLiteral("Invalid syntax.")};
    Command command;
    command.operation = QString::fromUtf8(argv[1]).toLower();
    command.keyPath = keyPathOf(QString::fromUtf8(argv[2]));
    for (int i = 3; i < argc; ++i) {
        QString option = QString::fromUtf8(argv[i]).toLower();
        if (option.startsWith(u'-')) option[0] = u'/';
        // Takes the next argument as the option's value and moves i past it. If no argument is
        // left, it throws.
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) throw Failure{QStringLiteral("%1 needs a value.").arg(option)};
            return argv[++i];
        };
        // A second /v or /ve, in any mix, is refused rather than overriding the first.
        if ((option == "/v" || option == "/ve") && command.valueName)
            throw Failure{QStringLiteral("Give /v or /ve once.")};
        if (option == "/v") {
            command.valueName = QString::fromUtf8(next());
        } else if (option == "/ve") {
            command.valueName = QString();
        } else if (option == "/t" && command.operation == "add") {
            command.typeName = QString::fromUtf8(next());
        } else if (option == "/d" && command.operation == "add") {
            command.data = QByteArray(next());
        } else if (option == "/f" && command.operation != "query") {
            command.force = true;
        } else {
            throw Failure{QStringLiteral("Invalid syntax: unexpected \"%1\".").arg(option)};
        }
    }
    return command;
}

// End of input or any answer other than y or yes counts as no, so a run with no input cancels
// instead of changing anything.
bool confirmed(const QString& question) {
    out(question + QStringLiteral(" (Yes/No)? "));
    std::fflush(stdout);
    std::string answer;
    if (!std::getline(std::cin, answer)) return false;
    QString text = QString::fromStdString(answer).trimmed().toLower();
    return text == "y" || text == "yes";
}

// String types keep the argument's bytes. For REG_MULTI_SZ, each literal backslash-zero pair
// becomes a NUL byte. Numbers are parsed with base 0, so "0x1F" and "017" work, an empty text
// gives 0, and the result is stored little-endian.
QByteArray dataFor(qn::RegType type, const QByteArray& text) {
    bool ok = true;
    QByteArray bytes(8, '\0');
    switch (type) {
        case qn::REG_SZ:
        case qn::REG_EXPAND_SZ:
            return text;
        case qn::REG_MULTI_SZ:
            return QByteArray(text).replace("\\0", QByteArray(1, '\0'));
        case qn::REG_DWORD:
            qToLittleEndian(text.isEmpty() ? 0u : text.toUInt(&ok, 0), bytes.data());
            // The DWORD was written into the first four of the eight bytes, so the resize keeps
            // exactly those.
            bytes.resize(4);
            break;
        case qn::REG_QWORD:
            qToLittleEndian(text.isEmpty() ? 0ull : text.toULongLong(&ok, 0), bytes.data());
            break;
        default:
            // Any other type takes an even count of hex digits, so "0a1B" gives the bytes 0x0A
            // 0x1B. The text is checked first because QByteArray::fromHex skips characters it
            // cannot read.
            ok = text.size() % 2 == 0 && std::all_of(text.begin(), text.end(), [](char c) {
                     return std::isxdigit(static_cast<unsigned char>(c)) != 0;
                 });
            bytes = QByteArray::fromHex(text);
            break;
    }
    // Reached, for example, by /t REG_DWORD /d abc, a number too large for the type, or an odd
    // count of hex digits.
    if (!ok) throw Failure{QStringLiteral("Invalid data for %1.").arg(qn::RegTypeName(type))};
    return bytes;
}

// The empty name is the key's default value, which is also what /ve selects.
QString shownName(const QString& name) {
    return name.isEmpty() ? QStringLiteral("(Default)") : name;
}

// Formats one indented line of name, type and displayed data. It throws if the value is absent,
// which stops a query at that point.
QString valueLine(qn::Registry& registry, const QString& keyPath, const QString& name) {
    std::optional<qn::RegValue> value = registry.queryValue(keyPath, name);
    if (!value) throw Failure{QStringLiteral("The specified registry value was not found.")};
    return QStringLiteral("    %1    %2    %3\n")
        .arg(shownName(name), qn::RegTypeName(value->type),
             qn::RegDataDisplay(value->type, value->data));
}

int run(const Command& command) {
    qn::Registry registry;
    const QString fullKey = QStringLiteral("HKEY_CURRENT_USER") +
                            (command.keyPath.isEmpty() ? QString() : "\\" + command.keyPath);
    // Prints the full key name, then either the one requested value, or every value followed by a
    // blank line and each subkey's full name.
    if (command.operation == "query") {
        if (!registry.keyExists(command.keyPath))
            throw Failure{QStringLiteral("The specified registry key was not found.")};
        out("\n" + fullKey + "\n");
        if (command.valueName) {
            out(valueLine(registry, command.keyPath, *command.valueName) + "\n");
            return 0;
        }
        for (const QString& name : registry.valueNames(command.keyPath))
            out(valueLine(registry, command.keyPath, name));
        out("\n");
        for (const QString& sub : registry.subKeys(command.keyPath))
            out(fullKey + "\\" + sub + "\n");
        return 0;
    }
    if (command.operation == "add") {
        // Without /t the type is REG_SZ, and a name that RegTypeFromName does not know is refused
        // before anything is written.
        std::optional<qn::RegType> type = qn::RegTypeFromName(command.typeName.value_or("REG_SZ"));
        if (!type) throw Failure{QStringLiteral("Unknown type \"%1\".").arg(*command.typeName)};
        // As reg.exe: /t or /d without /v set the default value.
        std::optional<QString> name = command.valueName;
        // With no /v, /ve, /t or /d, add only creates the key.
        if (!name && (command.typeName || command.data)) name = QString();
        if (!name) {
            registry.createKey(command.keyPath);
        } else {
            QByteArray data = dataFor(*type, command.data.value_or(QByteArray()));
            // Without /f, overwriting an existing value needs a yes. A new value is written
            // without asking.
            if (!command.force && registry.queryValue(command.keyPath, *name) &&
                !confirmed(QStringLiteral("Value %1 exists, overwrite").arg(shownName(*name))))
                throw Failure{QStringLiteral("The operation was cancelled.")};
            registry.setValue(command.keyPath, *name, *type, data);
        }
    } else if (command.operation == "delete") {
        // A named value must exist before it is deleted. Without /v or /ve, the whole key is
        // deleted after its own existence check and confirmation.
        if (command.valueName) {
            if (!registry.queryValue(command.keyPath, *command.valueName))
                throw Failure{QStringLiteral("The specified registry value was not found.")};
            if (!command.force && !confirmed(QStringLiteral("Delete the registry value %1")
                                                 .arg(shownName(*command.valueName))))
                throw Failure{QStringLiteral("The operation was cancelled.")};
            registry.deleteValue(command.keyPath, *command.valueName);
        } else {
            if (!registry.keyExists(command.keyPath))
                throw Failure{QStringLiteral("The specified registry key was not found.")};
            if (!command.force &&
                !confirmed(QStringLiteral("Permanently delete the registry key %1").arg(fullKey)))
                throw Failure{QStringLiteral("The operation was cancelled.")};
            registry.deleteKey(command.keyPath);
        }
    } else {
        // Only query, add and delete reach this point. An unknown operation is reported here as a
        // syntax error, so the usage text follows it.
        throw Failure{
            QStringLiteral("Invalid syntax: unknown operation \"%1\".").arg(command.operation)};
    }
    out("The operation completed successfully.\n");
    return 0;
}

// The damaged file's path and the current time go to RecoverRegistry. A non-zero status turns its
// message into an error, while success prints the message on stdout.
int recover() {
    const qn::reg::Recovery recovery =
        qn::reg::RecoverRegistry(qn::Registry::defaultDatabasePath(), QDateTime::currentDateTime());
    if (recovery.status != 0) throw Failure{recovery.message};
    out(recovery.message + "\n");
    return 0;
}

// "recover" takes no key and is matched before parse, which needs at least three arguments. A
// registry error reported as damage gets the recover hint appended. Every caught error ends with
// status 1.
int guarded(int argc, char** argv) {
    try {
        if (argc == 2 && QString::fromUtf8(argv[1]).toLower() == "recover") return recover();
        return run(parse(argc, argv));
    } catch (const Failure& failure) {
        std::fprintf(stderr, "ERROR: %s\n", failure.message.toUtf8().constData());
        if (failure.message.startsWith("Invalid syntax")) std::fputs(kUsage, stderr);
    } catch (const qn::RuntimeError& error) {
        QString text = error.description();
        if (qn::IsDamagedRegistry(error)) text = qn::WithRecoverHint(text);
        std::fprintf(stderr, "ERROR: %s\n", text.toUtf8().constData());
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    return qn::GuardedMain("quennivar-reg", 1, [&] { return guarded(argc, argv); });
}
