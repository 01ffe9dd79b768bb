// A FileSystem for tests that forwards to another one, counts every
// operation, and fails the operation it is told to fail with a given errno.
//
// Operations are counted by kind, the operations of an open file (read,
// write, ...) included: a file that it opens is wrapped so that its calls go
// through the same counters. A failure looks as the host's would:
//   Open (kOpen, kCreate), List   -> null or the errno, nothing forwarded
//                                    (an open for kUpdate counts as kCreate)
//   MakeDir, Remove, Rename       -> the errno, nothing forwarded
//   Exists                        -> false (as a failed stat)
//   SyncDir                       -> not forwarded (it is best effort)
//   Stat, File Stamp              -> the errno / false, nothing forwarded
//   File Read/Write/Seek/Size/Truncate/Sync/Close -> RunStop::FileError with
//       the operation the host would name ("read", "write", "close") and the
//       file's path; nothing of a failed Write reaches the file.
// A file's ReadAt and WriteAt count and fail as Read and Write; its locks and
// mappings are forwarded, never counted nor failed (what a killed process
// held, the host lets go of). A file's destructor closes it without counting.
//
// FreezeAfter models a process killed at a chosen point: the first n changing
// operations pass, and from the next changing operation on every operation
// of any kind fails (with EIO) and forwards nothing. What is on disk then is
// what a SIGKILL right after the nth changing operation leaves: everything
// written through the target before it, nothing of the buffers above it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace zrp::testing {

enum class FileOp {
  kOpen,    // Open for kRead or kReadWrite
  kCreate,  // Open for kCreate or kUpdate
  kRead,
  kWrite,
  kSeek,
  kSize,
  kTruncate,
  kSync,
  kClose,
  kMakeDir,
  kRemove,
  kRename,
  kExists,
  kList,
  kSyncDir,
  kStat,  // FileSystem::Stat and File::Stamp
};
inline constexpr std::size_t kFileOpCount = 16;

// A set of operation kinds.
class FileOps {
 public:
  constexpr FileOps() = default;
  constexpr FileOps(std::initializer_list<FileOp> ops) {
    for (FileOp op : ops) bits_ |= Bit(op);
  }
  static constexpr FileOps All() { return FromBits((1u << kFileOpCount) - 1); }
  // The operations that change what is on disk.
  static constexpr FileOps Changing() {
    return {FileOp::kCreate, FileOp::kWrite,   FileOp::kTruncate, FileOp::kSync,
            FileOp::kClose,  FileOp::kMakeDir, FileOp::kRemove,   FileOp::kRename};
  }
  constexpr bool Has(FileOp op) const { return (bits_ & Bit(op)) != 0; }

 private:
  static constexpr std::uint32_t Bit(FileOp op) { return 1u << static_cast<unsigned>(op); }
  static constexpr FileOps FromBits(std::uint32_t bits) {
    FileOps ops;
    ops.bits_ = bits;
    return ops;
  }
  std::uint32_t bits_ = 0;
};

class FaultFileSystem : public FileSystem {
 public:
  // `target` must outlive this object and the files it opens.
  explicit FaultFileSystem(FileSystem& target) : target_(target) {}
  // One for another thread over `target`, whose operations are counted,
  // failed and recorded by `counter` (which must outlive it).
  FaultFileSystem(std::unique_ptr<FileSystem> target, FaultFileSystem& counter)
      : owned_(std::move(target)), target_(*owned_), counter_(&counter) {}

  // Makes the `nth` (from 1, nth >= 1) operation of a kind in `ops` that follows this
  // call fail with `error`; with `andAfter`, every later one of those kinds
  // fails too (a disk that has gone away). Replaces an earlier plan.
  void FailNth(long nth, int error, FileOps ops = FileOps::All(), bool andAfter = false);
  // Lets the next `changing` (>= 0) operations of FileOps::Changing() pass
  // and then freezes: that operation and every later one of any kind fails
  // with EIO. Replaces an earlier freeze; independent of FailNth.
  void FreezeAfter(long changing);
  // True once the freeze has struck.
  bool frozen() const { return freeze_.frozen; }
  // Fails nothing more (neither a planned failure nor a freeze).
  void Heal() {
    plan_ = Plan{};
    freeze_ = Freeze{};
  }

  // Operations of kind `op` since construction, failed ones included.
  long Count(FileOp op) const { return counts_[static_cast<std::size_t>(op)]; }
  // Operations of the kinds in `ops` since construction.
  long Count(FileOps ops) const;
  // Failures injected so far.
  long failures() const { return failures_; }
  // What each operation was, in order: the kind and the path it named (for
  // Rename the source).
  struct Record {
    FileOp op;
    std::string path;
    bool failed;
  };
  const std::vector<Record>& journal() const { return journal_; }

  std::unique_ptr<File> Open(std::string_view path, OpenMode mode, int* error) override;
  int MakeDir(std::string_view path) override;
  int Remove(std::string_view path) override;
  int Rename(std::string_view from, std::string_view to) override;
  bool Exists(std::string_view path) override;
  int List(std::string_view path, std::vector<std::string>* names) override;
  void SyncDir(std::string_view path) override;
  int Stat(std::string_view path, FileStamp* stamp) override;
  // Counted and failed as a Rename.
  int RenameNoReplace(std::string_view from, std::string_view to) override;
  // Forwarded, never counted nor failed.
  void RefuseLinksBelow(std::string_view root) override { target_.RefuseLinksBelow(root); }
  bool IsLink(std::string_view path) override { return target_.IsLink(path); }
  std::string_view FileKind(std::string_view path) override { return target_.FileKind(path); }
  std::string WorkingFolder() override { return target_.WorkingFolder(); }
  // Over the target's own for another thread, counted here.
  std::unique_ptr<FileSystem> ForAnotherThread() override;

  // Counts one operation; returns the errno to fail it with, or 0. Used by
  // the files this object opens, from any thread (the modern site's pages
  // are written on a thread of their own while the run looks at files).
  int Tick(FileOp op, std::string_view path);

 private:
  struct Plan {
    FileOps ops;
    long remaining = 0;  // operations of `ops` still to pass before the failure
    int error = 0;
    bool andAfter = false;
    bool armed = false;  // a failure is planned
    bool spent = false;  // the planned failure has happened
  };

  struct Freeze {
    bool armed = false;
    long remaining = 0;  // changing operations still to pass
    bool frozen = false;
  };

  std::unique_ptr<FileSystem> owned_;  // the target of one for another thread
  FileSystem& target_;
  FaultFileSystem* counter_ = nullptr;  // counts this one's operations, when set
  Freeze freeze_;
  std::array<long, kFileOpCount> counts_{};
  long failures_ = 0;
  Plan plan_;
  std::vector<Record> journal_;
  std::mutex tick_;  // guards what Tick changes
};

}  // namespace zrp::testing
