#include "store/sqlite_vfs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/posix_file_system.h"
#include "store/sqlite_db.h"
#include "store_test_support.h"
#include "test_support.h"

namespace zrp::store {
namespace {

using testing::One;

constexpr const char* kPath = "T.DB";

class FileSystemVfsTest : public testing::ScratchDir {
 protected:
  // A connection through the VFS over the host's file system, or by
  // SQLite's own file access.
  std::unique_ptr<SqliteDb> Connect(bool throughVfs) {
    auto db =
        throughVfs ? std::make_unique<SqliteDb>(fs_, kPath) : std::make_unique<SqliteDb>(kPath);
    sqlite3_busy_timeout(db->handle(), 0);  // a lock held elsewhere fails at once
    return db;
  }

  PosixFileSystem fs_;
};

// Each connection sees the other's locks, whichever file access it uses: in
// WAL mode a reader reads the last commit while a writer holds its
// transaction, and a second writer is kept out; with the rollback journal a
// reader is kept out of a commit, and the journal of a writer that stopped
// is rolled back by the next connection.
TEST_F(FileSystemVfsTest, ConnectionsOfEitherFileAccessKeepEachOtherOut) {
  struct Case {
    const char* mode;
    bool writerThroughVfs;
    bool otherThroughVfs;
  };
  const Case cases[] = {{"WAL", true, false},      {"WAL", false, true},
                        {"WAL", true, true},       {"TRUNCATE", true, false},
                        {"TRUNCATE", false, true}, {"TRUNCATE", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.writerThroughVfs ? " vfs writer" : " host writer") +
                 (c.otherThroughVfs ? ", vfs other" : ", host other"));
    for (const auto& entry : std::filesystem::directory_iterator(dir())) {
      std::filesystem::remove_all(entry.path());
    }
    auto writer = Connect(c.writerThroughVfs);
    writer->Exec((std::string("PRAGMA journal_mode = ") + c.mode).c_str());
    writer->Exec("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
    auto other = Connect(c.otherThroughVfs);
    EXPECT_EQ(One(*other, "SELECT count(*) FROM t"), "1");

    writer->Exec("BEGIN IMMEDIATE; INSERT INTO t VALUES (2)");
    EXPECT_EQ(sqlite3_exec(other->handle(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr),
              SQLITE_BUSY);
    EXPECT_EQ(One(*other, "SELECT count(*) FROM t"), "1");
    if (std::string(c.mode) == "WAL") {
      // A reader in its transaction does not keep the writer from committing.
      other->Exec("BEGIN; SELECT count(*) FROM t");
      writer->Exec("COMMIT");
      EXPECT_EQ(One(*other, "SELECT count(*) FROM t"), "1");
      other->Exec("COMMIT");
    } else {
      // A reader in its transaction keeps the commit out until it ends.
      other->Exec("BEGIN; SELECT count(*) FROM t");
      EXPECT_EQ(sqlite3_exec(writer->handle(), "COMMIT", nullptr, nullptr, nullptr), SQLITE_BUSY);
      other->Exec("COMMIT");
      writer->Exec("COMMIT");
    }
    EXPECT_EQ(One(*other, "SELECT count(*) FROM t"), "2");
    other->Exec("INSERT INTO t VALUES (3)");
    EXPECT_EQ(One(*writer, "SELECT count(*) FROM t"), "3");
  }
}

// The files are named after the database as SQLite names them, and the
// WAL's go when the last connection closes.
TEST_F(FileSystemVfsTest, TheWalAndItsSharedMemoryAreTheHostLibrarysAndGoAtTheEnd) {
  {
    auto db = Connect(true);
    db->Exec("PRAGMA journal_mode = WAL; CREATE TABLE t (x); INSERT INTO t VALUES (1)");
    EXPECT_TRUE(std::filesystem::exists("T.DB-wal"));
    EXPECT_TRUE(std::filesystem::exists("T.DB-shm"));
    auto host = Connect(false);
    EXPECT_EQ(One(*host, "SELECT count(*) FROM t"), "1");
  }
  EXPECT_FALSE(std::filesystem::exists("T.DB-wal"));
  EXPECT_FALSE(std::filesystem::exists("T.DB-shm"));
  auto again = Connect(false);
  EXPECT_EQ(One(*again, "SELECT count(*) FROM t"), "1");
}

}  // namespace
}  // namespace zrp::store
