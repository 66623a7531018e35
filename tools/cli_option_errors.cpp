// Finding the option error the parser would stop at, and saying it in getopt's words.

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

}  // namespace

QString OptionError(const QStringList& arguments, const QList<QCommandLineOption>& options) {
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments[i];
        const bool hasNext = i + 1 < arguments.size();
        if (word == QLatin1String("--")) return {};
        if (word.startsWith(QLatin1String("--"))) {
            const qsizetype equals = word.indexOf(u'=');
            const QString name = word.mid(2, equals < 0 ? -1 : equals - 2);
            const QCommandLineOption* option = Find(options, name);
            if (!option || name.size() < 2)
                return QStringLiteral("unrecognized option '%1'").arg(word);
            if (!TakesValue(*option) && equals >= 0)
                return QStringLiteral("option '--%1' doesn't allow an argument").arg(name);
            if (TakesValue(*option) && equals < 0) {
                if (!hasNext) return QStringLiteral("option '--%1' requires an argument").arg(name);
                ++i;  // the value, whatever it looks like
            }
        } else if (word.size() > 1 && word.startsWith(u'-')) {
            for (qsizetype at = 1; at < word.size(); ++at) {
                const QCommandLineOption* option = Find(options, word.mid(at, 1));
                if (!option) return QStringLiteral("invalid option -- '%1'").arg(word.at(at));
                if (!TakesValue(*option)) continue;
                if (at + 1 == word.size()) {  // the value is the next word
                    if (!hasNext)
                        return QStringLiteral("option requires an argument -- '%1'")
                            .arg(word.at(at));
                    ++i;
                }
                break;  // the rest of the word is the value
            }
        }
    }
    return {};
}

}  // namespace qn::cli
