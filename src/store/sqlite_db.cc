/*
 * Opens a SQLite database and runs prepared statements and write transactions on it. A Statement
 * can sit on either kind of Db: its constructor asks which one it was given and fills pg_ or
 * stmt_, and later calls branch on whether pg_ is set. A caller binds values, steps and reads
 * columns while Step returns true, then resets before binding again. SQLite's result codes are
 * checked after each risky call, and Throw turns a failed one into a RunStop, either an internal
 * error or, for a busy store, a refusal.
 */
#include "store/sqlite_db.h"

#include <sqlite3.h>

#include <charconv>

#include "platform/run_stop.h"
#include "store/pg_db.h"
#include "store/sqlite_vfs.h"

namespace zrp::store {

namespace {

constexpr std::string_view kPrefix = "Store error: ";

// A PostgreSQL value as SQLite's sqlite3_column_int64 reads it: an integer,
// a number's integer part, a truth value as 1 or 0, and 0 for the rest.
std::int64_t IntOfText(std::string_view text) {
  // "f" needs no case of its own: neither parse below accepts it, so it gives 0.
  if (text == "t") return 1;
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [at, error] = std::from_chars(text.data(), end, value);
  // The whole text must be consumed. "12.7" stops at the point and goes on to the second parse,
  // which yields 12.
  if (error == std::errc() && at == end) return value;
  double real = 0;
  auto [realAt, realError] = std::from_chars(text.data(), end, real);
  // The cast below is undefined for a double outside the range of int64. Written as a negated
  // range test, this also turns NaN into 0.
  if (realError != std::errc() || !(real > -9.2e18 && real < 9.2e18)) return 0;
  return static_cast<std::int64_t>(real);
}

}  // namespace

// One connection per thread: the run is single-threaded, so the connection
// goes without SQLite's mutexes.
SqliteDb::SqliteDb(FileSystem& fs, const std::string& path, std::recursive_mutex* turn)
    : vfs_(std::make_unique<FileSystemVfs>(fs, turn)) {
  // The VFS is registered by the initializer above, so its name is already known to SQLite when
  // the file is opened.
  Open(path, vfs_->name());
}

SqliteDb::SqliteDb(const std::string& path) { Open(path, nullptr); }

void SqliteDb::Open(const std::string& path, const char* vfs) {
  int code = sqlite3_open_v2(path.c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, vfs);
  if (code != SQLITE_OK) {
    std::string message(kPrefix);
    message += db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    message += " (open ";
    message += path;
    message += ')';
    // SQLite usually hands back a connection even when opening fails. It is closed here because
    // the destructor doesn't run for a constructor that throws, and only after its message has
    // been copied.
    sqlite3_close(db_);
    db_ = nullptr;
    throw RunStop::InternalError(message);
  }
  // A reader (the sqlite3 shell, a site builder) may hold a lock for a moment.
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  // From here on codes carry detail in their upper bits, so comparisons with a primary code mask
  // with 0xff: SQLITE_BUSY_SNAPSHOT, 517, becomes 5, SQLITE_BUSY.
  sqlite3_extended_result_codes(db_, 1);
}

SqliteDb::~SqliteDb() {
  // Statements are owned by their scopes and finalized before this.
  sqlite3_close(db_);
}

void SqliteDb::Throw(int code, std::string_view doing) const {
  // A store that other runs write into is theirs for a moment at a time: one
  // still held after the timeout is a busy store, not a broken one, and the
  // next run (cron's, --watch's) simply tries again.
  const int primary = (code != SQLITE_OK ? code : sqlite3_errcode(db_)) & 0xff;
  if (!busyPath_.empty() && (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)) {
    const std::string first =
        "The store " + busyPath_ + " stays busy: other runs are writing to it.";
    throw RunStop::Refusal({first, "Nothing more was stored; run again later."},
                           RunStop::kTempFailExit);
  }
  std::string message(kPrefix);
  // The text belongs to the connection's latest call, so no other call on db_ may come between the
  // failure and this line.
  message += db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
  message += " (";
  message += doing;
  message += ')';
  throw RunStop::InternalError(message);
}

void SqliteDb::Exec(const char* sql) {
  int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) Fail(code, "exec");
}

void SqliteDb::ExecWhenFree(const char* sql) {
  constexpr int kStepMs = 10;
  for (int waited = 0;; waited += kStepMs) {
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
    if (code == SQLITE_OK) return;
    // The limit counts the sleeps alone: at 5000 ms in steps of 10 there are at most 501 tries and
    // 500 sleeps. Errors other than busy fail at once.
    if ((code & 0xff) != SQLITE_BUSY || waited >= kBusyTimeoutMs) Fail(code, "exec");
    sqlite3_sleep(kStepMs);
  }
}

std::int64_t SqliteDb::LastInsertId() const { return sqlite3_last_insert_rowid(db_); }
int SqliteDb::Changes() const { return sqlite3_changes(db_); }
// Autocommit is off exactly between a BEGIN and its COMMIT or ROLLBACK.
bool SqliteDb::InTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

int SqliteDb::UserVersion() {
  Statement version(*this, "PRAGMA user_version");
  return version.Step() ? static_cast<int>(version.Int(0)) : 0;
}

void SqliteDb::SetUserVersion(int version) {
  // The pragma takes no bound parameter; the number is the program's own.
  Exec(("PRAGMA user_version = " + std::to_string(version)).c_str());
}

// IMMEDIATE takes the write lock at the start, so a rival writer is met here and not at the first
// write, after reads have been made.
void SqliteDb::BeginWrite() { Exec("BEGIN IMMEDIATE"); }
void SqliteDb::CommitWrite() { Exec("COMMIT"); }
void SqliteDb::RollbackWrite() noexcept {
  // The result is dropped: this runs from a destructor, and SQLite may already have rolled back by
  // itself after an error.
  sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

Statement::Statement(Db& db, std::string_view sql) : db_(db) {
  if (db.postgres()) {
    pg_ = std::make_unique<PgStatement>(static_cast<PgDb&>(db), sql);
    return;
  }
  // The length is passed along, so the view needs no terminating zero.
  int code =
      sqlite3_prepare_v3(static_cast<SqliteDb&>(db).handle(), sql.data(),
                         static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  if (code != SQLITE_OK) db.Fail(code, "prepare");
}

// On PostgreSQL stmt_ stays null, which sqlite3_finalize ignores.
Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::Bind(int index, std::int64_t value) {
  if (pg_) {
    // The longest value, -9223372036854775808, takes 20 characters, so the conversion can't run
    // out of room.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    pg_->Bind(index, std::string_view(digits, static_cast<std::size_t>(end - digits)));
    return *this;
  }
  int code = sqlite3_bind_int64(stmt_, index, value);
  if (code != SQLITE_OK) db_.Fail(code, "bind");
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  if (pg_) {
    // As SQLite binds it: a view of no bytes at all is NULL.
    if (text.data() == nullptr) {
      pg_->BindNull(index);
    } else {
      pg_->Bind(index, text);
    }
    return *this;
  }
  // SQLITE_TRANSIENT: the text is copied, so the caller's buffer may go.
  int code =
      sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  if (code != SQLITE_OK) db_.Fail(code, "bind");
  return *this;
}

Statement& Statement::Bind(int index, const std::optional<std::int64_t>& value) {
  return value ? Bind(index, *value) : BindNull(index);
}

Statement& Statement::BindNull(int index) {
  if (pg_) {
    pg_->BindNull(index);
    return *this;
  }
  int code = sqlite3_bind_null(stmt_, index);
  if (code != SQLITE_OK) db_.Fail(code, "bind");
  return *this;
}

Statement& Statement::BindReal(int index, double value) {
  int code = sqlite3_bind_double(stmt_, index, value);
  if (code != SQLITE_OK) db_.Fail(code, "bind");
  return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
  if (pg_) {
    pg_->BindBytes(index, bytes);
    return *this;
  }
  int code = sqlite3_bind_blob64(stmt_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
  if (code != SQLITE_OK) db_.Fail(code, "bind");
  return *this;
}

bool Statement::Step() {
  if (pg_) return pg_->Step();
  int code = sqlite3_step(stmt_);
  if (code == SQLITE_ROW) return true;
  if (code == SQLITE_DONE) return false;
  // Ends the failed execution before the exception leaves, so that the statement doesn't keep its
  // locks; the code to report was saved above.
  sqlite3_reset(stmt_);
  db_.Fail(code, "step");
}

void Statement::Run() {
  // Rows that do come, as from a RETURNING clause, are skipped unread.
  while (Step()) {
  }
  Reset();
}

void Statement::Reset() {
  if (pg_) {
    pg_->Reset();
    return;
  }
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bound values; without this a parameter left unbound in the next run
  // would reuse the old one.
  sqlite3_clear_bindings(stmt_);
}

void Statement::StreamRows() {
  if (pg_) pg_->StreamRows();
}

int Statement::Columns() const { return pg_ ? pg_->Columns() : sqlite3_column_count(stmt_); }

std::int64_t Statement::Int(int column) const {
  if (pg_) return IntOfText(pg_->Value(column));
  return sqlite3_column_int64(stmt_, column);
}

std::string_view Statement::TextView(int column) const {
  if (pg_) return pg_->Value(column);
  // The text is asked for before the size: the call may convert the value to UTF-8, and the size
  // must be that of the converted text. NULL and empty text both give an empty view; IsNull tells
  // them apart.
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  return text
             ? std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
             : std::string_view();
}

std::string Statement::Text(int column) const {
  if (pg_) return std::string(pg_->Value(column));
  const unsigned char* text = sqlite3_column_text(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size))
              : std::string();
}

std::string_view Statement::Bytes(int column) const {
  if (pg_) return pg_->Bytes(column);
  // SQLite returns a null pointer for a blob of no bytes as well as for NULL.
  const void* bytes = sqlite3_column_blob(stmt_, column);
  int size = sqlite3_column_bytes(stmt_, column);
  return bytes ? std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(size))
               : std::string_view();
}

bool Statement::IsNull(int column) const {
  if (pg_) return pg_->IsNull(column);
  // Ask before reading the value in another type: after a conversion SQLite leaves the reported
  // type undefined.
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

// The names are copied once: SQLite may prepare a statement again (after a
// schema change), and its own strings go with that.
int Statement::Parameter(std::string_view name) {
  if (pg_) {
    // Indexes start at 1, so 0 means that the name wasn't found.
    if (const int index = pg_->Parameter(name)) return index;
    NoSuch("parameter :", name);
  }
  if (parameters_.empty()) {
    const int count = sqlite3_bind_parameter_count(stmt_);
    parameters_.resize(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
      const char* text = sqlite3_bind_parameter_name(stmt_, i);
      // Parameters written in another style keep an empty slot, so that position i - 1 still
      // stands for index i.
      if (text && text[0] == ':') parameters_[static_cast<std::size_t>(i - 1)] = text + 1;
    }
  }
  for (std::size_t i = 0; i < parameters_.size(); ++i) {
    if (parameters_[i] == name) return static_cast<int>(i) + 1;
  }
  NoSuch("parameter :", name);
}

int Statement::Column(std::string_view name) const {
  if (columns_.empty()) {
    const int count = Columns();
    columns_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      if (pg_) {
        columns_[static_cast<std::size_t>(i)] = pg_->ColumnName(i);
        continue;
      }
      const char* text = sqlite3_column_name(stmt_, i);
      if (text) columns_[static_cast<std::size_t>(i)] = text;
    }
  }
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    // When two columns share a name, the first one is returned.
    if (columns_[i] == name) return static_cast<int>(i);
  }
  NoSuch("column ", name);
}

void Statement::NoSuch(std::string_view what, std::string_view name) const {
  std::string message(kPrefix);
  message += "no ";
  message += what;
  message += name;
  message += " in ";
  message += pg_ ? pg_->sql().c_str() : sqlite3_sql(stmt_);
  throw RunStop::InternalError(message);
}

namespace {

// Builds the column list and the VALUES list side by side; an empty `values` marks the first
// column. For t with a and b, sql grows to "INSERT INTO t (a, b" while values grows to " VALUES
// (:a, :b". At least one column is needed, since the loop writes the opening brackets. Names go in
// unquoted.
std::string Insert(std::string_view verb, std::string_view table,
                   std::initializer_list<std::string_view> columns, std::string_view rest) {
  std::string sql(verb);
  sql += table;
  std::string values;
  for (std::string_view column : columns) {
    sql += values.empty() ? " (" : ", ";
    values += values.empty() ? " VALUES (:" : ", :";
    sql += column;
    values += column;
  }
  sql += ')';
  sql += values;
  sql += ')';
  if (!rest.empty()) {
    sql += ' ';
    sql += rest;
  }
  return sql;
}

}  // namespace

std::string InsertSql(std::string_view table, std::initializer_list<std::string_view> columns,
                      std::string_view rest) {
  return Insert("INSERT INTO ", table, columns, rest);
}

std::string ReplaceSql(std::string_view table, std::initializer_list<std::string_view> columns) {
  // On a conflict SQLite deletes the old row and inserts a new one, so columns not listed fall
  // back to their defaults.
  return Insert("INSERT OR REPLACE INTO ", table, columns, {});
}

// If BeginWrite throws, the object was never built and its destructor issues no rollback.
Transaction::Transaction(Db& db) : db_(db) { db_.BeginWrite(); }

Transaction::~Transaction() {
  if (open_) db_.RollbackWrite();
}

void Transaction::Commit() {
  db_.CommitWrite();
  // Cleared only once the commit has succeeded: if CommitWrite throws, the destructor still rolls
  // back.
  open_ = false;
}

}  // namespace zrp::store
