#pragma once
// The per-user settings store: named text values addressed by application, section and key,
// kept in the registry where Windows keeps them:
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<application>\<section>, one REG_SZ
// value (UTF-8 bytes) per key. A store that refuses a read or write throws RuntimeError.

#include <QString>

namespace qn {

// The stored text, or `defaultText` when the key or its section is missing. Never creates
// anything.
QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultText);
// Creates the section and the key when needed and replaces the old value.
void SaveSetting(const QString& appName, const QString& section, const QString& key,
                 const QString& value);

// This program's settings: application "Velmarist", section "Quennivar".
QString ReadSetting(const QString& key, const QString& defaultText);
void WriteSetting(const QString& key, const QString& value);

// A read value as the language runtime converts it to a boolean: "True"/"False" in any case,
// or a number (0 is false, anything else true; spaces around it and decimals allowed).
// Any other text throws err::typeMismatch().
bool SettingToBool(const QString& value);

}  // namespace qn
