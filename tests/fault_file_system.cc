/*
 * Puts a gate in front of another file system: each counted operation first goes through Tick,
 * which counts it, decides whether it fails and records it, and only a zero answer lets the call
 * go on to the target. Open wraps what the target returns in a FaultFile, so operations on open
 * files meet the same gate and draw on the same countdowns. FaultFile turns most failures into a
 * thrown RunStop, while the file system's own methods hand back an errno, null or false. An
 * instance made for another thread keeps no tally of its own but passes every Tick to its counter.
 */
#include "fault_file_system.h"

#include <cerrno>

#include "platform/run_stop.h"

namespace zrp::testing {

namespace {

class FaultFile : public File {
 public:
  // The base class is initialized before target_, so the path is read while target still owns the
  // file.
  FaultFile(std::unique_ptr<File> target, FaultFileSystem& fs)
      : File(target->path()), target_(std::move(target)), fs_(fs) {}

  std::size_t Read(void* buffer, std::size_t n) override {
    Check(FileOp::kRead, "read");
    return target_->Read(buffer, n);
  }
  void Write(const void* data, std::size_t n) override {
    Check(FileOp::kWrite, "write");
    target_->Write(data, n);
  }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    Check(FileOp::kRead, "read");
    return target_->ReadAt(offset, buffer, n);
  }
  void WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    Check(FileOp::kWrite, "write");
    target_->WriteAt(offset, data, n);
  }
  bool TryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) override {
    return target_->TryLock(offset, length, kind);
  }
  void Unlock(std::uint64_t offset, std::uint64_t length) override {
    target_->Unlock(offset, length);
  }
  void* MapShared(std::uint64_t offset, std::size_t length) override {
    return target_->MapShared(offset, length);
  }
  void Unmap(void* address, std::size_t length) override { target_->Unmap(address, length); }
  void Seek(std::uint64_t offset) override {
    Check(FileOp::kSeek, "read");
    target_->Seek(offset);
  }
  std::uint64_t Size() override {
    Check(FileOp::kSize, "read");
    return target_->Size();
  }
  void Truncate(std::uint64_t size) override {
    Check(FileOp::kTruncate, "write");
    target_->Truncate(size);
  }
  void Sync() override {
    Check(FileOp::kSync, "write");
    target_->Sync();
  }
  bool Stamp(FileStamp* stamp) override {
    if (fs_.Tick(FileOp::kStat, path()) != 0) return false;
    return target_->Stamp(stamp);
  }
  // target_ is null after a failed Close, so a default identity is answered then.
  FileIdentity Identity() override { return target_ ? target_->Identity() : FileIdentity{}; }
  // A look that changes nothing: neither counted nor failed.
  std::uint64_t LinkCount() override { return target_ ? target_->LinkCount() : 1; }
  void Close() override {
    if (closed_) return;
    // Set before Tick, so a second Close neither counts nor throws, even when the first one
    // failed.
    closed_ = true;
    // A failed close still lets go of the file, as the host's does.
    if (int error = fs_.Tick(FileOp::kClose, path())) {
      target_.reset();
      throw RunStop::FileError(error, "close", path());
    }
    target_->Close();
  }

 private:
  // Runs before the call is forwarded, so a throw leaves the target untouched. The name is only
  // the word in the error; the kind counted is op, so a failed Sync reports "write".
  void Check(FileOp op, std::string_view name) {
    if (int error = fs_.Tick(op, path())) throw RunStop::FileError(error, name, path());
  }

  std::unique_ptr<File> target_;
  FaultFileSystem& fs_;
  bool closed_ = false;
};

}  // namespace

void FaultFileSystem::FailNth(long nth, int error, FileOps ops, bool andAfter) {
  // FailNth(2, ...) stores 1: the first matching operation lowers it to 0, and the second finds 0
  // and fails.
  plan_ = Plan{ops, nth - 1, error, andAfter, true, false};
}

// Replacing the whole struct also clears frozen, so a new call thaws a frozen system and counts
// afresh.
void FaultFileSystem::FreezeAfter(long changing) { freeze_ = Freeze{true, changing, false}; }

long FaultFileSystem::Count(FileOps ops) const {
  long total = 0;
  for (std::size_t i = 0; i < kFileOpCount; ++i) {
    if (ops.Has(static_cast<FileOp>(i))) total += counts_[i];
  }
  return total;
}

std::unique_ptr<FileSystem> FaultFileSystem::ForAnotherThread() {
  std::unique_ptr<FileSystem> target = target_.ForAnotherThread();
  if (!target) return nullptr;
  // Passes on the first counter rather than this object, so counters never form a chain.
  return std::make_unique<FaultFileSystem>(std::move(target), counter_ ? *counter_ : *this);
}

int FaultFileSystem::Tick(FileOp op, std::string_view path) {
  // Delegates before locking, so the counter's own mutex guards the shared tally.
  if (counter_) return counter_->Tick(op, path);
  std::lock_guard<std::mutex> lock(tick_);
  ++counts_[static_cast<std::size_t>(op)];
  int error = 0;
  if (freeze_.armed && !freeze_.frozen && FileOps::Changing().Has(op)) {
    // With FreezeAfter(2) the count goes 2, 1, 0; the third changing operation finds 0, freezes,
    // and fails in the check below.
    if (freeze_.remaining-- == 0) freeze_.frozen = true;
  }
  // A freeze outranks the plan, whose countdown stands still meanwhile.
  if (freeze_.frozen) {
    error = EIO;
  } else if (plan_.armed && plan_.ops.Has(op)) {
    if (plan_.spent) {
      if (plan_.andAfter) error = plan_.error;
    } else if (plan_.remaining-- == 0) {
      plan_.spent = true;
      error = plan_.error;
    }
  }
  if (error != 0) ++failures_;
  journal_.push_back(Record{op, std::string(path), error != 0});
  return error;
}

std::unique_ptr<File> FaultFileSystem::Open(std::string_view path, OpenMode mode, int* error) {
  const bool creates = mode == OpenMode::kCreate || mode == OpenMode::kUpdate;
  if (int fail = Tick(creates ? FileOp::kCreate : FileOp::kOpen, path)) {
    *error = fail;
    return nullptr;
  }
  auto file = target_.Open(path, mode, error);
  if (!file) return nullptr;
  return std::make_unique<FaultFile>(std::move(file), *this);
}

int FaultFileSystem::MakeDir(std::string_view path) {
  if (int fail = Tick(FileOp::kMakeDir, path)) return fail;
  return target_.MakeDir(path);
}

int FaultFileSystem::Remove(std::string_view path) {
  if (int fail = Tick(FileOp::kRemove, path)) return fail;
  return target_.Remove(path);
}

int FaultFileSystem::Rename(std::string_view from, std::string_view to) {
  if (int fail = Tick(FileOp::kRename, from)) return fail;
  return target_.Rename(from, to);
}

bool FaultFileSystem::Exists(std::string_view path) {
  if (Tick(FileOp::kExists, path)) return false;
  return target_.Exists(path);
}

int FaultFileSystem::List(std::string_view path, std::vector<std::string>* names) {
  if (int fail = Tick(FileOp::kList, path)) {
    // Leaves no names from an earlier call beside the error.
    names->clear();
    return fail;
  }
  return target_.List(path, names);
}

int FaultFileSystem::Stat(std::string_view path, FileStamp* stamp) {
  if (int fail = Tick(FileOp::kStat, path)) return fail;
  return target_.Stat(path, stamp);
}

int FaultFileSystem::RenameNoReplace(std::string_view from, std::string_view to) {
  // Shares the countdown of Rename, so a planned second kRename failure may strike either method.
  if (int fail = Tick(FileOp::kRename, from)) return fail;
  return target_.RenameNoReplace(from, to);
}

void FaultFileSystem::SyncDir(std::string_view path) {
  // The errno has no way back to the caller; the failure shows only in failures() and the journal.
  if (Tick(FileOp::kSyncDir, path)) return;
  target_.SyncDir(path);
}

}  // namespace zrp::testing
