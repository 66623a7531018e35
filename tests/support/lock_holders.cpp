/*
 * Helper bodies that take a lock or a transaction in a separate process, report through their exit
 * codes, and hold what they took until the test closes their input.
 */
#include "lock_holders.h"

#include <sqlite3.h>

#include <QFile>
#include <cstdio>

#include "platform/print_lock.h"
#include "platform/registry.h"

namespace qn::test {

int HoldPrintLock(const QStringList&) {
    PrintLock lock;
    // tryLock returns at once, so a lock held elsewhere makes this helper exit 2 instead of
    // waiting.
    if (!lock.tryLock()) return 2;
    ReadyThenHold();
    return 0;
}

int TryPrintLock(const QStringList&) {
    PrintLock lock;
    if (lock.tryLock()) return 0;
    // A failure with no error text means another process holds the lock.
    return lock.error().isEmpty() ? 1 : 2;
}

int HoldRegistryWrite(const QStringList&) {
    sqlite3* db = nullptr;
    const QByteArray path = QFile::encodeName(Registry::defaultDatabasePath());
    // Without SQLITE_OPEN_CREATE, the open fails on a missing file and the helper exits 2.
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", path.constData());
        return 2;
    }
    // BEGIN IMMEDIATE takes the write lock at once; the busy timeout lets it wait up to 10 s for
    // another writer to finish.
    sqlite3_busy_timeout(db, 10000);
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot begin: %s\n", sqlite3_errmsg(db));
        sqlite3_close(db);
        return 2;
    }
    ReadyThenHold();
    // Rolling back leaves the registry as it was.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

std::map<QString, HelperMain> LockHolders() {
    return {{"hold-print-lock", HoldPrintLock},
            {"try-print-lock", TryPrintLock},
            {"hold-registry-write", HoldRegistryWrite}};
}

}  // namespace qn::test
