#include "store/pg_db.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "pg_cluster.h"
#include "platform/run_stop.h"
#include "store/sqlite_db.h"
#include "store/store.h"
#include "store_test_support.h"
#include "test_support.h"

namespace zrp::store {
namespace {

using testing::kSecret;
using testing::PgCluster;

// Connection strings that give a password, and some that do not: no
// message shows the password, and a connection that gives one is refused
// before anything is sent.
TEST(PgConnectionTest, APasswordIsNeverTakenNorShown) {
  struct Case {
    std::string connection;
    bool password;
  };
  const std::string secret = kSecret;
  const Case cases[] = {
      {"host=/run/postgresql dbname=zrp password=" + secret, true},
      {"password='" + secret + "' user=zrp", true},
      {"postgresql://zrp:" + secret + "@db.example:5433/stats", true},
      {"postgresql://zrp@db.example/stats", false},
      {"host=/run/postgresql dbname=zrp user=zrp", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.connection);
    EXPECT_EQ(NamesPassword(c.connection), c.password);
    EXPECT_EQ(ConnectionForMessages(c.connection).find(secret), std::string::npos)
        << ConnectionForMessages(c.connection);
    if (!c.password) continue;
    try {
      PgDb db(c.connection);
      ADD_FAILURE() << "connected";
    } catch (const RunStop& stop) {
      for (const std::string& line : stop.lines()) {
        EXPECT_EQ(line.find(secret), std::string::npos) << line;
      }
    }
  }
  if (PostgresBuilt()) {
    EXPECT_EQ(ConnectionForMessages("postgresql://zrp:" + secret + "@db.example:5433/stats"),
              "user=zrp dbname=stats host=db.example port=5433");
  }
}

TEST(PgConnectionTest, ABuildWithoutPostgresSaysSo) {
  if (PostgresBuilt()) GTEST_SKIP() << "this build has PostgreSQL";
  try {
    PgDb db("host=/tmp dbname=zrp");
    FAIL() << "connected";
  } catch (const RunStop& stop) {
    EXPECT_NE(stop.lines().back().find("built without PostgreSQL"), std::string::npos);
  }
}

// The password comes from the environment (or libpq's password file) only.
TEST_F(PgCluster, ThePasswordComesFromTheEnvironment) {
  ::unsetenv("PGPASSWORD");
  ::setenv("PGPASSFILE", (dir() / "no-such-file").c_str(), 1);
  try {
    PgDb db(Connection());
    ADD_FAILURE() << "connected without a password";
  } catch (const RunStop& stop) {
    EXPECT_NE(stop.lines().back().find("(connect user=zrp dbname=postgres host="),
              std::string::npos)
        << stop.lines().back();
  }
  ::setenv("PGPASSWORD", kSecret, 1);
  PgDb db(Connection());
  EXPECT_EQ(db.Query("SELECT current_user")[0][0], "zrp");
  ::unsetenv("PGPASSWORD");
  ::unsetenv("PGPASSFILE");
}

// Values go in as parameters, whatever they hold, NULL as NULL; a
// transaction rolled back leaves nothing; a server that goes away fails the
// next statement with a message that says so, and what was committed
// before is there when it is back.
TEST_F(PgCluster, ValuesAreBoundAndALostConnectionSaysSo) {
  ::setenv("PGPASSWORD", kSecret, 1);
  {
    PgDb db(Connection());
    db.Exec("CREATE TABLE t (k TEXT PRIMARY KEY, v TEXT)");
    const std::string hostile = "x'); DROP TABLE t; --";
    db.Query("INSERT INTO t VALUES ($1, $2)", {hostile, std::nullopt});
    db.Query("INSERT INTO t VALUES ($1, $2)", {std::string("caf\xc3\xa9"), std::string("2")});
    db.Exec("BEGIN");
    db.Query("INSERT INTO t VALUES ($1, $2)", {std::string("gone"), std::string("3")});
    db.Exec("ROLLBACK");
    const std::vector<PgRow> rows = db.Query("SELECT k, v FROM t ORDER BY k");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0][0], "caf\xc3\xa9");
    EXPECT_EQ(rows[1][0], hostile);
    EXPECT_EQ(rows[1][1], std::nullopt);
    try {
      db.Query("INSERT INTO t VALUES ($1, $2)", {hostile, std::nullopt});
      ADD_FAILURE() << "a duplicate key was taken";
    } catch (const RunStop& stop) {
      EXPECT_NE(stop.lines().back().find("duplicate key"), std::string::npos);
    }

    Stop();
    try {
      db.Query("SELECT count(*) FROM t");
      ADD_FAILURE() << "no error";
    } catch (const RunStop& stop) {
      EXPECT_NE(stop.lines().back().find("connection to the database server was lost"),
                std::string::npos)
          << stop.lines().back();
      EXPECT_EQ(stop.lines().back().find(kSecret), std::string::npos);
    }
  }
  Start();
  PgDb again(Connection());
  EXPECT_EQ(again.Query("SELECT count(*) FROM t")[0][0], "2");
  ::unsetenv("PGPASSWORD");
}

// The store's statements on PostgreSQL: SQLite's text with named
// parameters; a row number left out is one more than the highest in use,
// as SQLite gives it (a number freed at the top is given again, an upsert
// that finds its row uses none); a view of no bytes binds NULL, an empty
// text binds ''; rows streamed in batches come all, in order; a
// transaction not committed leaves nothing.
TEST_F(PgCluster, TheStoresStatementsRunOnPostgres) {
  ::setenv("PGPASSWORD", kSecret, 1);
  PgDb db(Connection());
  ::unsetenv("PGPASSWORD");
  db.Exec("CREATE TABLE p (id INTEGER PRIMARY KEY, key TEXT NOT NULL UNIQUE, note TEXT)");
  Statement upsert(db,
                   "INSERT INTO p (key, note) VALUES (:key, :note) ON CONFLICT (key) DO UPDATE "
                   "SET note = coalesce(excluded.note, p.note) RETURNING id");
  auto add = [&](std::string_view key, std::string_view note) {
    upsert.Bind("key", key).Bind("note", note);
    EXPECT_TRUE(upsert.Step());
    const std::int64_t id = upsert.Int("id");
    upsert.Reset();
    return id;
  };
  EXPECT_EQ(add("a", std::string_view()), 1);
  EXPECT_EQ(add("b", ""), 2);
  EXPECT_EQ(add("a", "x"), 1);
  EXPECT_EQ(add("c", std::string_view()), 3);
  db.Exec("DELETE FROM p WHERE id = 3");
  EXPECT_EQ(add("d", std::string_view()), 3);
  Statement notes(db, "SELECT key, note IS NULL AS missing, note FROM p ORDER BY id");
  std::vector<std::string> rows;
  while (notes.Step()) {
    rows.push_back(notes.Text(0) + (notes.Int("missing") ? "-" : "=" + notes.Text("note")));
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"a=x", "b=", "d-"}));

  {
    Transaction gone(db);
    Statement many(db, "INSERT INTO p (key) SELECT 'k' || n FROM generate_series(1, ?1) n");
    many.Bind(1, std::int64_t{PgStatement::kStreamRows * 2 + 7}).Run();
  }
  EXPECT_EQ(testing::One(db, "SELECT count(*) FROM p"), "3");
  Transaction kept(db);
  Statement many(db, "INSERT INTO p (key) SELECT 'k' || n FROM generate_series(1, ?1) n");
  many.Bind(1, std::int64_t{PgStatement::kStreamRows * 2}).Run();
  kept.Commit();
  Statement all(db, "SELECT id FROM p WHERE id > ?1 ORDER BY id");
  all.StreamRows();
  all.Bind(1, std::int64_t{0});
  std::int64_t expected = 0, count = 0;
  while (all.Step()) {
    EXPECT_EQ(all.Int(0), ++expected);
    ++count;
  }
  EXPECT_EQ(count, PgStatement::kStreamRows * 2 + 3);
}

// A run's games on PostgreSQL are committed together at its end: the
// commits that a long log makes on the way commit nothing there, and a
// store closed before the end keeps none of them.
TEST_F(PgCluster, ARunsGamesAreStoredAllOrNone) {
  ::setenv("PGPASSWORD", kSecret, 1);
  GameRecord game;
  ResetGame(game);
  game.mapName = "q3dm17";
  game.gameType = "Free For All";
  for (bool end : {false, true}) {
    Store store(std::make_unique<PgDb>(Connection()), "the test's server");
    store.SetServer("arena", true);
    store.Begin();
    for (std::uint32_t n = 1; n <= 3; ++n) {
      store.AddGame(game, n, nullptr, std::nullopt);
      store.Commit(false);
      store.Begin();
    }
    Store other(std::make_unique<PgDb>(Connection()), "the test's server");
    EXPECT_EQ(testing::One(other.db(), "SELECT count(*) FROM games"), "0");
    if (end) store.Commit();
  }
  Store after(std::make_unique<PgDb>(Connection()), "the test's server");
  EXPECT_EQ(testing::Rows(after.db(), "SELECT server_key, server_game FROM games ORDER BY 2"),
            (std::vector<std::string>{"arena|1", "arena|2", "arena|3"}));
  ::unsetenv("PGPASSWORD");
}

}  // namespace
}  // namespace zrp::store
