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

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

#include "platform/runtime_error.h"

struct sqlite3;

namespace qn {

enum RegType : quint32 {
    REG_NONE = 0,
    REG_SZ = 1,
    REG_EXPAND_SZ = 2,
    REG_BINARY = 3,
    REG_DWORD = 4,
    REG_MULTI_SZ = 7,
    REG_QWORD = 11,
};

// Windows error codes, as the registry calls return them.
constexpr long ERROR_SUCCESS = 0;
constexpr long ERROR_FILE_NOT_FOUND = 2;
constexpr long ERROR_ACCESS_DENIED = 5;
constexpr long ERROR_INVALID_HANDLE = 6;
constexpr long ERROR_DISK_FULL = 112;
constexpr long ERROR_BAD_PATHNAME = 161;
constexpr long ERROR_BUSY = 170;
constexpr long ERROR_BADDB = 1009;
constexpr long ERROR_CANTOPEN = 1011;
constexpr long ERROR_REGISTRY_CORRUPT = 1015;
constexpr long ERROR_REGISTRY_IO_FAILED = 1016;

struct RegValue {
    RegType type = REG_NONE;
    QByteArray data;
    friend bool operator==(const RegValue&, const RegValue&) = default;
};

// One connection to a registry file. Faults throw RuntimeError whose number is the Windows
// error code above and whose description names the file. Not shared between threads.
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
    const QString& databasePath() const { return path_; }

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
    class Statement;
    class Transaction;

    // The open connection; nullptr when the file is missing and `create` is false.
    sqlite3* connection(bool create);
    void ensureSchema();
    std::optional<qint64> findKey(const QString& keyPath);
    // The names a query selects for the key (its values or its sub-keys), in creation order.
    QStringList namesBelow(const QString& keyPath, const char* sql);
    qint64 makeKey(const QString& keyPath);
    [[noreturn]] void fail(int sqliteCode, const QString& doing) const;

    QString path_;
    std::chrono::milliseconds busyTimeout_;
    sqlite3* db_ = nullptr;
};

// A key handle of the Windows-like calls below.
struct RegKey {
    QString databasePath;
    QString path;
    bool open = false;
};

// The Windows calls, on this user's registry (HKEY_CURRENT_USER). They return ERROR_SUCCESS
// or a Windows error code and never throw.
long RegCreateKeyEx(const QString& subKey, RegKey* key);
long RegOpenKeyEx(const QString& subKey, RegKey* key);  // ERROR_FILE_NOT_FOUND when missing
long RegSetValueEx(const RegKey& key, const QString& valueName, RegType type,
                   const QByteArray& data);
long RegQueryValueEx(const RegKey& key, const QString& valueName, RegType* type, QByteArray* data);
long RegDeleteValue(const RegKey& key, const QString& valueName);
long RegCloseKey(RegKey& key);

// "REG_SZ" and the like; RegTypeFromName accepts them case-insensitively.
QString RegTypeName(RegType type);
std::optional<RegType> RegTypeFromName(const QString& name);
// The data as reg.exe shows it: texts as text with every byte that is not printable shown as
// \xNN (and "\" as "\\"), so a scrambled value stays visible; numbers in hex; binary as hex.
QString RegDataDisplay(RegType type, const QByteArray& data);

}  // namespace qn
