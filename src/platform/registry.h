#pragma once
// The per-user registry: HKEY_CURRENT_USER kept in one SQLite file.
//
// Key paths are registry paths relative to HKEY_CURRENT_USER with "\" separators
// ("Software\Velmarist PDF Writer"); they are not file paths. Key and value names compare
// case-insensitively (Unicode case folding) and keep the spelling first written. Data is kept
// as the exact bytes given, with its type. The empty value name is the key's default value.
//
// The file is $QUENNIVAR_REGISTRY when set, else $XDG_CONFIG_HOME/quennivar/registry.sqlite3
// (XDG_CONFIG_HOME defaulting to ~/.config). Each value is written in its own transaction, so
// another process reading at the same time sees the old or the new value, never a torn one.
// The Windows-style calls (RegCreateKeyEx and the like) are in platform/reg_api.h.

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include "platform/registry_file.h"
#include "platform/registry_types.h"
#include "platform/runtime_error.h"

namespace qn {

// One connection to a registry file. Faults throw RuntimeError whose number is a Windows error
// code of registry_types.h and whose description names the file; those of the file itself are
// RegistryError, with the cause in the user's words. Not shared between threads.
class Registry {
  public:
    static constexpr std::chrono::milliseconds kDefaultBusyTimeout{5000};

    // Opens (lazily: on first use) the registry kept in `databasePath`. A write creates the
    // file (mode 0600) and any missing folders (mode 0700); a read of a missing file finds
    // nothing and creates nothing.
    explicit Registry(QString databasePath,
                      std::chrono::milliseconds busyTimeout = kDefaultBusyTimeout);
    // The registry of this user, at defaultDatabasePath().
    Registry();
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    static QString defaultDatabasePath();
    const QString& databasePath() const { return file_.path(); }

    // Creates the key and every missing parent.
    void createKey(const QString& keyPath);
    bool keyExists(const QString& keyPath);
    // Creates the key when missing, then writes the value in one transaction. A new value goes
    // last in valueNames(); replacing a value keeps its place and the name's first spelling.
    void setValue(const QString& keyPath, const QString& valueName, RegType type,
                  const QByteArray& data);
    std::optional<RegValue> queryValue(const QString& keyPath, const QString& valueName);
    // In the order the values were first written. Empty for a missing key.
    QStringList valueNames(const QString& keyPath);
    // Names of the direct sub-keys, in creation order. Empty for a missing key.
    QStringList subKeys(const QString& keyPath);
    // Each answers whether there was something to delete. deleteKey removes all sub-keys.
    bool deleteValue(const QString& keyPath, const QString& valueName);
    bool deleteKey(const QString& keyPath);

  private:
    std::optional<qint64> findKey(const QString& keyPath);
    // The names a query selects for the key (its values or its sub-keys), in creation order.
    QStringList namesBelow(const QString& keyPath, const char* sql);
    qint64 makeKey(const QString& keyPath);

    RegistryFile file_;
};

}  // namespace qn
