#pragma once
// The registry's SQLite file: where it lives, creating it private to the user, the open
// connection, and SQLite faults told as Windows error codes.

#include <QString>
#include <chrono>

struct sqlite3;

namespace qn {

// One connection to one registry file, opened on first use. Not shared between threads.
class RegistryFile {
  public:
    RegistryFile(QString path, std::chrono::milliseconds busyTimeout);
    ~RegistryFile();
    RegistryFile(const RegistryFile&) = delete;
    RegistryFile& operator=(const RegistryFile&) = delete;

    // $QUENNIVAR_REGISTRY when set, else $XDG_CONFIG_HOME/quennivar/registry.sqlite3.
    static QString defaultPath();
    const QString& path() const { return path_; }

    // The open connection, with its schema checked (and created in a new file); nullptr when
    // the file is missing and `create` is false. Creating makes the file (mode 0600) and any
    // missing folders (mode 0700).
    sqlite3* open(bool create);
    // The connection open() made, or nullptr.
    sqlite3* handle() const { return db_; }

    // Throws RuntimeError with the Windows error code for `sqliteCode`, naming the file.
    [[noreturn]] void fail(int sqliteCode, const QString& doing) const;

  private:
    // Makes the missing file so it is private to the user from the first byte on.
    void createPrivately(const QByteArray& file) const;

    QString path_;
    std::chrono::milliseconds busyTimeout_;
    sqlite3* db_ = nullptr;
};

}  // namespace qn
