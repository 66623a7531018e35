#include "platform/registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QtEndian>
#include <cerrno>
#include <cstring>

namespace qn {

namespace {

constexpr int kSchemaVersion = 1;
constexpr qint64 kRootKey = 1;
constexpr long ERROR_INVALID_PARAMETER = 87;

// Keys form a tree below one root row (HKEY_CURRENT_USER). `fold` holds the case-folded name
// that makes lookups case-insensitive; `name` keeps the first spelling. Values keep their
// insertion order through their row id, which an upsert leaves unchanged.
constexpr const char* kSchema = R"sql(
CREATE TABLE reg_keys (
    id INTEGER PRIMARY KEY,
    parent INTEGER,
    name TEXT NOT NULL,
    fold TEXT NOT NULL,
    UNIQUE (parent, fold)
);
INSERT INTO reg_keys (id, parent, name, fold) VALUES (1, NULL, 'HKEY_CURRENT_USER', '');
CREATE TABLE reg_values (
    id INTEGER PRIMARY KEY,
    key INTEGER NOT NULL,
    name TEXT NOT NULL,
    fold TEXT NOT NULL,
    type INTEGER NOT NULL,
    data BLOB NOT NULL,
    UNIQUE (key, fold)
);
PRAGMA user_version = 1;
)sql";

QString displayKey(const QString& keyPath) {
    return keyPath.isEmpty() ? QStringLiteral("HKEY_CURRENT_USER")
                             : QStringLiteral("HKEY_CURRENT_USER\\") + keyPath;
}

QString displayValue(const QString& keyPath, const QString& valueName) {
    return QStringLiteral("value \"%1\" of %2")
        .arg(valueName.isEmpty() ? QStringLiteral("(Default)") : valueName, displayKey(keyPath));
}

// "A\B\" -> {"A", "B"}; "" is the root. An empty name inside the path is refused.
QStringList splitKeyPath(const QString& keyPath) {
    QString path = keyPath;
    if (path.endsWith(u'\\')) path.chop(1);
    if (path.isEmpty()) return {};
    QStringList parts = path.split(u'\\');
    for (const QString& part : parts) {
        if (part.isEmpty())
            throw RuntimeError(ERROR_BAD_PATHNAME,
                               QStringLiteral("Invalid registry key path \"%1\".").arg(keyPath));
    }
    return parts;
}

QString fold(const QString& name) {
    return name.toCaseFolded();
}

// Creates each missing folder of `dir` with mode 0700.
bool makeFolders(const QString& dir) {
    if (dir.isEmpty() || QFileInfo(dir).isDir()) return true;
    if (!makeFolders(QFileInfo(dir).path())) return false;
    return ::mkdir(QFile::encodeName(dir).constData(), 0700) == 0 || errno == EEXIST;
}

long winErrorForErrno(int error) {
    return (error == EACCES || error == EPERM || error == EROFS) ? ERROR_ACCESS_DENIED
                                                                 : ERROR_CANTOPEN;
}

}  // namespace

// A prepared statement that throws on any fault.
class Registry::Statement {
  public:
    Statement(Registry& registry, const char* sql, const QString& doing)
        : registry_(registry), doing_(doing) {
        int rc = sqlite3_prepare_v2(registry_.db_, sql, -1, &stmt_, nullptr);
        if (rc != SQLITE_OK) registry_.fail(rc, doing_);
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int index, const QString& text) {
        QByteArray utf8 = text.toUtf8();
        return check(
            sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
    }
    Statement& bind(int index, qint64 number) {
        return check(sqlite3_bind_int64(stmt_, index, number));
    }
    Statement& bindBlob(int index, const QByteArray& data) {
        // A zero-length blob, never NULL, for empty data.
        static const char kEmpty = 0;
        const char* bytes = data.isEmpty() ? &kEmpty : data.constData();
        return check(sqlite3_bind_blob(stmt_, index, bytes, int(data.size()), SQLITE_TRANSIENT));
    }

    // True while there is a row.
    bool step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        registry_.fail(rc, doing_);
    }
    void run() {
        while (step()) {
        }
    }

    qint64 integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    QString text(int column) const {
        auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt_, column));
    }
    QByteArray blob(int column) const {
        auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        int size = sqlite3_column_bytes(stmt_, column);
        return size > 0 ? QByteArray(bytes, size) : QByteArray("");
    }

  private:
    Statement& check(int rc) {
        if (rc != SQLITE_OK) registry_.fail(rc, doing_);
        return *this;
    }

    Registry& registry_;
    QString doing_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A transaction rolled back unless committed. Writers take the write lock at once
// (BEGIN IMMEDIATE), so the busy timeout applies and no read lock has to be upgraded.
class Registry::Transaction {
  public:
    enum Kind { Read, Write };
    Transaction(Registry& registry, Kind kind, const QString& doing)
        : registry_(registry), doing_(doing) {
        Statement(registry_, kind == Write ? "BEGIN IMMEDIATE" : "BEGIN", doing_).run();
        active_ = true;
    }
    ~Transaction() {
        if (active_) sqlite3_exec(registry_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        Statement(registry_, "COMMIT", doing_).run();
        active_ = false;
    }

  private:
    Registry& registry_;
    QString doing_;
    bool active_ = false;
};

Registry::Registry(QString databasePath, std::chrono::milliseconds busyTimeout)
    : path_(std::move(databasePath)), busyTimeout_(busyTimeout) {}

Registry::Registry() : Registry(defaultDatabasePath()) {}

Registry::~Registry() {
    if (db_) sqlite3_close_v2(db_);
}

QString Registry::defaultDatabasePath() {
    QString explicitPath = qEnvironmentVariable("QUENNIVAR_REGISTRY");
    if (!explicitPath.isEmpty()) return explicitPath;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are invalid by the XDG rules and are ignored.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/quennivar/registry.sqlite3");
}

void Registry::fail(int sqliteCode, const QString& doing) const {
    const char* detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(sqliteCode);
    long number = ERROR_REGISTRY_IO_FAILED;
    QString meaning = QStringLiteral("could not be read or written");
    switch (sqliteCode & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_ERROR:
            number = ERROR_BADDB;
            meaning = QStringLiteral("is not a registry database or is damaged");
            break;
        case SQLITE_CORRUPT:
            number = ERROR_REGISTRY_CORRUPT;
            meaning = QStringLiteral("is corrupt");
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            number = ERROR_BUSY;
            meaning = QStringLiteral("stayed locked by another program for %1 seconds")
                          .arg(double(busyTimeout_.count()) / 1000.0);
            break;
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_AUTH:
            number = ERROR_ACCESS_DENIED;
            meaning = QStringLiteral("may not be written");
            break;
        case SQLITE_CANTOPEN:
            number = winErrorForErrno(db_ ? sqlite3_system_errno(db_) : 0);
            meaning = QStringLiteral("cannot be opened");
            break;
        case SQLITE_FULL:
            number = ERROR_DISK_FULL;
            meaning = QStringLiteral("cannot grow: the disk is full");
            break;
        default:
            break;
    }
    throw RuntimeError(int(number), QStringLiteral("%1: the registry file \"%2\" %3 (%4).")
                                        .arg(doing, path_, meaning, QString::fromUtf8(detail)));
}

sqlite3* Registry::connection(bool create) {
    if (db_) return db_;
    QByteArray file = QFile::encodeName(path_);
    if (path_.isEmpty())
        throw RuntimeError(ERROR_CANTOPEN, QStringLiteral("No registry file is named."));
    struct stat info {};
    if (::stat(file.constData(), &info) != 0) {
        int error = errno;
        if (error == ENOENT && !create) return nullptr;
        if (error != ENOENT) {
            throw RuntimeError(int(winErrorForErrno(error)),
                               QStringLiteral("The registry file \"%1\" cannot be opened (%2).")
                                   .arg(path_, QString::fromLocal8Bit(std::strerror(error))));
        }
        // Create it ourselves so it is private to the user from the first byte on.
        QString folder = QFileInfo(path_).path();
        int fd = -1;
        if (makeFolders(folder))
            fd = ::open(file.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            error = errno;
            throw RuntimeError(int(winErrorForErrno(error)),
                               QStringLiteral("The registry file \"%1\" cannot be created (%2).")
                                   .arg(path_, QString::fromLocal8Bit(std::strerror(error))));
        }
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ::close(fd);
        }
    }

    int rc = sqlite3_open_v2(file.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        try {
            fail(rc, QStringLiteral("Opening the registry"));
        } catch (...) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw;
        }
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, int(busyTimeout_.count()));
    try {
        ensureSchema();
    } catch (...) {
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw;
    }
    return db_;
}

void Registry::ensureSchema() {
    const QString doing = QStringLiteral("Opening the registry");
    // Durable once committed, also across a power cut.
    Statement(*this, "PRAGMA synchronous = FULL", doing).run();
    // Version and table count come from one statement, so from one snapshot: read apart, a
    // writer creating the schema in between would make a new registry look foreign.
    auto state = [&] {
        Statement query(*this,
                        "SELECT (SELECT user_version FROM pragma_user_version), "
                        "(SELECT count(*) FROM sqlite_master)",
                        doing);
        query.step();
        qint64 version = query.integer(0);
        if (version == 0 && query.integer(1) != 0) {
            // Leave another program's database exactly as it is.
            throw RuntimeError(
                ERROR_BADDB,
                QStringLiteral("The file \"%1\" holds another database, not a registry.")
                    .arg(path_));
        }
        return version;
    };
    qint64 current = state();
    if (current == 0) {
        // A new file. WAL lets readers go on while a writer commits; when another process
        // holds the file open the switch may be refused, and the rollback journal (with the
        // busy timeout) is just as safe, only slower.
        sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        Transaction transaction(*this, Transaction::Write, doing);
        current = state();
        if (current == 0) {
            char* message = nullptr;
            int rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, &message);
            sqlite3_free(message);
            if (rc != SQLITE_OK) fail(rc, doing);
            current = kSchemaVersion;
        }
        transaction.commit();
    }
    if (current != kSchemaVersion) {
        throw RuntimeError(ERROR_BADDB,
                           QStringLiteral("The registry file \"%1\" has format %2; this program "
                                          "reads format %3 only.")
                               .arg(path_)
                               .arg(current)
                               .arg(kSchemaVersion));
    }
}

std::optional<qint64> Registry::findKey(const QString& keyPath) {
    qint64 id = kRootKey;
    for (const QString& part : splitKeyPath(keyPath)) {
        Statement query(*this, "SELECT id FROM reg_keys WHERE parent = ?1 AND fold = ?2",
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
        Statement insert(*this,
                         "INSERT INTO reg_keys (parent, name, fold) VALUES (?1, ?2, ?3) "
                         "ON CONFLICT (parent, fold) DO NOTHING",
                         doing);
        insert.bind(1, id).bind(2, part).bind(3, fold(part)).run();
        Statement query(*this, "SELECT id FROM reg_keys WHERE parent = ?1 AND fold = ?2", doing);
        query.bind(1, id).bind(2, fold(part));
        if (!query.step()) fail(SQLITE_CORRUPT, doing);
        id = query.integer(0);
    }
    return id;
}

void Registry::createKey(const QString& keyPath) {
    splitKeyPath(keyPath);
    connection(true);
    Transaction transaction(*this, Transaction::Write,
                            QStringLiteral("Creating %1").arg(displayKey(keyPath)));
    makeKey(keyPath);
    transaction.commit();
}

bool Registry::keyExists(const QString& keyPath) {
    splitKeyPath(keyPath);
    if (!connection(false)) return false;
    Transaction transaction(*this, Transaction::Read,
                            QStringLiteral("Reading %1").arg(displayKey(keyPath)));
    return findKey(keyPath).has_value();
}

void Registry::setValue(const QString& keyPath, const QString& valueName, RegType type,
                        const QByteArray& data) {
    splitKeyPath(keyPath);
    connection(true);
    const QString doing = QStringLiteral("Writing %1").arg(displayValue(keyPath, valueName));
    Transaction transaction(*this, Transaction::Write, doing);
    qint64 key = makeKey(keyPath);
    Statement upsert(*this,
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
    if (!connection(false)) return std::nullopt;
    const QString doing = QStringLiteral("Reading %1").arg(displayValue(keyPath, valueName));
    Transaction transaction(*this, Transaction::Read, doing);
    std::optional<qint64> key = findKey(keyPath);
    if (!key) return std::nullopt;
    Statement query(*this, "SELECT type, data FROM reg_values WHERE key = ?1 AND fold = ?2", doing);
    query.bind(1, *key).bind(2, fold(valueName));
    if (!query.step()) return std::nullopt;
    return RegValue{RegType(quint32(query.integer(0))), query.blob(1)};
}

QStringList Registry::namesBelow(const QString& keyPath, const char* sql) {
    splitKeyPath(keyPath);
    if (!connection(false)) return {};
    const QString doing = QStringLiteral("Reading %1").arg(displayKey(keyPath));
    Transaction transaction(*this, Transaction::Read, doing);
    std::optional<qint64> key = findKey(keyPath);
    if (!key) return {};
    Statement query(*this, sql, doing);
    query.bind(1, *key);
    QStringList names;
    while (query.step()) names << query.text(0);
    return names;
}

QStringList Registry::valueNames(const QString& keyPath) {
    return namesBelow(keyPath, "SELECT name FROM reg_values WHERE key = ?1 ORDER BY id");
}

QStringList Registry::subKeys(const QString& keyPath) {
    return namesBelow(keyPath, "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY id");
}

bool Registry::deleteValue(const QString& keyPath, const QString& valueName) {
    splitKeyPath(keyPath);
    if (!connection(false)) return false;
    const QString doing = QStringLiteral("Deleting %1").arg(displayValue(keyPath, valueName));
    Transaction transaction(*this, Transaction::Write, doing);
    std::optional<qint64> key = findKey(keyPath);
    if (!key) return false;
    Statement remove(*this, "DELETE FROM reg_values WHERE key = ?1 AND fold = ?2", doing);
    remove.bind(1, *key).bind(2, fold(valueName)).run();
    bool removed = sqlite3_changes(db_) > 0;
    transaction.commit();
    return removed;
}

bool Registry::deleteKey(const QString& keyPath) {
    if (splitKeyPath(keyPath).isEmpty())
        throw RuntimeError(ERROR_ACCESS_DENIED,
                           QStringLiteral("HKEY_CURRENT_USER itself cannot be deleted."));
    if (!connection(false)) return false;
    const QString doing = QStringLiteral("Deleting %1").arg(displayKey(keyPath));
    Transaction transaction(*this, Transaction::Write, doing);
    std::optional<qint64> key = findKey(keyPath);
    if (!key) return false;
    const char* subtree =
        "WITH RECURSIVE sub(id) AS (SELECT ?1 UNION ALL "
        "SELECT reg_keys.id FROM reg_keys JOIN sub ON reg_keys.parent = sub.id) ";
    Statement values(*this,
                     QByteArray(subtree)
                         .append("DELETE FROM reg_values WHERE key IN (SELECT id FROM sub)")
                         .constData(),
                     doing);
    values.bind(1, *key).run();
    Statement keys(*this,
                   QByteArray(subtree)
                       .append("DELETE FROM reg_keys WHERE id IN (SELECT id FROM sub)")
                       .constData(),
                   doing);
    keys.bind(1, *key).run();
    transaction.commit();
    return true;
}

// ---- The Windows calls ----

namespace {

template <typename Call>
long guarded(Call call) {
    try {
        return call();
    } catch (const RuntimeError& error) {
        return error.number();
    } catch (const std::bad_alloc&) {
        return 14;  // ERROR_OUTOFMEMORY
    } catch (...) {
        return ERROR_REGISTRY_IO_FAILED;
    }
}

}  // namespace

long RegCreateKeyEx(const QString& subKey, RegKey* key) {
    if (!key) return ERROR_INVALID_PARAMETER;
    *key = RegKey{};
    return guarded([&] {
        Registry registry;
        registry.createKey(subKey);
        *key = RegKey{registry.databasePath(), subKey, true};
        return ERROR_SUCCESS;
    });
}

long RegOpenKeyEx(const QString& subKey, RegKey* key) {
    if (!key) return ERROR_INVALID_PARAMETER;
    *key = RegKey{};
    return guarded([&] {
        Registry registry;
        if (!registry.keyExists(subKey)) return ERROR_FILE_NOT_FOUND;
        *key = RegKey{registry.databasePath(), subKey, true};
        return ERROR_SUCCESS;
    });
}

long RegSetValueEx(const RegKey& key, const QString& valueName, RegType type,
                   const QByteArray& data) {
    if (!key.open) return ERROR_INVALID_HANDLE;
    return guarded([&] {
        Registry registry(key.databasePath);
        registry.setValue(key.path, valueName, type, data);
        return ERROR_SUCCESS;
    });
}

long RegQueryValueEx(const RegKey& key, const QString& valueName, RegType* type, QByteArray* data) {
    if (!key.open) return ERROR_INVALID_HANDLE;
    return guarded([&] {
        Registry registry(key.databasePath);
        std::optional<RegValue> value = registry.queryValue(key.path, valueName);
        if (!value) return ERROR_FILE_NOT_FOUND;
        if (type) *type = value->type;
        if (data) *data = value->data;
        return ERROR_SUCCESS;
    });
}

long RegDeleteValue(const RegKey& key, const QString& valueName) {
    if (!key.open) return ERROR_INVALID_HANDLE;
    return guarded([&] {
        Registry registry(key.databasePath);
        return registry.deleteValue(key.path, valueName) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

long RegCloseKey(RegKey& key) {
    if (!key.open) return ERROR_INVALID_HANDLE;
    key.open = false;
    return ERROR_SUCCESS;
}

// ---- Showing values ----

namespace {

const std::pair<RegType, const char*> kTypeNames[] = {
    {REG_NONE, "REG_NONE"},     {REG_SZ, "REG_SZ"},       {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
    {REG_BINARY, "REG_BINARY"}, {REG_DWORD, "REG_DWORD"}, {REG_MULTI_SZ, "REG_MULTI_SZ"},
    {REG_QWORD, "REG_QWORD"},
};

bool isShown(char32_t code) {
    if (code < 0x20 || code == 0x7f || (code >= 0x80 && code < 0xa0)) return false;
    return QChar::isPrint(code);
}

QString hexBytes(const QByteArray& data) {
    return QString::fromLatin1(data.toHex().toUpper());
}

// UTF-8 text with every byte that is not part of a printable character shown as \xNN.
QString escapedText(const QByteArray& data) {
    QString out;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
    const qsizetype size = data.size();
    qsizetype i = 0;
    while (i < size) {
        unsigned char lead = bytes[i];
        int length = lead < 0x80                      ? 1
                     : (lead >= 0xc2 && lead <= 0xdf) ? 2
                     : (lead >= 0xe0 && lead <= 0xef) ? 3
                     : (lead >= 0xf0 && lead <= 0xf4) ? 4
                                                      : 0;
        char32_t code = length == 1 ? lead : lead & (0x7f >> length);
        bool valid = length > 0 && i + length <= size;
        for (int k = 1; valid && k < length; ++k) {
            if ((bytes[i + k] & 0xc0) != 0x80) valid = false;
            code = (code << 6) | (bytes[i + k] & 0x3f);
        }
        if (valid && length == 3 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff)))
            valid = false;
        if (valid && length == 4 && (code < 0x10000 || code > 0x10ffff)) valid = false;

        if (valid && code == u'\\') {
            out += QStringLiteral("\\\\");
        } else if (valid && isShown(code)) {
            out += QString::fromUcs4(&code, 1);
        } else {
            int shown = valid ? length : 1;
            for (int k = 0; k < shown; ++k)
                out += QStringLiteral("\\x%1").arg(bytes[i + k], 2, 16, QLatin1Char('0'));
            length = shown;
        }
        i += length;
    }
    return out;
}

}  // namespace

QString RegTypeName(RegType type) {
    for (const auto& [known, name] : kTypeNames)
        if (known == type) return QString::fromLatin1(name);
    return QStringLiteral("REG_0x%1").arg(quint32(type), 0, 16);
}

std::optional<RegType> RegTypeFromName(const QString& name) {
    for (const auto& [known, text] : kTypeNames)
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) return known;
    return std::nullopt;
}

QString RegDataDisplay(RegType type, const QByteArray& data) {
    switch (type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
        case REG_MULTI_SZ:
            return escapedText(data);
        case REG_DWORD:
            if (data.size() != 4) return hexBytes(data);
            return QStringLiteral("0x%1").arg(qFromLittleEndian<quint32>(data.constData()), 0, 16);
        case REG_QWORD:
            if (data.size() != 8) return hexBytes(data);
            return QStringLiteral("0x%1").arg(qFromLittleEndian<quint64>(data.constData()), 0, 16);
        default:
            return hexBytes(data);
    }
}

}  // namespace qn
