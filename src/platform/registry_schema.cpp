// The registry's tables: their layout, their creation and the format check.

#include "platform/registry_schema.h"

#include <sqlite3.h>

#include "platform/registry_file.h"
#include "platform/registry_statement.h"
#include "platform/registry_types.h"
#include "platform/runtime_error.h"

namespace qn {

namespace {

constexpr int kSchemaVersion = 1;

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

}  // namespace

void ensureRegistrySchema(RegistryFile& file) {
    const QString doing = QStringLiteral("Opening the registry");
    // Durable once committed, also across a power cut.
    RegistryStatement(file, "PRAGMA synchronous = FULL", doing).run();
    // Version and table count come from one statement, so from one snapshot: read apart, a
    // writer creating the schema in between would make a new registry look foreign.
    auto state = [&] {
        RegistryStatement query(file,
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
                    .arg(file.path()));
        }
        return version;
    };
    qint64 current = state();
    if (current == 0) {
        // A new file. WAL lets readers go on while a writer commits; when another process
        // holds the file open the switch may be refused, and the rollback journal (with the
        // busy timeout) is just as safe, only slower.
        sqlite3_exec(file.handle(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
        RegistryTransaction transaction(file, RegistryTransaction::Write, doing);
        current = state();
        if (current == 0) {
            char* message = nullptr;
            int rc = sqlite3_exec(file.handle(), kSchema, nullptr, nullptr, &message);
            sqlite3_free(message);
            if (rc != SQLITE_OK) file.fail(rc, doing);
            current = kSchemaVersion;
        }
        transaction.commit();
    }
    if (current != kSchemaVersion) {
        throw RuntimeError(ERROR_BADDB,
                           QStringLiteral("The registry file \"%1\" has format %2; this program "
                                          "reads format %3 only.")
                               .arg(file.path())
                               .arg(current)
                               .arg(kSchemaVersion));
    }
}

}  // namespace qn
