#pragma once
// Prepared statements and transactions on a registry file; any SQLite fault throws the
// file's RuntimeError.

#include <QByteArray>
#include <QString>

struct sqlite3_stmt;

namespace qn {

class RegistryFile;

// A prepared statement on the file's open connection.
class RegistryStatement {
  public:
    RegistryStatement(RegistryFile& file, const char* sql, const QString& doing);
    ~RegistryStatement();
    RegistryStatement(const RegistryStatement&) = delete;
    RegistryStatement& operator=(const RegistryStatement&) = delete;

    RegistryStatement& bind(int index, const QString& text);
    RegistryStatement& bind(int index, qint64 number);
    // Empty data binds a zero-length blob, never NULL.
    RegistryStatement& bindBlob(int index, const QByteArray& data);

    // True while there is a row.
    bool step();
    void run();

    qint64 integer(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;

  private:
    RegistryStatement& check(int rc);

    RegistryFile& file_;
    QString doing_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A transaction rolled back unless committed. Writers take the write lock at once
// (BEGIN IMMEDIATE), so the busy timeout applies and no read lock has to be upgraded; a file
// this user may not write is reported before that wait, with its name.
class RegistryTransaction {
  public:
    enum Kind { Read, Write };
    RegistryTransaction(RegistryFile& file, Kind kind, const QString& doing);
    ~RegistryTransaction();
    RegistryTransaction(const RegistryTransaction&) = delete;
    RegistryTransaction& operator=(const RegistryTransaction&) = delete;

    void commit();

  private:
    RegistryFile& file_;
    QString doing_;
    bool active_ = false;
};

}  // namespace qn
