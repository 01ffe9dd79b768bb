// A connection of the store: SQLite's (sqlite_db.h) or PostgreSQL's
// (pg_db.h). Statements (sqlite_db.h) and transactions run on either; the
// SQL is SQLite's, turned into PostgreSQL's as it is prepared there
// (sql_dialect.h).
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace zrp::store {

class Db {
 public:
  virtual ~Db() = default;

  // Whether the connection is PostgreSQL's.
  virtual bool postgres() const = 0;

  // Runs SQL text that the program itself holds (schema, pragmas); never data.
  virtual void Exec(const char* sql) = 0;

  // Stops the run with the backend's message for the last failure (`code`:
  // SQLite's result code, 0 for the connection's last) and what was being
  // done. After StopWhenBusy, a store that another run keeps locked past
  // the busy timeout stops it with RunStop::kTempFailExit instead, naming
  // `shown`.
  [[noreturn]] void Fail(int code, std::string_view doing) const {
    Throw(code, doing);
    std::terminate();  // Throw always throws
  }
  virtual void StopWhenBusy(std::string shown) = 0;

  // The schema's version (0 for a new store) and its change, inside the
  // transaction of the step.
  virtual int UserVersion() = 0;
  virtual void SetUserVersion(int version) = 0;

  // The write transaction (see Transaction): one writer at a time, waiting
  // for the busy timeout.
  virtual void BeginWrite() = 0;
  virtual void CommitWrite() = 0;
  // Rolls back what is open; never throws.
  virtual void RollbackWrite() noexcept = 0;

 protected:
  // Throws the RunStop of Fail.
  virtual void Throw(int code, std::string_view doing) const = 0;
};

}  // namespace zrp::store
