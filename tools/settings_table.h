#pragma once
// The settings a user changes by hand, by the names the README gives them: where each is stored,
// what it holds, its default, and the check a new value must pass before it is stored.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qn::settings {

enum class ValueKind {
    PositiveNumber,  // a whole number above 0
    Folder,          // an existing folder, stored as an absolute path
    FilePath,        // a file in an existing folder, stored as an absolute path
    Choice,          // one of `choices`
};

struct Setting {
    QString name;       // as the README names it
    QString storedKey;  // the value's name in the registry
    ValueKind kind;
    QStringList choices;     // for Choice
    QString defaultValue;    // what `get` gives for an unset setting; empty when none
    QString defaultMeaning;  // what an unset setting does, when that is no single value
    QString description;     // one line
};

// Every setting, in the order `list` shows them. OutputFolder's default is this user's desktop.
const std::vector<Setting>& Settings();

// The setting called `name`, in any case.
const Setting* FindSetting(const QString& name);

// The text to store for `value`, or the reason it is refused in `refusal`. Relative paths are
// taken from `workingFolder`.
struct Checked {
    std::optional<QString> stored;
    QString refusal;
};
Checked CheckValue(const Setting& setting, const QString& value, const QString& workingFolder);

}  // namespace qn::settings
