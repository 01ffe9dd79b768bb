// The file system as the program sees it. Paths are given in the program's
// own spelling (the DOS build's "LOGS\INDEX.HTM", the Linux build's
// "LOGS/INDEX.HTM"); that spelling is what error messages show.
//
// Failures that a caller handles itself are return values (an errno, or a
// null file); every failure of an open file is a RunStop::FileError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zrp {

// What a cheap look at a file tells: enough to see that it is still the file
// that was written (a later write, a replacement or a truncation changes one
// of these), without reading it.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t mtimeNs = 0;  // last change of the bytes, in nanoseconds since 1970 (UTC)
  std::int64_t ctimeNs = 0;  // last change of the entry (no program sets it back)
  std::uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};
// Which file an open file is, independent of its name: the device and the
// inode where the system has them (on Windows the volume serial and the file
// index). Two open files with known, equal identities are the same file.
struct FileIdentity {
  bool known = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
  // True when both are known and name the same file.
  bool SameFileAs(const FileIdentity& other) const {
    return known && other.known && device == other.device && inode == other.inode;
  }
};

class RunStop;

enum class OpenMode {
  kRead,       // existing file, read only
  kReadWrite,  // existing file, read and write, not truncated
  kCreate,     // create or replace, write only
  // Read and write, created when missing, never truncated. The DOS path
  // layer gives a missing name as it is spelled (not in capitals): such a
  // file is found by other programs by the host's rules (a database's
  // companion files, named after it by its library).
  kUpdate,
};

// A lock on a range of a file's bytes: many open files may hold shared
// locks on a byte, one alone an exclusive lock.
enum class LockKind { kShared, kExclusive };

// An open file. Every method stops the run with RunStop::FileError on failure,
// naming the operation ("read", "write", "close") and the path it was opened with.
class File {
 public:
  virtual ~File() = default;
  // Reads up to `n` bytes at the current position; returns how many, 0 at the end.
  virtual std::size_t Read(void* buffer, std::size_t n) = 0;
  // Writes all `n` bytes at the current position.
  virtual void Write(const void* data, std::size_t n) = 0;
  virtual void Seek(std::uint64_t offset) = 0;
  virtual std::uint64_t Size() = 0;
  virtual void Truncate(std::uint64_t size) = 0;
  // Flushes the file's data to the disk.
  virtual void Sync() = 0;
  // Closes the file; a later call does nothing. The destructor closes silently.
  virtual void Close() = 0;
  // The open file's stamp as it stands now; false when it cannot be had
  // (a file that is no file of the host). Never stops the run.
  virtual bool Stamp(FileStamp* stamp) {
    (void)stamp;
    return false;
  }
  // Which file this is; unknown where the system cannot tell.
  virtual FileIdentity Identity() { return {}; }
  // How many names (hard links) the file has; 1 where the system cannot
  // tell. A file of more than one name is never written through (a name
  // below the site may be a link to a file anywhere else).
  virtual std::uint64_t LinkCount() { return 1; }

  // Positioned access, for a database that reads and writes pages in place.
  // Reads up to `n` bytes at `offset`, fewer only at the end of the file;
  // returns how many. Writes all `n` bytes at `offset`. The current position
  // is left undefined by both. By default a Seek and Read or Write.
  virtual std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n);
  virtual void WriteAt(std::uint64_t offset, const void* data, std::size_t n);

  // Advisory locks on byte ranges, held by this open file (not by the
  // process: two open files of one process keep each other out as two
  // programs do) and let go when it closes. The host's database library
  // locks the same bytes the same way, so that its users and this program
  // see each other's locks. TryLock never waits: false when another open
  // file holds a lock on the range that conflicts. A range this file has
  // locked already is unlocked before it is locked again (some systems
  // cannot change a lock in place). Unlock lets go of a range locked before
  // as a whole. Failures other than a conflict stop the run ("lock"). By
  // default a file cannot be locked.
  virtual bool TryLock(std::uint64_t offset, std::uint64_t length, LockKind kind);
  virtual void Unlock(std::uint64_t offset, std::uint64_t length);

  // Maps `length` bytes of the file from `offset` into memory, shared with
  // every other mapping of them (in this process and in others); the file
  // must be that long already. Unmap takes what MapShared returned and the
  // same length. Failures stop the run ("map"). By default a file cannot be
  // mapped.
  virtual void* MapShared(std::uint64_t offset, std::size_t length);
  virtual void Unmap(void* address, std::size_t length);

  // Reads exactly `n` bytes, or stops the run with the short-read error.
  void ReadExactly(void* buffer, std::size_t n);
  const std::string& path() const { return path_; }

 protected:
  explicit File(std::string_view path) : path_(path) {}

 private:
  std::string path_;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens `path`, or returns null with *error set to the errno. Only a
  // regular file opens: a directory fails with EISDIR, anything else (a FIFO,
  // a socket, a device) with kNotRegularFile, and no open blocks.
  virtual std::unique_ptr<File> Open(std::string_view path, OpenMode mode, int* error) = 0;
  // Each returns 0 or the errno of the failure.
  virtual int MakeDir(std::string_view path) = 0;
  virtual int Remove(std::string_view path) = 0;
  virtual int Rename(std::string_view from, std::string_view to) = 0;
  // True when a directory entry of any kind has this name.
  virtual bool Exists(std::string_view path) = 0;
  // The names in directory `path` ("." and ".." left out), in no set order.
  virtual int List(std::string_view path, std::vector<std::string>* names) = 0;
  // Flushes the directory entries of `path` (a directory) to the disk; best effort.
  virtual void SyncDir(std::string_view path) = 0;
  // The stamp of the entry `path` (not followed when it is a symbolic link),
  // or the errno of the failure.
  virtual int Stat(std::string_view path, FileStamp* stamp) = 0;
  // The stamps of many entries: errors[i] is 0 or the errno of paths[i], and
  // stamps[i] its stamp (the three spans are of one size). The same as a
  // Stat of each; a file system may look them up side by side.
  virtual void StatMany(std::span<const std::string> paths, std::span<FileStamp> stamps,
                        std::span<int> errors);

  // The safety rules below have defaults for a file system that has no links
  // and no special files; a real one overrides them.

  // Renames `from` to `to` unless `to` exists already (EEXIST then, and
  // nothing is changed). The default checks and renames in two steps.
  virtual int RenameNoReplace(std::string_view from, std::string_view to);
  // From now on no symbolic link is followed below the folder `root` (which
  // itself may be one): for a path that starts with `root` and a separator,
  // every part after `root` is taken as it stands, and a part that is a link
  // fails the operation with ELOOP. Every operation obeys it. A later call
  // replaces the folder.
  virtual void RefuseLinksBelow(std::string_view /*root*/) {}
  // True when `path` itself is a symbolic link.
  virtual bool IsLink(std::string_view /*path*/) { return false; }
  // What `path` is when it is neither a regular file nor missing, for
  // messages: "a FIFO", "a socket", "a device", "a directory"; else empty.
  virtual std::string_view FileKind(std::string_view /*path*/) { return {}; }
  // A file system of the same files, with the same refusals, for another
  // thread to use beside this one: what an object keeps (folder handles,
  // names it learnt) is not shared between threads. None when this one
  // cannot be had so (its users then take turns with this object).
  virtual std::unique_ptr<FileSystem> ForAnotherThread() { return nullptr; }
  // The working folder's absolute path in the host's spelling, with links
  // resolved; empty where the host does not tell.
  virtual std::string WorkingFolder() { return {}; }
};

// The error of an open that found something other than a regular file or a
// directory (a FIFO, a socket, a device). Open never blocks on such a file.
inline constexpr int kNotRegularFile = 6;  // ENXIO

// The error of an operation refused by RefuseLinksBelow: ELOOP as Linux
// numbers it, in every build (the Windows C library numbers ELOOP apart).
inline constexpr int kLinkRefused = 40;

// The file error of a failed open of `path` ("open" or "create"); for a file
// that is no regular file it says what the file is, on a second line.
RunStop OpenError(FileSystem& fs, int error, std::string_view operation, std::string_view path);

// Opens `path`, or stops the run with the file error of the operation
// ("open" for kRead and kReadWrite, "create" for kCreate).
std::unique_ptr<File> OpenOrStop(FileSystem& fs, std::string_view path, OpenMode mode);

// True when `path` can be opened for reading (it is closed again at once).
bool CanOpen(FileSystem& fs, std::string_view path);

}  // namespace zrp
