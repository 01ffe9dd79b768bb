// SQLite's file access through the program's FileSystem: the database file,
// its rollback journal or write-ahead log, and the WAL's shared memory (the
// "-shm" file, mapped) are opened, read, written, synced, locked and removed
// by the FileSystem given, under the names SQLite gives them (the
// database's path as the program spells it, with "-journal", "-wal" or
// "-shm" after it). So the tests that fail or freeze the file system reach
// the store's own writes, and the DOS build's path rules hold for it.
//
// The locks are the host's database library's own: the same bytes of the
// database file and of the "-shm" file, locked shared or exclusive in the
// same order. A reader with the sqlite3 shell, or a connection through
// SQLite's own file access in this process, sees this one's locks and this
// one sees theirs.
//
// Temporary files (a sort that outgrows memory) are left to SQLite's own
// file access: they hold nothing that outlives the connection.
#pragma once

#include <memory>
#include <mutex>

namespace zrp {
class FileSystem;
}

namespace zrp::store {

// A VFS over `fs`, registered with SQLite under a name of its own (never the
// default) for as long as this object lives. Every connection opened with
// it must be closed before it goes, and `fs` must outlive it. With `turn`,
// each use of `fs` itself (an open, a removal, a look at a name; not the
// reads and writes of an open file) holds it, for a file system that other
// threads use too.
class FileSystemVfs {
 public:
  explicit FileSystemVfs(FileSystem& fs, std::recursive_mutex* turn = nullptr);
  ~FileSystemVfs();
  FileSystemVfs(const FileSystemVfs&) = delete;
  FileSystemVfs& operator=(const FileSystemVfs&) = delete;

  // The name to give sqlite3_open_v2.
  const char* name() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zrp::store
