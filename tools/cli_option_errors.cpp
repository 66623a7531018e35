// Finding the option error the parser would stop at, and saying it in getopt's words; long
// options shortened to a prefix are written out in full on the way.

#include "cli_option_errors.h"

namespace qn::cli {

namespace {

// The option named `name`, or nullptr.
const QCommandLineOption* Find(const QList<QCommandLineOption>& options, const QString& name) {
    for (const QCommandLineOption& option : options)
        if (option.names().contains(name)) return &option;
    return nullptr;
}

bool TakesValue(const QCommandLineOption& option) {
    return !option.valueName().isEmpty();
}

// What a long option's name, perhaps shortened, stands for: an exact name wins, else the one
// option whose long name begins with it. More than one such option leaves `option` null and
// lists their names, in the order the options were given.
struct LongOption {
    const QCommandLineOption* option = nullptr;
    QString name;
    QStringList candidates;
};

LongOption FindLong(const QList<QCommandLineOption>& options, const QString& name) {
    LongOption found;
    if (name.isEmpty()) return found;
    // One letter is a short name, never a long one ("--q" is not "-q").
    for (const QCommandLineOption& option : options)
        if (name.size() > 1 && option.names().contains(name)) return {&option, name, {}};
    const QCommandLineOption* first = nullptr;
    bool ambiguous = false;
    for (const QCommandLineOption& option : options)
        for (const QString& each : option.names()) {
            if (each.size() < 2 || !each.startsWith(name)) continue;
            found.candidates.append(each);
            if (!first) {
                first = &option;
                found.name = each;
            } else if (first != &option) {
                ambiguous = true;
            }
        }
    if (!ambiguous) found.option = first;
    return found;
}

QString Ambiguous(const QString& word, const QStringList& candidates) {
    QString text = QStringLiteral("option '%1' is ambiguous; possibilities:").arg(word);
    for (const QString& name : candidates) text += QStringLiteral(" '--%1'").arg(name);
    return text;
}

}  // namespace

CheckedArguments CheckOptions(const QStringList& arguments,
                              const QList<QCommandLineOption>& options) {
    CheckedArguments checked{{}, arguments};
    const auto error = [](const QString& text) { return CheckedArguments{text, {}}; };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        const bool hasNext = i + 1 < arguments.size();
        if (word == QLatin1String("--")) break;
        if (word.startsWith(QLatin1String("--"))) {
            const qsizetype equals = word.indexOf(u'=');
            const QString given = word.mid(2, equals < 0 ? -1 : equals - 2);
            const LongOption found = FindLong(options, given);
            if (!found.option && found.candidates.size() > 1)
                return error(Ambiguous(word, found.candidates));
            if (!found.option) return error(QStringLiteral("unrecognized option '%1'").arg(word));
            const QString& name = found.name;
            if (!TakesValue(*found.option) && equals >= 0)
                return error(QStringLiteral("option '--%1' doesn't allow an argument").arg(name));
            checked.arguments[i] = "--" + name + (equals < 0 ? QString() : word.mid(equals));
            if (TakesValue(*found.option) && equals < 0) {
                if (!hasNext)
                    return error(QStringLiteral("option '--%1' requires an argument").arg(name));
                ++i;  // the value, whatever it looks like
            }
        } else if (word.size() > 1 && word.startsWith(u'-')) {
            for (qsizetype at = 1; at < word.size(); ++at) {
                const QCommandLineOption* option = Find(options, word.mid(at, 1));
                if (!option)
                    return error(QStringLiteral("invalid option -- '%1'").arg(word.at(at)));
                if (!TakesValue(*option)) continue;
                if (at + 1 == word.size()) {  // the value is the next word
                    if (!hasNext)
                        return error(
                            QStringLiteral("option requires an argument -- '%1'").arg(word.at(at)));
                    ++i;
                }
                break;  // the rest of the word is the value
            }
        }
    }
    return checked;
}

}  // namespace qn::cli
