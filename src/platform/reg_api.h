#pragma once
// The Windows registry calls (RegCreateKeyEx, RegSetValueEx and the like) on this user's
// registry, HKEY_CURRENT_USER.

#include <QByteArray>
#include <QString>

#include "platform/registry_types.h"

namespace qn {

// A key handle of the calls below.
struct RegKey {
    QString databasePath;
    QString path;
    bool open = false;
};

// They return ERROR_SUCCESS or a Windows error code and never throw.
long RegCreateKeyEx(const QString& subKey, RegKey* key);
long RegOpenKeyEx(const QString& subKey, RegKey* key);  // ERROR_FILE_NOT_FOUND when missing
long RegSetValueEx(const RegKey& key, const QString& valueName, RegType type,
                   const QByteArray& data);
long RegQueryValueEx(const RegKey& key, const QString& valueName, RegType* type, QByteArray* data);
long RegDeleteValue(const RegKey& key, const QString& valueName);
long RegCloseKey(RegKey& key);

// What went wrong in the last call above on this thread that reached the registry, in the
// user's words and naming the file ("the settings file "/x/registry.sqlite3" is read-only");
// empty when it succeeded.
QString RegLastErrorText();

}  // namespace qn
