// A thin RAII layer over libpq, PostgreSQL's C API: a connection by a libpq
// connection string, the program's own SQL, and queries whose values go in
// as bound text parameters ($1, $2, ...) only. As a Db (db.h) it runs the
// store's statements (sqlite_db.h), their SQLite text turned into
// PostgreSQL's (sql_dialect.h). This folder is the only one
// that includes libpq-fe.h; a build without libpq (the DOS and Windows
// programs) has the same interface, and every connection stops the run
// with a message that says so.
//
// A password never comes from the connection string: libpq takes it from
// its password file (~/.pgpass, PGPASSFILE) or from PGPASSWORD. Every
// message shows the connection without any password.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/db.h"

namespace zrp::store {

// Whether this build can connect to PostgreSQL.
bool PostgresBuilt();

// Whether the libpq connection string or URI `connection` gives a password.
bool NamesPassword(std::string_view connection);

// `connection` as messages show it: its settings as "key=value" words in
// libpq's order, without any password; `connection` itself (cut to 80
// characters) when libpq cannot read it.
std::string ConnectionForMessages(std::string_view connection);

// Whether a STORE= value names a PostgreSQL database rather than an SQLite
// file: a URI "postgresql://..." or "postgres://...", or libpq's
// "keyword=value" words.
inline bool IsConnectionString(std::string_view store) {
  return store.starts_with("postgresql://") || store.starts_with("postgres://") ||
         store.find('=') != std::string_view::npos;
}

// One row of a result: each column's text, nullopt for NULL.
using PgRow = std::vector<std::optional<std::string>>;

// A failure of a statement stops the run with RunStop::InternalError
// ("Store error: " and the server's message); a connection that went (the
// server stopped, the network) and a write lock that another run holds past
// the busy timeout stop it with RunStop::kTempFailExit: nothing of the run
// is committed, and the next run tries again.
class PgDb : public Db {
 public:
  // Connects. A connection string that gives a password, a server that
  // refuses, and a build without libpq stop the run with
  // RunStop::InternalError("Store error: ..."); a server that is not there
  // (stopped, starting) with RunStop::kTempFailExit.
  explicit PgDb(std::string_view connection);
  ~PgDb() override;
  PgDb(const PgDb&) = delete;
  PgDb& operator=(const PgDb&) = delete;

  // How long a write waits for the store's lock that another run holds.
  static constexpr int kBusyTimeoutMs = 5000;

  bool postgres() const override { return true; }
  // Runs SQL text that the program itself holds (schema, BEGIN, COMMIT),
  // turned into PostgreSQL's (several statements may follow each other);
  // never data.
  void Exec(const char* sql) override;
  void StopWhenBusy(std::string) override {}
  // In the table schema_version, made by the first step.
  int UserVersion() override;
  void SetUserVersion(int version) override;
  // BEGIN, and the store's one write lock (an advisory lock of the
  // transaction): as SQLite's BEGIN IMMEDIATE, one run writes at a time.
  void BeginWrite() override;
  void CommitWrite() override;
  void RollbackWrite() noexcept override;

  // Runs `sql` (PostgreSQL's own) with `params` bound to $1, $2, ...
  // (nullopt for NULL) and returns its rows.
  std::vector<PgRow> Query(std::string_view sql,
                           const std::vector<std::optional<std::string>>& params = {});

  // The connection as messages show it (without any password).
  const std::string& shown() const { return shown_; }

 protected:
  void Throw(int code, std::string_view doing) const override;

 private:
  friend class PgStatement;
  struct Connection;
  // Stops the run for the failed result `result` (a PGresult, cleared).
  [[noreturn]] void Stop(void* result, std::string_view doing) const;

  std::unique_ptr<Connection> connection_;
  std::string shown_;   // the connection as messages show it
  int statements_ = 0;  // names the prepared statements
};

// One statement of the store on PostgreSQL (see Statement): prepared on the
// server from its SQLite text, run with its parameters as text (bytes as
// binary) when first stepped; its rows are then read from its result.
class PgStatement {
 public:
  PgStatement(PgDb& db, std::string_view sqlite);
  ~PgStatement();
  PgStatement(const PgStatement&) = delete;
  PgStatement& operator=(const PgStatement&) = delete;

  void Bind(int index, std::string_view text);
  void BindBytes(int index, std::string_view bytes);
  void BindNull(int index);
  // The number of parameter ":name", 0 for none.
  int Parameter(std::string_view name) const;
  bool Step();
  // The statement may run again; bindings are cleared.
  void Reset();
  // Its rows are fetched kStreamRows at a time, through a cursor.
  void StreamRows() { stream_ = true; }
  static constexpr int kStreamRows = 256;

  int Columns() const;
  // The column's text (empty for NULL), valid until the next Step or Reset.
  std::string_view Value(int column) const;
  // A BYTEA column's bytes, valid until the next Step or Reset.
  std::string_view Bytes(int column);
  bool IsNull(int column) const;
  std::string ColumnName(int column) const;
  const std::string& sql() const { return sql_; }

 private:
  void Clear();
  // The next batch of the cursor's rows into result_.
  void Fetch();

  PgDb& db_;
  std::string name_, sql_;
  std::vector<std::string> names_;  // of the parameters, by number less one
  std::vector<std::optional<std::string>> values_;
  std::vector<int> formats_;   // 0 text, 1 binary
  void* result_ = nullptr;     // the PGresult of the run
  void* described_ = nullptr;  // its columns before it runs (a PGresult)
  int row_ = -1, rows_ = 0;
  std::string bytes_;
  bool stream_ = false;
  bool cursor_ = false;  // open, named name_ + "_rows"
};

}  // namespace zrp::store
