// A thin RAII layer over libpq, PostgreSQL's C API: a connection by a libpq
// connection string, the program's own SQL, and queries whose values go in
// as bound text parameters ($1, $2, ...) only. This folder is the only one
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

namespace zrp::store {

// Whether this build can connect to PostgreSQL.
bool PostgresBuilt();

// Whether the libpq connection string or URI `connection` gives a password.
bool NamesPassword(std::string_view connection);

// `connection` as messages show it: its settings as "key=value" words in
// libpq's order, without any password; `connection` itself (cut to 80
// characters) when libpq cannot read it.
std::string ConnectionForMessages(std::string_view connection);

// One row of a result: each column's text, nullopt for NULL.
using PgRow = std::vector<std::optional<std::string>>;

class PgDb {
 public:
  // Connects. A connection string that gives a password, a server that
  // cannot be reached or refuses, and a build without libpq stop the run
  // with RunStop::InternalError("Store error: ...").
  explicit PgDb(std::string_view connection);
  ~PgDb();
  PgDb(const PgDb&) = delete;
  PgDb& operator=(const PgDb&) = delete;

  // Runs SQL text that the program itself holds (schema, BEGIN, COMMIT);
  // never data.
  void Exec(std::string_view sql);
  // Runs `sql` with `params` bound to $1, $2, ... (nullopt for NULL) and
  // returns its rows.
  std::vector<PgRow> Query(std::string_view sql,
                           const std::vector<std::optional<std::string>>& params = {});

 private:
  struct Connection;
  std::unique_ptr<Connection> connection_;
  std::string shown_;  // the connection as messages show it
};

}  // namespace zrp::store
