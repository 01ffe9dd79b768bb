// The store's SQL is written for SQLite; a store on PostgreSQL runs the same
// texts turned into PostgreSQL's dialect as each is prepared, so that every
// statement of the store is written once. The turn is textual, token by
// token (string literals, quoted names and comments are left as they are):
//   - parameters: ?N becomes $N, a bare ? the next number, :name the next
//     number at its first use (the names are returned, by number);
//   - max(a, b) and min(a, b) of several arguments become greatest and least
//     (an aggregate of one argument stays);
//   - "a IS b" and "a IS NOT b" of a value b become IS [NOT] DISTINCT FROM;
//   - the types: INTEGER becomes BIGINT (SQLite's integers are 64 bits),
//     REAL DOUBLE PRECISION, BLOB BYTEA; a TEXT column of CREATE TABLE or ADD
//     COLUMN sorts by its bytes (COLLATE "C"), as SQLite's do; WITHOUT ROWID
//     goes;
//   - a reference to a table that the text makes later is made at its end;
//   - a column "INTEGER PRIMARY KEY" of CREATE TABLE gets, as in SQLite, one
//     more than the highest in use when an INSERT leaves it out (a trigger
//     made with the table: a sequence would leave gaps where an upsert found
//     its row, and the numbers show on the site).
// Anything else (PRAGMAs, INSERT OR REPLACE) is left for PostgreSQL to
// refuse: the store does not use it on that backend.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zrp::store {

struct PostgresSql {
  std::string text;
  // The name of each parameter by its number less one ("" for a numbered
  // one); its size is the highest number used.
  std::vector<std::string> names;
};

PostgresSql ForPostgres(std::string_view sqlite);

}  // namespace zrp::store
