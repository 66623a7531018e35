/*
 * Test helpers for file permission bits and for a direct SQLite read of the registry file.
 */
#include "file_modes.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <QFile>

namespace qn::test {

void SetMode(const QString& path, mode_t mode) {
    // A failing ASSERT here returns only from this function, not from the calling test.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << path.toStdString();
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    // The mask keeps only the permission bits, so setuid, setgid and sticky bits are dropped.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

void ReadWithSqliteAlone(const QString& path) {
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE, a missing file makes the open fail instead of creating it.
    ASSERT_EQ(
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr),
        SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "SELECT count(*) FROM reg_keys", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
}

}  // namespace qn::test
