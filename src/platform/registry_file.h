#pragma once
// The registry's SQLite file: where it lives, creating it private to the user, the open
// connection, and SQLite faults told as Windows error codes.

#include <QString>
#include <chrono>
#include <memory>

#include "platform/runtime_error.h"

struct sqlite3;

namespace qn {

// A registry fault: what was being done, and the cause alone in the user's words, naming the
// file at fault ("the settings file "/x/registry.sqlite3" is read-only").
class RegistryError : public RuntimeError {
  public:
    RegistryError(int number, QString description, QString cause)
        : RuntimeError(number, std::move(description)), cause_(std::move(cause)) {}
    const QString& cause() const { return cause_; }

  private:
    QString cause_;
};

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
    // the file is missing and `create` is false. While a RegistrySession is open on this
    // thread, the connection it keeps for this file is used instead of a new one. Creating makes
    // the file (mode 0600) and any missing folders (mode 0700). A file SQLite keeps beside it
    // ("-wal", "-shm") that cannot be read is reported by name.
    sqlite3* open(bool create);
    // The connection open() made, or nullptr.
    sqlite3* handle() const { return db_; }

    // Throws, before any waiting, when this user may not write the file or the files beside it.
    void checkWritable(const QString& doing) const;

    // Throws RegistryError with the Windows error code for `sqliteCode`, naming the file.
    [[noreturn]] void fail(int sqliteCode, const QString& doing) const;

  private:
    // Makes the missing file so it is private to the user from the first byte on.
    void createPrivately(const QByteArray& file) const;
    // Why a file beside the registry cannot be used with `mode` (R_OK, W_OK), naming it; or
    // empty.
    QString companionFault(int mode) const;
    // `detail` (SQLite's words) goes into the description only, when not empty.
    [[noreturn]] void throwCause(long number, const QString& doing, const QString& cause,
                                 const QString& detail) const;

    QString path_;
    std::chrono::milliseconds busyTimeout_;
    sqlite3* db_ = nullptr;
    std::shared_ptr<sqlite3> connection_;  // owns db_ once it is open and checked
};

}  // namespace qn
