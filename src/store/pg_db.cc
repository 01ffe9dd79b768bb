#include "store/pg_db.h"

#include <libpq-fe.h>

#include "platform/run_stop.h"

namespace zrp::store {

namespace {

constexpr std::string_view kPrefix = "Store error: ";

struct Options {
  explicit Options(std::string_view connection) {
    const std::string text(connection);
    char* error = nullptr;
    list = PQconninfoParse(text.c_str(), &error);
    if (error) PQfreemem(error);
  }
  ~Options() {
    if (list) PQconninfoFree(list);
  }
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;
  PQconninfoOption* list = nullptr;
};

// libpq's messages end in a line end; a message of the run is one line.
std::string OneLine(const char* message) {
  std::string line = message ? message : "";
  while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
  for (char& c : line) {
    if (c == '\n' || c == '\t') c = ' ';
  }
  return line;
}

}  // namespace

struct PgDb::Connection {
  PGconn* conn = nullptr;
  ~Connection() {
    if (conn) PQfinish(conn);
  }
};

bool PostgresBuilt() { return true; }

bool NamesPassword(std::string_view connection) {
  Options options(connection);
  if (!options.list) return false;
  for (const PQconninfoOption* o = options.list; o->keyword; ++o) {
    if (std::string_view(o->keyword) == "password" && o->val && *o->val) return true;
  }
  return false;
}

std::string ConnectionForMessages(std::string_view connection) {
  Options options(connection);
  if (!options.list) {
    // Unreadable: no password can be told apart in it, so none of it is
    // shown beyond its start, which names the kind of string.
    return std::string(connection.substr(0, connection.find_first_of(":= "))) + " (unreadable)";
  }
  std::string shown;
  for (const PQconninfoOption* o = options.list; o->keyword; ++o) {
    if (!o->val || !*o->val || std::string_view(o->keyword) == "password") continue;
    if (!shown.empty()) shown += ' ';
    shown.append(o->keyword).append("=").append(o->val);
  }
  return shown;
}

PgDb::PgDb(std::string_view connection)
    : connection_(std::make_unique<Connection>()), shown_(ConnectionForMessages(connection)) {
  if (NamesPassword(connection)) {
    throw RunStop::InternalError(std::string(kPrefix) +
                                 "the connection string gives a password; give it in libpq's "
                                 "password file (~/.pgpass) or PGPASSWORD instead (" +
                                 shown_ + ")");
  }
  const std::string text(connection);
  connection_->conn = PQconnectdb(text.c_str());
  if (!connection_->conn || PQstatus(connection_->conn) != CONNECTION_OK) {
    const std::string why = connection_->conn ? OneLine(PQerrorMessage(connection_->conn))
                                              : std::string("out of memory");
    throw RunStop::InternalError(std::string(kPrefix) + why + " (connect " + shown_ + ")");
  }
  // Text in and out is UTF-8 whatever the server's default.
  PQsetClientEncoding(connection_->conn, "UTF8");
  // The server's notices (a shutdown's warning, NOTICEs of the schema) are
  // not the run's to print: an error that matters stops the run with it.
  PQsetNoticeProcessor(
      connection_->conn, [](void*, const char*) {}, nullptr);
}

PgDb::~PgDb() = default;

void PgDb::Exec(std::string_view sql) { (void)Query(sql); }

std::vector<PgRow> PgDb::Query(std::string_view sql,
                               const std::vector<std::optional<std::string>>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& param : params) values.push_back(param ? param->c_str() : nullptr);
  const std::string text(sql);
  PGresult* result = PQexecParams(connection_->conn, text.c_str(), static_cast<int>(values.size()),
                                  nullptr, values.data(), nullptr, nullptr, 0);
  const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    std::string why = OneLine(PQerrorMessage(connection_->conn));
    // A connection that went (the server stopped, the network) is told
    // apart from a statement that failed: the run is not at fault. libpq
    // gives no SQLSTATE for a connection it found closed; the server's own
    // goodbye is class 08 (connection) or 57P (shut down).
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const std::string_view code = state ? state : "";
    const bool lost = PQstatus(connection_->conn) == CONNECTION_BAD || code.empty() ||
                      code.substr(0, 2) == "08" || code.substr(0, 3) == "57P";
    if (result) PQclear(result);
    if (lost) {
      throw RunStop::InternalError(std::string(kPrefix) +
                                   "the connection to the database server was lost: " + why + " (" +
                                   shown_ + ")");
    }
    throw RunStop::InternalError(std::string(kPrefix) + why);
  }
  std::vector<PgRow> rows;
  const int count = PQntuples(result);
  const int columns = PQnfields(result);
  rows.reserve(static_cast<std::size_t>(count));
  for (int r = 0; r < count; ++r) {
    PgRow& row = rows.emplace_back();
    row.reserve(static_cast<std::size_t>(columns));
    for (int c = 0; c < columns; ++c) {
      if (PQgetisnull(result, r, c)) {
        row.emplace_back(std::nullopt);
      } else {
        row.emplace_back(std::string(PQgetvalue(result, r, c),
                                     static_cast<std::size_t>(PQgetlength(result, r, c))));
      }
    }
  }
  PQclear(result);
  return rows;
}

}  // namespace zrp::store
