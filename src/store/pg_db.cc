#include "store/pg_db.h"

#include <libpq-fe.h>

#include <algorithm>
#include <charconv>

#include "platform/run_stop.h"
#include "store/sql_dialect.h"

namespace zrp::store {

namespace {

constexpr std::string_view kPrefix = "Store error: ";

// The key of the store's write lock, an advisory lock of each write
// transaction ("zrp"): one lock per database, as one SQLite file has one.
constexpr const char* kWriteLock = "SELECT pg_advisory_xact_lock(8024688)";

PGresult* Result(void* result) { return static_cast<PGresult*>(result); }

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
    // A server that is not there (stopped, starting, its socket gone) is
    // tried again by the next run, as a busy store; a refusal (a password,
    // a database that does not exist) is the settings' to mend.
    bool away = false;
    for (std::string_view sign : {"Connection refused", "No such file or directory",
                                  "timeout expired", "is starting up", "is shutting down"}) {
      away = away || why.find(sign) != std::string::npos;
    }
    if (away && connection_->conn && !PQconnectionNeedsPassword(connection_->conn)) {
      const std::string line = std::string(kPrefix) +
                               "the database server cannot be reached: " + why + " (connect " +
                               shown_ + "); nothing was stored: run again later.";
      throw RunStop::Refusal({line}, RunStop::kTempFailExit);
    }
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

void PgDb::Exec(const char* sql) {
  const std::string text = ForPostgres(sql).text;
  PGresult* result = PQexec(connection_->conn, text.c_str());
  const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Stop(result, "exec");
  PQclear(result);
}

void PgDb::Stop(void* failed, std::string_view doing) const {
  PGresult* result = Result(failed);
  std::string why = OneLine(result ? PQresultErrorMessage(result) : nullptr);
  if (why.empty()) why = OneLine(PQerrorMessage(connection_->conn));
  // A connection that went (the server stopped, the network) is told
  // apart from a statement that failed: the run is not at fault. libpq
  // gives no SQLSTATE for a connection it found closed; the server's own
  // goodbye is class 08 (connection) or 57P (shut down).
  const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
  const std::string code = state ? state : "";
  if (result) PQclear(result);
  const bool lost = PQstatus(connection_->conn) == CONNECTION_BAD || code.empty() ||
                    code.substr(0, 2) == "08" || code.substr(0, 3) == "57P";
  if (lost) {
    const std::string line = std::string(kPrefix) +
                             "the connection to the database server was lost: " + why + " (" +
                             shown_ + "); nothing of this run was stored: run again later.";
    throw RunStop::Refusal({line}, RunStop::kTempFailExit);
  }
  // The write lock still held past the busy timeout, or two runs caught
  // in each other's locks.
  if (code == "55P03" || code == "40P01") {
    const std::string first = "The store " + shown_ + " stays busy: other runs are writing to it.";
    throw RunStop::Refusal({first, "Nothing more was stored; run again later."},
                           RunStop::kTempFailExit);
  }
  throw RunStop::InternalError(std::string(kPrefix) + why + " (" + std::string(doing) + ")");
}

void PgDb::Throw(int, std::string_view doing) const { Stop(nullptr, doing); }

int PgDb::UserVersion() {
  // Looked up in pg_class itself, not by to_regclass: that one answers
  // from the connection's cache of names, which the store's write lock (an
  // advisory lock, no table's) does not bring up to date. A run that
  // found no store before the lock and then waited for another run to make
  // it would take the store for empty still, and make its tables again.
  if (Query("SELECT count(*) FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
            "ON n.oid = c.relnamespace WHERE c.relname = 'schema_version' "
            "AND n.nspname = current_schema()")[0][0] == "0")
    return 0;
  const std::vector<PgRow> rows = Query("SELECT max(version) FROM schema_version");
  int version = 0;
  if (!rows.empty() && rows[0][0]) {
    const std::string& text = *rows[0][0];
    std::from_chars(text.data(), text.data() + text.size(), version);
  }
  return version;
}

void PgDb::SetUserVersion(int version) {
  Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  Exec("DELETE FROM schema_version");
  // The number is the program's own, not data.
  Exec(("INSERT INTO schema_version (version) VALUES (" + std::to_string(version) + ")").c_str());
}

void PgDb::BeginWrite() {
  Exec("BEGIN");
  try {
    Exec(("SET LOCAL lock_timeout = " + std::to_string(kBusyTimeoutMs)).c_str());
    Exec(kWriteLock);
  } catch (const RunStop&) {
    RollbackWrite();
    throw;
  }
}

void PgDb::CommitWrite() {
  PGresult* result = PQexec(connection_->conn, "COMMIT");
  if (!result || PQresultStatus(result) != PGRES_COMMAND_OK) Stop(result, "commit");
  // A transaction that failed before answers COMMIT with ROLLBACK.
  const bool committed = std::string_view(PQcmdStatus(result)) == "COMMIT";
  PQclear(result);
  if (!committed) Fail(0, "commit: the transaction was rolled back");
}

void PgDb::RollbackWrite() noexcept {
  if (PQstatus(connection_->conn) != CONNECTION_OK) return;
  PQclear(PQexec(connection_->conn, "ROLLBACK"));
}

std::vector<PgRow> PgDb::Query(std::string_view sql,
                               const std::vector<std::optional<std::string>>& params) {
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const auto& param : params) values.push_back(param ? param->c_str() : nullptr);
  const std::string text(sql);
  PGresult* result = PQexecParams(connection_->conn, text.c_str(), static_cast<int>(values.size()),
                                  nullptr, values.data(), nullptr, nullptr, 0);
  const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) Stop(result, "query");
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

PgStatement::PgStatement(PgDb& db, std::string_view sqlite) : db_(db) {
  PostgresSql translated = ForPostgres(sqlite);
  sql_ = std::move(translated.text);
  names_ = std::move(translated.names);
  name_ = "zrp_" + std::to_string(++db_.statements_);
  PGresult* result = PQprepare(db_.connection_->conn, name_.c_str(), sql_.c_str(), 0, nullptr);
  if (!result || PQresultStatus(result) != PGRES_COMMAND_OK) {
    name_.clear();
    db_.Stop(result, "prepare");
  }
  PQclear(result);
}

PgStatement::~PgStatement() {
  Clear();
  if (described_) PQclear(Result(described_));
  PGconn* conn = db_.connection_->conn;
  if (name_.empty() || PQstatus(conn) != CONNECTION_OK) return;
  // A transaction that failed refuses this too; the statement then goes
  // with the connection.
  PQclear(PQexec(conn, ("DEALLOCATE " + name_).c_str()));
}

void PgStatement::Clear() {
  if (result_) PQclear(Result(result_));
  result_ = nullptr;
  row_ = -1;
  rows_ = 0;
  if (!cursor_) return;
  cursor_ = false;
  PGconn* conn = db_.connection_->conn;
  if (PQstatus(conn) == CONNECTION_OK) PQclear(PQexec(conn, ("CLOSE " + name_ + "_rows").c_str()));
}

void PgStatement::Fetch() {
  if (result_) PQclear(Result(result_));
  result_ = nullptr;
  const std::string fetch = "FETCH " + std::to_string(kStreamRows) + " FROM " + name_ + "_rows";
  PGresult* result = PQexec(db_.connection_->conn, fetch.c_str());
  if (!result || PQresultStatus(result) != PGRES_TUPLES_OK) db_.Stop(result, "fetch");
  result_ = result;
  rows_ = PQntuples(result);
  row_ = 0;
}

void PgStatement::Bind(int index, std::string_view text) {
  if (index < 1) db_.Fail(0, "bind");
  const auto at = static_cast<std::size_t>(index - 1);
  if (values_.size() <= at) {
    values_.resize(at + 1);
    formats_.resize(at + 1, 0);
  }
  values_[at] = std::string(text);
  formats_[at] = 0;
}

void PgStatement::BindBytes(int index, std::string_view bytes) {
  Bind(index, bytes);
  formats_[static_cast<std::size_t>(index - 1)] = 1;
}

void PgStatement::BindNull(int index) {
  if (index < 1) db_.Fail(0, "bind");
  const auto at = static_cast<std::size_t>(index - 1);
  if (values_.size() <= at) {
    values_.resize(at + 1);
    formats_.resize(at + 1, 0);
  }
  values_[at].reset();
}

int PgStatement::Parameter(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return static_cast<int>(i) + 1;
  }
  return 0;
}

bool PgStatement::Step() {
  if (!result_) {
    const std::size_t count = std::max(names_.size(), values_.size());
    std::vector<const char*> values(count, nullptr);
    std::vector<int> lengths(count, 0), formats(count, 0);
    for (std::size_t i = 0; i < values_.size(); ++i) {
      if (!values_[i]) continue;
      values[i] = values_[i]->data();
      lengths[i] = static_cast<int>(values_[i]->size());
      formats[i] = formats_[i];
    }
    if (stream_) {
      // WITH HOLD: the cursor outlives the transaction of its DECLARE,
      // which is the statement's own outside a write transaction.
      const std::string declare =
          "DECLARE " + name_ + "_rows NO SCROLL CURSOR WITH HOLD FOR " + sql_;
      PGresult* result =
          PQexecParams(db_.connection_->conn, declare.c_str(), static_cast<int>(count), nullptr,
                       values.data(), lengths.data(), formats.data(), 0);
      if (!result || PQresultStatus(result) != PGRES_COMMAND_OK) db_.Stop(result, "declare");
      PQclear(result);
      cursor_ = true;
      Fetch();
      return rows_ > 0;
    }
    PGresult* result = PQexecPrepared(db_.connection_->conn, name_.c_str(), static_cast<int>(count),
                                      values.data(), lengths.data(), formats.data(), 0);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) db_.Stop(result, "step");
    result_ = result;
    rows_ = PQntuples(result);
  }
  if (row_ < rows_) ++row_;
  // A full batch of a cursor: there may be more.
  if (cursor_ && row_ == rows_ && rows_ == kStreamRows) Fetch();
  return row_ < rows_;
}

void PgStatement::Reset() {
  Clear();
  values_.clear();
  formats_.clear();
}

int PgStatement::Columns() const {
  if (result_) return PQnfields(Result(result_));
  auto* self = const_cast<PgStatement*>(this);
  if (!described_) {
    PGresult* result = PQdescribePrepared(db_.connection_->conn, name_.c_str());
    if (!result || PQresultStatus(result) != PGRES_COMMAND_OK) db_.Stop(result, "describe");
    self->described_ = result;
  }
  return PQnfields(Result(described_));
}

std::string PgStatement::ColumnName(int column) const {
  if (column < 0 || column >= Columns()) return {};
  const char* name = PQfname(Result(result_ ? result_ : described_), column);
  return name ? name : "";
}

std::string_view PgStatement::Value(int column) const {
  if (!result_ || row_ < 0 || row_ >= rows_ || column < 0 || column >= PQnfields(Result(result_)))
    return {};
  PGresult* result = Result(result_);
  if (PQgetisnull(result, row_, column)) return {};
  return std::string_view(PQgetvalue(result, row_, column),
                          static_cast<std::size_t>(PQgetlength(result, row_, column)));
}

std::string_view PgStatement::Bytes(int column) {
  // BYTEA as text: a backslash, "x" and two hexadecimal digits a byte.
  const std::string_view text = Value(column);
  bytes_.clear();
  if (!text.starts_with("\\x")) return text;
  auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (std::size_t i = 2; i + 1 < text.size(); i += 2) {
    bytes_.push_back(static_cast<char>(digit(text[i]) << 4 | digit(text[i + 1])));
  }
  return bytes_;
}

bool PgStatement::IsNull(int column) const {
  if (!result_ || row_ < 0 || row_ >= rows_ || column < 0 || column >= PQnfields(Result(result_)))
    return true;
  return PQgetisnull(Result(result_), row_, column) != 0;
}

}  // namespace zrp::store
