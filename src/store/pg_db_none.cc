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

void PgDb::Exec(std::string_view) {}

std::vector<PgRow> PgDb::Query(std::string_view, const std::vector<std::optional<std::string>>&) {
  return {};
}

}  // namespace zrp::store
