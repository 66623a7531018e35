/*
 * Maps settings onto the registry: sectionKey builds one key per application and section, and each
 * setting is a value in it holding UTF-8 text. ReadSetting and WriteSetting fix this program's
 * application and section, and SettingToBool converts the read text.
 */
#include "platform/settings_store.h"

#include "platform/registry.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {

const QString kAppName = QStringLiteral("Velmarist");
const QString kSection = QStringLiteral("Quennivar");

QString sectionKey(const QString& appName, const QString& section) {
    return QStringLiteral("Software\\VB and VBA Program Settings\\%1\\%2").arg(appName, section);
}

}  // namespace

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultText) {
    Registry registry;
    std::optional<RegValue> value = registry.queryValue(sectionKey(appName, section), key);
    if (!value) return defaultText;
    // The bytes are read as UTF-8 whatever the value's stored type; SaveSetting writes them as
    // REG_SZ.
    return QString::fromUtf8(value->data);
}

void SaveSetting(const QString& appName, const QString& section, const QString& key,
                 const QString& value) {
    Registry registry;
    registry.setValue(sectionKey(appName, section), key, REG_SZ, value.toUtf8());
}

QString ReadSetting(const QString& key, const QString& defaultText) {
    return GetSetting(kAppName, kSection, key, defaultText);
}

void WriteSetting(const QString& key, const QString& value) {
    SaveSetting(kAppName, kSection, key, value);
}

bool SettingToBool(const QString& value) {
    const QString text = value.trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) return false;
    // Digits with an optional sign, point and exponent; no hex, no "inf" or "nan".
    bool ok = false;
    double number = 0;
    // Examples: "1e3" gives 1000 and true, "-0.0" gives 0 and false; "nan" and "0x1" are refused
    // before parsing.
    if (!text.isEmpty() && !text.contains(QLatin1Char('x'), Qt::CaseInsensitive) &&
        !text.contains(QLatin1Char('n'), Qt::CaseInsensitive))
        number = text.toDouble(&ok);
    // Empty text also ends here, so an empty setting is a type mismatch, not false.
    if (!ok) throw err::typeMismatch();
    return number != 0;
}

}  // namespace qn
