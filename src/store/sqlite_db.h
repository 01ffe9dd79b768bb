// A thin RAII layer over SQLite's C API: a connection, prepared statements
// with bound parameters, and a transaction that rolls back unless committed.
// No SQL text is ever built from data: every value goes in through a bind.
// This folder is the only one that includes sqlite3.h. Statements and
// transactions run on a PostgreSQL connection too (pg_db.h), with the same
// SQL text (db.h).
//
// Every failure stops the run with RunStop::InternalError("Store error: " +
// what SQLite says), so that the games database is never committed past a
// store that failed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/db.h"

struct sqlite3;
struct sqlite3_stmt;

namespace zrp {
class FileSystem;
}

namespace zrp::store {

class FileSystemVfs;
class PgStatement;
class SqliteDb;

// One prepared statement. Parameters are numbered from 1, columns from 0;
// or named: a parameter ":name" of the SQL text is bound as "name", and a
// column is read by the name the result gives it (write "AS name" for an
// expression: SQLite leaves the name of an unnamed one open). A name that
// the statement lacks stops the run with an internal error. On PostgreSQL
// the statement runs when first stepped, and its rows are read from its
// result.
class Statement {
 public:
  Statement(Db& db, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, std::int64_t value);
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, const std::optional<std::int64_t>& value);
  Statement& BindNull(int index);
  Statement& BindReal(int index, double value);
  // Bytes as a blob: no text encoding is assumed.
  Statement& BindBlob(int index, std::string_view bytes);
  template <typename Value>
  Statement& Bind(std::string_view name, const Value& value) {
    return Bind(Parameter(name), value);
  }
  Statement& BindNull(std::string_view name) { return BindNull(Parameter(name)); }
  Statement& BindBlob(std::string_view name, std::string_view bytes) {
    return BindBlob(Parameter(name), bytes);
  }
  // The index of parameter ":name".
  int Parameter(std::string_view name);

  // Runs one step: true when a row is ready to read, false when done.
  bool Step();
  // Steps to the end (a statement that returns no rows) and resets it.
  void Run();
  // Resets the statement so that it can run again; bindings are cleared.
  void Reset();
  // For a statement of many rows (every game of the store): on PostgreSQL
  // its rows come in batches as they are stepped, not all at once, so that
  // the reader's memory stays bounded. Nothing on SQLite, which steps so.
  void StreamRows();

  int Columns() const;
  std::int64_t Int(int column) const;
  std::string Text(int column) const;
  // The column's text without a copy: valid until the next Step or Reset.
  std::string_view TextView(int column) const;
  // The column's bytes, valid until the next Step or Reset.
  std::string_view Bytes(int column) const;
  bool IsNull(int column) const;
  std::int64_t Int(std::string_view column) const { return Int(Column(column)); }
  std::string Text(std::string_view column) const { return Text(Column(column)); }
  std::string_view TextView(std::string_view column) const { return TextView(Column(column)); }
  std::string_view Bytes(std::string_view column) const { return Bytes(Column(column)); }
  bool IsNull(std::string_view column) const { return IsNull(Column(column)); }
  // The index of the result's column `name`.
  int Column(std::string_view name) const;

 private:
  [[noreturn]] void NoSuch(std::string_view what, std::string_view name) const;

  Db& db_;
  sqlite3_stmt* stmt_ = nullptr;
  std::unique_ptr<PgStatement> pg_;  // instead of stmt_ on PostgreSQL
  // The names of the parameters (without their ':') and of the columns, by
  // index, as first asked for.
  std::vector<std::string> parameters_;
  mutable std::vector<std::string> columns_;
};

// "INSERT INTO table (a, b) VALUES (:a, :b)": every column bound by its own
// name, so that the columns are listed once. `rest` follows ("ON CONFLICT ...").
std::string InsertSql(std::string_view table, std::initializer_list<std::string_view> columns,
                      std::string_view rest = {});
// The same as "INSERT OR REPLACE INTO ...".
std::string ReplaceSql(std::string_view table, std::initializer_list<std::string_view> columns);

class SqliteDb : public Db {
 public:
  // Opens (creating when missing) the database file `path` of `fs`, which
  // must outlive this object: every file of the database (its journal, its
  // WAL and the WAL's shared memory) is opened, written and locked through
  // `fs` (see sqlite_vfs.h; `turn`, when given, is held around each use of
  // `fs` itself).
  SqliteDb(FileSystem& fs, const std::string& path, std::recursive_mutex* turn = nullptr);
  // Opens the file at the host path `path` by SQLite's own file access, as
  // any other program reads the store (tools and tests).
  explicit SqliteDb(const std::string& path);
  ~SqliteDb() override;
  SqliteDb(const SqliteDb&) = delete;
  SqliteDb& operator=(const SqliteDb&) = delete;

  // How long a statement waits for a lock that another connection holds.
  static constexpr int kBusyTimeoutMs = 5000;

  bool postgres() const override { return false; }
  void Exec(const char* sql) override;
  // The same for a statement that SQLite runs without waiting for a busy
  // file (the change of the journal mode): tried again until the file is
  // free, for as long as the busy timeout.
  void ExecWhenFree(const char* sql);
  std::int64_t LastInsertId() const;
  // Rows changed by the last statement.
  int Changes() const;
  bool InTransaction() const;

  // A file that stays locked past the busy timeout is a busy store.
  void StopWhenBusy(std::string path) override { busyPath_ = std::move(path); }
  // PRAGMA user_version.
  int UserVersion() override;
  void SetUserVersion(int version) override;
  // BEGIN IMMEDIATE, COMMIT, ROLLBACK.
  void BeginWrite() override;
  void CommitWrite() override;
  void RollbackWrite() noexcept override;

  sqlite3* handle() const { return db_; }

 protected:
  void Throw(int code, std::string_view doing) const override;

 private:
  void Open(const std::string& path, const char* vfs);

  std::unique_ptr<FileSystemVfs> vfs_;  // closed after db_
  sqlite3* db_ = nullptr;
  std::string busyPath_;
};

// The write transaction (BEGIN IMMEDIATE on SQLite) on construction;
// rolled back on destruction unless Commit ran.
class Transaction {
 public:
  explicit Transaction(Db& db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  Db& db_;
  bool open_ = true;
};

}  // namespace zrp::store
