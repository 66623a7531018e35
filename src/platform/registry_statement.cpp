// Statements and transactions on a registry file's connection.

#include "platform/registry_statement.h"

#include <sqlite3.h>

#include "platform/registry_file.h"

namespace qn {

RegistryStatement::RegistryStatement(RegistryFile& file, const char* sql, const QString& doing)
    : file_(file), doing_(doing) {
    // A length of -1 reads the SQL up to its terminating NUL. A failure goes to fail, which
    // throws, so the object is never built.
    int rc = sqlite3_prepare_v2(file_.handle(), sql, -1, &stmt_, nullptr);
    if (rc != SQLITE_OK) file_.fail(rc, doing_);
}

RegistryStatement::~RegistryStatement() {
    sqlite3_finalize(stmt_);
}

RegistryStatement& RegistryStatement::bind(int index, const QString& text) {
    QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, because utf8 is a local that is gone when this
    // returns.
    return check(
        sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT));
}

RegistryStatement& RegistryStatement::bind(int index, qint64 number) {
    return check(sqlite3_bind_int64(stmt_, index, number));
}

RegistryStatement& RegistryStatement::bindBlob(int index, const QByteArray& data) {
    static const char kEmpty = 0;
    // SQLite binds NULL for a null pointer, so empty data gets a valid one-byte address with size
    // 0, which stores a zero-length blob.
    const char* bytes = data.isEmpty() ? &kEmpty : data.constData();
    return check(sqlite3_bind_blob(stmt_, index, bytes, int(data.size()), SQLITE_TRANSIENT));
}

bool RegistryStatement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Any other result code goes to fail, which throws, so the function never falls off its end.
    file_.fail(rc, doing_);
}

// Steps until SQLITE_DONE and discards any rows, for statements whose result is not read.
void RegistryStatement::run() {
    while (step()) {
    }
}

qint64 RegistryStatement::integer(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

QString RegistryStatement::text(int column) const {
    auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt_, column));
}

QByteArray RegistryStatement::blob(int column) const {
    auto* bytes = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
    int size = sqlite3_column_bytes(stmt_, column);
    // An empty or NULL column gives a non-null empty array, so an empty blob written by bindBlob
    // reads back the same.
    return size > 0 ? QByteArray(bytes, size) : QByteArray("");
}

RegistryStatement& RegistryStatement::check(int rc) {
    if (rc != SQLITE_OK) file_.fail(rc, doing_);
    return *this;
}

RegistryTransaction::RegistryTransaction(RegistryFile& file, Kind kind, const QString& doing)
    : file_(file), doing_(doing) {
    if (kind == Write) file_.checkWritable(doing_);
    RegistryStatement(file_, kind == Write ? "BEGIN IMMEDIATE" : "BEGIN", doing_).run();
    active_ = true;
}

RegistryTransaction::~RegistryTransaction() {
    // A destructor cannot throw, so the rollback's result is ignored.
    if (active_) sqlite3_exec(file_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void RegistryTransaction::commit() {
    RegistryStatement(file_, "COMMIT", doing_).run();
    // active_ is cleared only after COMMIT succeeds, so a COMMIT that throws still leaves the
    // destructor to roll back.
    active_ = false;
}

}  // namespace qn
