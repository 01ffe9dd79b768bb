#include "store/sql_dialect.h"

#include <gtest/gtest.h>

namespace zrp::store {
namespace {

// The store's texts as PostgreSQL runs them: what differs is turned, what
// only looks like it (a literal, a quoted name) is left.
TEST(ForPostgresTest, TurnsWhatDiffersAndLeavesTheRest) {
  struct Case {
    const char* sqlite;
    const char* postgres;
  };
  const Case cases[] = {
      {"SELECT a FROM t WHERE b = ?2 AND c = ?1", "SELECT a FROM t WHERE b = $2 AND c = $1"},
      {"INSERT INTO t (a, b) VALUES (:a, :b) RETURNING a",
       "INSERT INTO t (a, b) VALUES ($1, $2) RETURNING a"},
      {"UPDATE t SET a = :x WHERE b = :y OR c = :x", "UPDATE t SET a = $1 WHERE b = $2 OR c = $1"},
      {"SELECT max(coalesce((SELECT max(a) FROM t), 0), ?1), min(b) FROM u",
       "SELECT greatest(coalesce((SELECT max(a) FROM t), 0), $1), min(b) FROM u"},
      {"SELECT 1 WHERE a IS coalesce(?1, a) AND b IS NULL AND c IS NOT NULL AND d IS NOT e",
       "SELECT 1 WHERE a IS NOT DISTINCT FROM coalesce($1, a) AND b IS NULL AND c IS NOT NULL "
       "AND d IS DISTINCT FROM e"},
      {"SELECT 'a :b ?1 max(1, 2)', \"player_id:1\" FROM t -- :c ?\n",
       "SELECT 'a :b ?1 max(1, 2)', \"player_id:1\" FROM t -- :c ?\n"},
      {"SELECT CAST(a AS BLOB), CAST(b AS INTEGER) FROM t",
       "SELECT CAST(a AS BYTEA), CAST(b AS BIGINT) FROM t"},
      {"CREATE TABLE c (\n  n INTEGER NOT NULL,\n  text TEXT NOT NULL,\n  r REAL,\n"
       "  PRIMARY KEY (n, text)\n) WITHOUT ROWID;",
       "CREATE TABLE c (\n  n BIGINT NOT NULL,\n  text TEXT COLLATE \"C\" NOT NULL,\n"
       "  r DOUBLE PRECISION,\n  PRIMARY KEY (n, text)\n) ;"},
      {"ALTER TABLE g ADD COLUMN ended_by TEXT;",
       "ALTER TABLE g ADD COLUMN ended_by TEXT COLLATE \"C\";"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ForPostgres(c.sqlite).text, c.postgres) << c.sqlite;
  }
  const PostgresSql named = ForPostgres("SELECT :first, ?, :second, :first");
  EXPECT_EQ(named.text, "SELECT $1, $2, $3, $1");
  EXPECT_EQ(named.names, (std::vector<std::string>{"first", "", "second"}));
}

// A table's INTEGER PRIMARY KEY gets the next number when an insert leaves
// it out, made with the table; other tables get no trigger.
TEST(ForPostgresTest, ARowIdColumnGetsItsTrigger) {
  const std::string text = ForPostgres(
                               "CREATE TABLE logs (log_id INTEGER PRIMARY KEY, name TEXT);\n"
                               "CREATE TABLE k (a INTEGER NOT NULL, PRIMARY KEY (a));")
                               .text;
  EXPECT_NE(text.find("CREATE TABLE logs (log_id BIGINT PRIMARY KEY, name TEXT COLLATE \"C\");"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("CREATE TRIGGER logs_next_row_id BEFORE INSERT ON logs FOR EACH ROW "
                      "EXECUTE FUNCTION next_row_id('log_id')"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("k_next_row_id"), std::string::npos) << text;
}

// A reference to a table made further on is added at the end; one to a
// table made before stays where it is.
TEST(ForPostgresTest, AReferenceToATableMadeLaterComesAtTheEnd) {
  EXPECT_EQ(ForPostgres("CREATE TABLE a (n INTEGER NOT NULL REFERENCES b(n) ON DELETE CASCADE, "
                        "m INTEGER REFERENCES c(m));\n"
                        "CREATE TABLE b (n INTEGER NOT NULL, PRIMARY KEY (n));")
                .text,
            "CREATE TABLE a (n BIGINT NOT NULL, m BIGINT REFERENCES c(m));\n"
            "CREATE TABLE b (n BIGINT NOT NULL, PRIMARY KEY (n));\n"
            "ALTER TABLE a ADD FOREIGN KEY (n) REFERENCES b(n) ON DELETE CASCADE");
}

}  // namespace
}  // namespace zrp::store
