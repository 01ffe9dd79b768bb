#include "store/sqlite_db.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/run_stop.h"

namespace zrp::store {
namespace {

// A row goes in by the names of its columns, in any order of binding, and
// comes back by the names of the result's columns (an expression's by its
// AS); a name that the statement lacks stops the run and names itself.
TEST(SqliteDb, NamedParametersAndColumns) {
  SqliteDb db(":memory:");
  db.Exec("CREATE TABLE t (a INTEGER, b TEXT, c INTEGER, d BLOB)");
  const std::string insert = InsertSql("t", {"a", "b", "c", "d"});
  EXPECT_EQ(insert, "INSERT INTO t (a, b, c, d) VALUES (:a, :b, :c, :d)");
  EXPECT_EQ(ReplaceSql("t", {"a"}), "INSERT OR REPLACE INTO t (a) VALUES (:a)");
  EXPECT_EQ(InsertSql("t", {"a", "b"}, "RETURNING a"),
            "INSERT INTO t (a, b) VALUES (:a, :b) RETURNING a");

  Statement in(db, insert);
  in.BindBlob("d", std::string("x\0y", 3)).Bind("c", std::int64_t{7}).Bind("b", "seven");
  in.Bind("a", std::optional<std::int64_t>(1)).Run();
  in.Bind("a", std::int64_t{2}).BindNull("b").Run();  // c and d unbound after Run: NULL

  Statement out(db, "SELECT d, c, b, a * 10 AS tenfold FROM t WHERE a >= :least ORDER BY a");
  out.Bind("least", std::int64_t{1});
  ASSERT_TRUE(out.Step());
  EXPECT_EQ(out.Int("tenfold"), 10);
  EXPECT_EQ(out.Text("b"), "seven");
  EXPECT_EQ(out.TextView("b"), "seven");
  EXPECT_EQ(out.Int("c"), 7);
  EXPECT_EQ(out.Bytes("d"), std::string("x\0y", 3));
  ASSERT_TRUE(out.Step());
  EXPECT_EQ(out.Int("tenfold"), 20);
  EXPECT_TRUE(out.IsNull("b") && out.IsNull("c") && out.IsNull("d"));
  EXPECT_FALSE(out.Step());

  auto message = [](auto&& call) {
    try {
      call();
    } catch (const RunStop& stop) {
      return stop.lines().back();
    }
    return std::string("no error");
  };
  EXPECT_NE(message([&] { in.Bind("e", std::int64_t{1}); }).find("no parameter :e in INSERT"),
            std::string::npos);
  EXPECT_NE(message([&] { (void)out.Int("a"); }).find("no column a in SELECT"), std::string::npos);
}

}  // namespace
}  // namespace zrp::store
