// The registry's key tree: finding, making and deleting keys and their values.

#include "platform/registry.h"

#include <sqlite3.h>

#include "platform/registry_schema.h"
#include "platform/registry_statement.h"

namespace qn {

namespace {

// Builds the key name shown in messages, for example "Software\A" shows as
// "HKEY_CURRENT_USER\Software\A" and "" as "HKEY_CURRENT_USER".
QString displayKey(const QString& keyPath) {
    return keyPath.isEmpty() ? QStringLiteral("HKEY_CURRENT_USER")
                             : QStringLiteral("HKEY_CURRENT_USER\\") + keyPath;
}

QString displayValue(const QString& keyPath, const QString& valueName) {
    // The empty name is the default value and is shown as "(Default)".
    return QStringLiteral("value \"%1\" of %2")
        .arg(valueName.isEmpty() ? QStringLiteral("(Default)") : valueName, displayKey(keyPath));
}

// "A\B\" -> {"A", "B"}; "" is the root. An empty name inside the path is refused.
QStringList splitKeyPath(const QString& keyPath) {
    QString path = keyPath;
    // Only one trailing backslash is dropped: "A\B\" is the key "A\B", and "\" is the root.
    // "A\B\\" still ends in an empty part and is refused.
    if (path.endsWith(u'\\')) path.chop(1);
    if (path.isEmpty()) return {};
    // A leading "\A" or a doubled "A\\B" yields an empty part here and throws ERROR_BAD_PATHNAME.
    QStringList parts = path.split(u'\\');
    for (const QString& part : parts) {
        if (part.isEmpty())
            throw RuntimeError(ERROR_BAD_PATHNAME,
                               QStringLiteral("Invalid registry key path \"%1\".").arg(keyPath));
    }
    return parts;
}

QString fold(const QString& name) {
    // Both "Software" and "SOFTWARE" fold to the same text, so they match one row through the fold
    // columns and their UNIQUE constraints.
    return name.toCaseFolded();
}

}  // namespace

Registry::Registry(QString databasePath, std::chrono::milliseconds busyTimeout)
    : file_(std::move(databasePath), busyTimeout) {}

// Delegates with the default busy timeout.
Registry::Registry() : Registry(defaultDatabasePath()) {}

Registry::~Registry() = default;

QString Registry::defaultDatabasePath() {
    return RegistryFile::defaultPath();
}

std::optional<qint64> Registry::findKey(const QString& keyPath) {
    // Walks from the root one part at a time, each lookup matching (parent id, folded name). For
    // "Software\A" it finds Software under the root, then A under Software's id. The first missing
    // part ends the walk with nullopt.
    qint64 id = kRootKey;
    for (const QString& part : splitKeyPath(keyPath)) {
        RegistryStatement query(file_, "SELECT id FROM reg_keys WHERE parent = ?1 AND fold = ?2",
                                QStringLiteral("Reading %1").arg(displayKey(keyPath)));
        query.bind(1, id).bind(2, fold(part));
        if (!query.step()) return std::nullopt;
        id = query.integer(0);
    }
    return id;
}

qint64 Registry::makeKey(const QString& keyPath) {
    const QString doing = QStringLiteral("Creating %1").arg(displayKey(keyPath));
    qint64 id = kRootKey;
    for (const QString& part : splitKeyPath(keyPath)) {
        // ON CONFLICT DO NOTHING leaves an existing key, and its first spelling, untouched.
        RegistryStatement insert(file_,
                                 "INSERT INTO reg_keys (parent, name, fold) VALUES (?1, ?2, ?3) "
                                 "ON CONFLICT (parent, fold) DO NOTHING",
                                 doing);
        insert.bind(1, id).bind(2, part).bind(3, fold(part)).run();
        // The id is read back with a SELECT rather than from the insert, because on a conflict no
        // row is inserted and the existing row's id is needed.
        RegistryStatement query(file_, "SELECT id FROM reg_keys WHERE parent = ?1 AND fold = ?2",
                                doing);
        query.bind(1, id).bind(2, fold(part));
        // The row was inserted or found within this same transaction, so its absence means a
        // damaged file. fail() never returns, so integer(0) is not reached.
        if (!query.step()) file_.fail(SQLITE_CORRUPT, doing);
        id = query.integer(0);
    }
    return id;
}

void Registry::createKey(const QString& keyPath) {
    // Validates the path only, so a bad path throws before the file is created or opened.
    splitKeyPath(keyPath);
    // With create set, open() returns a connection or throws, so its result needs no check.
    file_.open(true);
    RegistryTransaction transaction(file_, RegistryTransaction::Write,
                                    QStringLiteral("Creating %1").arg(displayKey(keyPath)));
    makeKey(keyPath);
    transaction.commit();
}

bool Registry::keyExists(const QString& keyPath) {
    splitKeyPath(keyPath);
    // A missing file returns nullptr here, so the key does not exist and nothing is created.
    if (!file_.open(false)) return false;
    RegistryTransaction transaction(file_, RegistryTransaction::Read,
                                    QStringLiteral("Reading %1").arg(displayKey(keyPath)));
    return findKey(keyPath).has_value();
}

void Registry::setValue(const QString& keyPath, const QString& valueName, RegType type,
                        const QByteArray& data) {
    splitKeyPath(keyPath);
    file_.open(true);
    const QString doing = QStringLiteral("Writing %1").arg(displayValue(keyPath, valueName));
    RegistryTransaction transaction(file_, RegistryTransaction::Write, doing);
    // The key is made inside the value's write transaction, so the new key and the value appear
    // together or not at all.
    qint64 key = makeKey(keyPath);
    // On a conflict only type and data change, so the row id (the value's place in valueNames) and
    // the stored spelling of the name stay.
    RegistryStatement upsert(file_,
                             "INSERT INTO reg_values (key, name, fold, type, data) "
                             "VALUES (?1, ?2, ?3, ?4, ?5) "
                             "ON CONFLICT (key, fold) DO UPDATE SET type = ?4, data = ?5",
                             doing);
    upsert.bind(1, key).bind(2, valueName).bind(3, fold(valueName)).bind(4, qint64(type));
    upsert.bindBlob(5, data).run();
    transaction.commit();
}

std::optional<RegValue> Registry::queryValue(const QString& keyPath, const QString& valueName) {
    splitKeyPath(keyPath);
    if (!file_.open(false)) return std::nullopt;
    const QString doing = QStringLiteral("Reading %1").arg(displayValue(keyPath, valueName));
    RegistryTransaction transaction(file_, RegistryTransaction::Read, doing);
    std::optional<qint64> key = findKey(keyPath);
    if (!key) return std::nullopt;
    RegistryStatement query(file_, "SELECT type, data FROM reg_values WHERE key = ?1 AND fold = ?2",
                            doing);
    query.bind(1, *key).bind(2, fold(valueName));
    if (!query.step()) return std::nullopt;
    // The type is stored as an integer and converted back through quint32 to RegType.
    return RegValue{RegType(quint32(query.integer(0))), query.blob(1)};
}

// `sql` must take the key id as ?1 and select one text column.
QStringList Registry::namesBelow(const QString& keyPath, const char* sql) {
    splitKeyPath(keyPath);
    if (!file_.open(false)) return {};
    const QString doing = QStringLiteral("Reading %1").arg(displayKey(keyPath));
    RegistryTransaction transaction(file_, RegistryTransaction::Read, doing);
    std::optional<qint64> key = findKey(keyPath);
    if (!key) return {};
    RegistryStatement query(file_, sql, doing);
    query.bind(1, *key);
    QStringList names;
    while (query.step()) names << query.text(0);
    return names;
}

QStringList Registry::valueNames(const QString& keyPath) {
    // Ordering by row id gives the order in which the rows were inserted.
    return namesBelow(keyPath, "SELECT name FROM reg_values WHERE key = ?1 ORDER BY id");
}

QStringList Registry::subKeys(const QString& keyPath) {
    return namesBelow(keyPath, "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY id");
}

bool Registry::deleteValue(const QString& keyPath, const QString& valueName) {
    splitKeyPath(keyPath);
    // open(false): deleting from a missing file does not create it.
    if (!file_.open(false)) return false;
    const QString doing = QStringLiteral("Deleting %1").arg(displayValue(keyPath, valueName));
    RegistryTransaction transaction(file_, RegistryTransaction::Write, doing);
    std::optional<qint64> key = findKey(keyPath);
    if (!key) return false;
    RegistryStatement remove(file_, "DELETE FROM reg_values WHERE key = ?1 AND fold = ?2", doing);
    remove.bind(1, *key).bind(2, fold(valueName)).run();
    // Read right after the DELETE and before the commit, so it counts only rows this statement
    // removed. 0 means there was no such value.
    bool removed = sqlite3_changes(file_.handle()) > 0;
    transaction.commit();
    return removed;
}

bool Registry::deleteKey(const QString& keyPath) {
    // Both "" and "\" split to no parts, which is the root.
    if (splitKeyPath(keyPath).isEmpty())
        throw RuntimeError(ERROR_ACCESS_DENIED,
                           QStringLiteral("HKEY_CURRENT_USER itself cannot be deleted."));
    if (!file_.open(false)) return false;
    const QString doing = QStringLiteral("Deleting %1").arg(displayKey(keyPath));
    RegistryTransaction transaction(file_, RegistryTransaction::Write, doing);
    std::optional<qint64> key = findKey(keyPath);
    if (!key) return false;
    // Collects the key and every descendant: starting from ?1, each step adds the children of the
    // ids already found.
    const char* subtree =
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
        "SELECT reg_keys.id FROM reg_keys JOIN sub ON reg_keys.parent = sub.id) ";
    // Values are deleted first, while the key rows the walk follows still exist. Deleting the keys
    // first would leave the walk with only ?1, and the sub-keys' values would remain.
    RegistryStatement values(file_,
                             QByteArray(subtree)
                                 .append("DELETE FROM reg_values WHERE key IN (SELECT id FROM sub)")
                                 .constData(),
                             doing);
    values.bind(1, *key).run();
    RegistryStatement keys(file_,
                           QByteArray(subtree)
                               .append("DELETE FROM reg_keys WHERE id IN (SELECT id FROM sub)")
                               .constData(),
                           doing);
    keys.bind(1, *key).run();
    transaction.commit();
    return true;
}

}  // namespace qn
