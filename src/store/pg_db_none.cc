// The PostgreSQL layer of a build without libpq (the DOS and Windows
// programs): the same interface, and a connection is refused with a message
// that says so.
#include "platform/run_stop.h"
#include "store/pg_db.h"

namespace zrp::store {

struct PgDb::Connection {};

bool PostgresBuilt() { return false; }

// Without libpq's reading: a "password" setting, or a URI's "user:password@".
bool NamesPassword(std::string_view connection) {
  if (connection.find("password") != std::string_view::npos) return true;
  const std::size_t scheme = connection.find("://");
  if (scheme == std::string_view::npos) return false;
  const std::string_view rest = connection.substr(scheme + 3);
  const std::size_t at = rest.find('@');
  return at != std::string_view::npos && rest.substr(0, at).find(':') != std::string_view::npos;
}

std::string ConnectionForMessages(std::string_view connection) {
  return std::string(connection.substr(0, connection.find_first_of(":= "))) + " (unread)";
}

PgDb::PgDb(std::string_view connection) : shown_(ConnectionForMessages(connection)) {
  throw RunStop::InternalError(
      "Store error: this program is built without PostgreSQL; use an SQLite store (" + shown_ +
      ")");
}

PgDb::~PgDb() = default;

// No connection is ever made: nothing below runs.
void PgDb::Exec(const char*) {}
void PgDb::Stop(void*, std::string_view doing) const { Fail(0, doing); }
void PgDb::Throw(int, std::string_view doing) const {
  throw RunStop::InternalError("Store error: no PostgreSQL (" + std::string(doing) + ")");
}
int PgDb::UserVersion() { return 0; }
void PgDb::SetUserVersion(int) {}
void PgDb::BeginWrite() {}
void PgDb::CommitWrite() {}
void PgDb::RollbackWrite() noexcept {}

std::vector<PgRow> PgDb::Query(std::string_view, const std::vector<std::optional<std::string>>&) {
  return {};
}

PgStatement::PgStatement(PgDb& db, std::string_view) : db_(db) { db_.Fail(0, "prepare"); }
PgStatement::~PgStatement() = default;
void PgStatement::Clear() {}
void PgStatement::Bind(int, std::string_view) {}
void PgStatement::BindBytes(int, std::string_view) {}
void PgStatement::BindNull(int) {}
int PgStatement::Parameter(std::string_view) const { return 0; }
bool PgStatement::Step() { return false; }
void PgStatement::Reset() {}
void PgStatement::Fetch() {}
int PgStatement::Columns() const { return 0; }
std::string_view PgStatement::Value(int) const { return {}; }
std::string_view PgStatement::Bytes(int) { return {}; }
bool PgStatement::IsNull(int) const { return true; }
std::string PgStatement::ColumnName(int) const { return {}; }

}  // namespace zrp::store
