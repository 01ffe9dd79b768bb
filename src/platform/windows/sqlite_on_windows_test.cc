// SQLite as the Windows build compiles it (from Debian's source package, see
// scripts/windows-sqlite.sh) on the Windows file system: a file database
// survives closing, and SQLite's own file locks keep a second writer out.
#include <sqlite3.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace zrp {
namespace {

std::string TempPath(const char* name) {
  char temp[MAX_PATH];
  ::GetTempPathA(MAX_PATH, temp);
  return std::string(temp) + name;
}

int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

TEST(SqliteOnWindows, AFileDatabaseKeepsItsRowsAndLocksOutASecondWriter) {
  const std::string path = TempPath("zrp-sqlite-test.db");
  ::DeleteFileA(path.c_str());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(Exec(db, "CREATE TABLE kill(id INTEGER PRIMARY KEY, weapon TEXT NOT NULL)"), SQLITE_OK);
  ASSERT_EQ(Exec(db, "BEGIN"), SQLITE_OK);
  sqlite3_stmt* insert = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO kill(weapon) VALUES (?1)", -1, &insert, nullptr),
            SQLITE_OK);
  for (int i = 0; i < 1000; ++i) {
    sqlite3_bind_text(insert, 1, i % 2 ? "MOD_RAILGUN" : "MOD_ROCKET", -1, SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  ASSERT_EQ(Exec(db, "COMMIT"), SQLITE_OK);

  // A second connection cannot write while the first holds its write lock.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(Exec(db, "BEGIN EXCLUSIVE"), SQLITE_OK);
  EXPECT_EQ(Exec(other, "INSERT INTO kill(weapon) VALUES ('MOD_BFG')"), SQLITE_BUSY);
  ASSERT_EQ(Exec(db, "ROLLBACK"), SQLITE_OK);
  EXPECT_EQ(Exec(other, "INSERT INTO kill(weapon) VALUES ('MOD_BFG')"), SQLITE_OK);
  sqlite3_close(other);
  sqlite3_close(db);

  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*), sum(weapon = 'MOD_RAILGUN') FROM kill", -1,
                               &count, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 1001);
  EXPECT_EQ(sqlite3_column_int(count, 1), 500);
  sqlite3_finalize(count);
  sqlite3_close(db);
  EXPECT_TRUE(::DeleteFileA(path.c_str()));
}

}  // namespace
}  // namespace zrp
