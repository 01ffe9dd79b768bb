#include "run/file_seal.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include "platform/run_stop.h"

namespace zrp {

namespace {

constexpr std::size_t kOldSealSize = 16;
constexpr std::size_t kSealWords = 6;
constexpr std::size_t kSealSize = 8 * kSealWords;
constexpr std::size_t kBlock = 256 * 1024;

std::uint64_t Word(const unsigned char* p) {
  std::uint64_t word = 0;
  for (int k = 7; k >= 0; --k) word = word << 8 | p[k];
  return word;
}

void PutWord(unsigned char* p, std::uint64_t word) {
  for (int k = 0; k < 8; ++k) p[k] = static_cast<unsigned char>(word >> (8 * k));
}

// A one to one mix of 64 bits (each step can be undone), so that terms of
// neighbouring blocks with like bytes do not cancel in the sum.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}

// The size and digest of the open file, read from its start to its end.
struct Measure {
  std::uint64_t size = 0;
  std::uint64_t digest = 0;
};

// The older seal's digest: one WordDigest of every byte.
Measure MeasureWhole(File& file) {
  std::unique_ptr<char[]> block(new char[kBlock]);
  WordDigest digest;
  Measure measure;
  while (std::size_t got = file.Read(block.get(), kBlock)) {
    digest.Add(block.get(), got);
    measure.size += got;
  }
  measure.digest = digest.Finish();
  return measure;
}

// Reads as much of [offset, offset + n) as the file has.
std::size_t ReadFully(File& file, std::uint64_t offset, char* buffer, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const std::size_t more = file.ReadAt(offset + got, buffer + got, n - got);
    if (more == 0) break;
    got += more;
  }
  return got;
}

Measure MeasureFile(File& file) {
  static_assert(kBlock % kSealBlock == 0);
  std::unique_ptr<char[]> block(new char[kBlock]);
  Measure measure;
  std::uint64_t sum = 0;
  while (std::size_t got = ReadFully(file, measure.size, block.get(), kBlock)) {
    for (std::size_t at = 0; at < got; at += kSealBlock) {
      sum += BlockTerm((measure.size + at) / kSealBlock, block.get() + at,
                       std::min(kSealBlock, got - at));
    }
    measure.size += got;
    if (got < kBlock) break;
  }
  measure.digest = sum + SizeTerm(measure.size);
  return measure;
}

std::int64_t LastChange(const FileStamp& stamp) { return std::max(stamp.mtimeNs, stamp.ctimeNs); }

}  // namespace

std::uint64_t BlockTerm(std::uint64_t block, const char* data, std::size_t n) {
  WordDigest digest;
  digest.Add(data, n);
  return Mix(digest.Finish() ^ Mix(block + 0x9e3779b97f4a7c15ull));
}

std::uint64_t SizeTerm(std::uint64_t size) { return Mix(Mix(size) ^ 0x5bd1e9955bd1e995ull); }

void WordDigest::FoldGroup(const unsigned char* p) {
  std::uint64_t words[4];
  std::memcpy(words, p, sizeof words);
  for (int k = 0; k < 4; ++k) lanes_[k] = (lanes_[k] ^ words[k]) * kPrime;
}

void WordDigest::Add(const char* data, std::size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  if (tailSize_ > 0) {
    const std::size_t take = std::min(n, kGroup - tailSize_);
    std::memcpy(tail_ + tailSize_, p, take);
    tailSize_ += take;
    p += take;
    n -= take;
    if (tailSize_ < kGroup) return;
    FoldGroup(tail_);
    tailSize_ = 0;
  }
  for (; n >= kGroup; n -= kGroup, p += kGroup) FoldGroup(p);
  std::memcpy(tail_, p, n);
  tailSize_ = n;
}

std::uint64_t WordDigest::Finish() {
  if (tailSize_ > 0) {
    std::memset(tail_ + tailSize_, 0, kGroup - tailSize_);
    FoldGroup(tail_);
    tailSize_ = 0;
  }
  std::uint64_t value = lanes_[0];
  for (int k = 1; k < 4; ++k) value = (value ^ lanes_[k]) * kPrime;
  return value;
}

SealCheck CheckSeal(FileSystem& fs, std::string_view path, std::string_view seal) {
  SealCheck check;
  try {
    int error = 0;
    std::unique_ptr<File> sealFile = fs.Open(seal, OpenMode::kRead, &error);
    if (!sealFile) return check;
    std::array<unsigned char, kSealSize + 1> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
      const std::size_t more = sealFile->Read(bytes.data() + got, bytes.size() - got);
      if (more == 0) break;
      got += more;
    }
    FileStamp sealStamp;
    const bool sealStamped = sealFile->Stamp(&sealStamp);
    sealFile->Close();
    if (got != kSealSize && got != kOldSealSize) return check;
    std::unique_ptr<File> file = fs.Open(path, OpenMode::kRead, &error);
    if (!file) return check;
    const std::uint64_t size = Word(bytes.data());
    const std::uint64_t digest = Word(bytes.data() + 8);
    // A file of another size is told without reading it.
    if (file->Size() != size) return check;
    if (got == kOldSealSize) {
      const Measure measure = MeasureWhole(*file);
      file->Close();
      if (measure.size != size || measure.digest != digest) return check;
      // Held by the older digest: the run goes on with the new one.
      file = fs.Open(path, OpenMode::kRead, &error);
      if (!file) return check;
      const Measure now = MeasureFile(*file);
      file->Close();
      return {now.size == size, now.size, now.digest, 0};
    }
    FileStamp sealed;
    sealed.size = size;
    sealed.mtimeNs = static_cast<std::int64_t>(Word(bytes.data() + 16));
    sealed.ctimeNs = static_cast<std::int64_t>(Word(bytes.data() + 24));
    sealed.inode = Word(bytes.data() + 32);
    const auto runs = static_cast<std::uint32_t>(Word(bytes.data() + 40));
    // Every change of a file's bytes sets its ctime to the clock of that
    // moment, and nothing sets it back: a stamp as sealed, taken by a seal
    // written on a later tick than the file's last change, proves that no
    // write came after. (A write on the very tick of the seal's stamp could
    // leave the times as they were: such a seal is checked by reading.)
    FileStamp now;
    if (runs + 1 < kSealFullCheckEvery && sealStamped && file->Stamp(&now) && now == sealed &&
        LastChange(sealed) > 0 && LastChange(sealed) < sealStamp.mtimeNs) {
      file->Close();
      return {true, size, digest, runs + 1};
    }
    const Measure measure = MeasureFile(*file);
    file->Close();
    if (measure.size != size || measure.digest != digest) return check;
    return {true, size, digest, 0};
  } catch (const RunStop&) {
    return SealCheck{};
  }
}

bool SealHolds(FileSystem& fs, std::string_view path, std::string_view seal) {
  return CheckSeal(fs, path, seal).holds;
}

namespace {

// Writes the seal's bytes to `temporary` and renames it to `seal`.
void PutSeal(FileSystem& fs, std::string_view seal, std::string_view temporary,
             const std::array<unsigned char, kSealSize>& bytes) {
  (void)fs.Remove(temporary);
  std::unique_ptr<File> out = OpenOrStop(fs, temporary, OpenMode::kCreate);
  out->Write(bytes.data(), bytes.size());
  out->Sync();
  out->Close();
  if (int error = fs.Rename(temporary, seal)) throw RunStop::FileError(error, "rename", temporary);
}

}  // namespace

void WriteSeal(FileSystem& fs, std::string_view path, std::string_view seal,
               std::string_view temporary, const SealTracker* tracker) {
  std::unique_ptr<File> file = OpenOrStop(fs, path, OpenMode::kRead);
  Measure measure;
  std::uint32_t runs = 0;
  if (tracker && tracker->Known() && tracker->Size() == file->Size()) {
    measure = {tracker->Size(), tracker->Digest()};
    runs = tracker->Runs();
  } else {
    measure = MeasureFile(*file);
  }
  FileStamp stamp;
  if (!file->Stamp(&stamp)) stamp = FileStamp();
  file->Close();
  std::array<unsigned char, kSealSize> bytes{};
  PutWord(bytes.data(), measure.size);
  PutWord(bytes.data() + 8, measure.digest);
  PutWord(bytes.data() + 16, static_cast<std::uint64_t>(stamp.mtimeNs));
  PutWord(bytes.data() + 24, static_cast<std::uint64_t>(stamp.ctimeNs));
  PutWord(bytes.data() + 32, stamp.inode);
  PutWord(bytes.data() + 40, runs);
  PutSeal(fs, seal, temporary, bytes);
  // A seal stamped on the same tick as the file's last change is not
  // trusted on the stamp alone (CheckSeal): on a fine clock, a moment's
  // wait and a second writing give it a later tick. A coarse clock (whole
  // seconds) is not waited for; the next run then reads the file.
  for (int attempt = 0; attempt < 8 && LastChange(stamp) > 0; ++attempt) {
    FileStamp sealStamp;
    if (fs.Stat(seal, &sealStamp) != 0 || sealStamp.mtimeNs > LastChange(stamp)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    PutSeal(fs, seal, temporary, bytes);
  }
}

// The file system that SealTracker hands out, and its files: the tracked
// file's changes are accounted; all else passes through.
namespace {

class TrackedFile : public File {
 public:
  TrackedFile(std::unique_ptr<File> inner, SealTracker& tracker)
      : File(inner->path()), inner_(std::move(inner)), tracker_(tracker) {}
  // A file let go without a Close still has its changed blocks read; what
  // cannot be read leaves the digest unknown (nothing is thrown from here).
  ~TrackedFile() override {
    try {
      tracker_.Settle(*inner_);
    } catch (...) {
      tracker_.Lost();
    }
  }
  std::size_t Read(void* buffer, std::size_t n) override { return inner_->Read(buffer, n); }
  void Write(const void* data, std::size_t n) override {
    tracker_.Lost();  // no position is known: the seal reads the file whole
    inner_->Write(data, n);
  }
  void Seek(std::uint64_t offset) override { inner_->Seek(offset); }
  std::uint64_t Size() override { return inner_->Size(); }
  void Truncate(std::uint64_t size) override {
    const std::uint64_t old = inner_->Size();
    tracker_.Touch(*inner_, std::min(size, old), std::max(size, old), old);
    inner_->Truncate(size);
    tracker_.Resized(size);
  }
  void Sync() override { inner_->Sync(); }
  void Close() override {
    tracker_.Settle(*inner_);
    inner_->Close();
  }
  bool Stamp(FileStamp* stamp) override { return inner_->Stamp(stamp); }
  FileIdentity Identity() override { return inner_->Identity(); }
  std::uint64_t LinkCount() override { return inner_->LinkCount(); }
  std::size_t ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    return inner_->ReadAt(offset, buffer, n);
  }
  void WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    if (n == 0) return inner_->WriteAt(offset, data, n);
    const std::uint64_t old = inner_->Size();
    tracker_.Touch(*inner_, std::min(offset, old), offset + n, old);
    inner_->WriteAt(offset, data, n);
    tracker_.Resized(std::max(old, offset + n));
  }
  bool TryLock(std::uint64_t offset, std::uint64_t length, LockKind kind) override {
    return inner_->TryLock(offset, length, kind);
  }
  void Unlock(std::uint64_t offset, std::uint64_t length) override {
    inner_->Unlock(offset, length);
  }
  void* MapShared(std::uint64_t offset, std::size_t length) override {
    tracker_.Lost();  // bytes written through a mapping are not seen
    return inner_->MapShared(offset, length);
  }
  void Unmap(void* address, std::size_t length) override { inner_->Unmap(address, length); }

 private:
  std::unique_ptr<File> inner_;
  SealTracker& tracker_;
};

}  // namespace

class SealTracker::Fs : public FileSystem {
 public:
  Fs(FileSystem& inner, SealTracker& tracker) : inner_(inner), tracker_(tracker) {}
  std::unique_ptr<File> Open(std::string_view path, OpenMode mode, int* error) override {
    std::unique_ptr<File> file = inner_.Open(path, mode, error);
    if (!file || path != tracker_.path_ || mode == OpenMode::kRead) return file;
    // A file opened for writing alone cannot be read for its changes.
    if (mode == OpenMode::kCreate) {
      tracker_.Lost();
      return file;
    }
    tracker_.Opened(*file);
    return std::make_unique<TrackedFile>(std::move(file), tracker_);
  }
  int MakeDir(std::string_view path) override { return inner_.MakeDir(path); }
  int Remove(std::string_view path) override {
    if (path == tracker_.path_) tracker_.Lost();
    return inner_.Remove(path);
  }
  int Rename(std::string_view from, std::string_view to) override {
    if (from == tracker_.path_ || to == tracker_.path_) tracker_.Lost();
    return inner_.Rename(from, to);
  }
  bool Exists(std::string_view path) override { return inner_.Exists(path); }
  int List(std::string_view path, std::vector<std::string>* names) override {
    return inner_.List(path, names);
  }
  void SyncDir(std::string_view path) override { inner_.SyncDir(path); }
  int Stat(std::string_view path, FileStamp* stamp) override { return inner_.Stat(path, stamp); }
  void StatMany(std::span<const std::string> paths, std::span<FileStamp> stamps,
                std::span<int> errors) override {
    inner_.StatMany(paths, stamps, errors);
  }
  int RenameNoReplace(std::string_view from, std::string_view to) override {
    if (from == tracker_.path_ || to == tracker_.path_) tracker_.Lost();
    return inner_.RenameNoReplace(from, to);
  }
  void RefuseLinksBelow(std::string_view root) override { inner_.RefuseLinksBelow(root); }
  bool IsLink(std::string_view path) override { return inner_.IsLink(path); }
  std::string_view FileKind(std::string_view path) override { return inner_.FileKind(path); }
  std::unique_ptr<FileSystem> ForAnotherThread() override { return nullptr; }
  std::string WorkingFolder() override { return inner_.WorkingFolder(); }

 private:
  FileSystem& inner_;
  SealTracker& tracker_;
};

SealTracker::SealTracker(FileSystem& inner, std::string path, const SealCheck& trusted)
    : inner_(inner),
      path_(std::move(path)),
      known_(trusted.holds),
      digest_(trusted.digest),
      size_(trusted.size),
      runs_(trusted.runs),
      fs_(std::make_unique<Fs>(inner, *this)) {}

SealTracker::~SealTracker() = default;

FileSystem& SealTracker::fs() { return *fs_; }

void SealTracker::Opened(File& file) {
  const std::uint64_t size = file.Size();
  // An empty file's digest is known whatever came before; a file of
  // another size than the one trusted is not the file that was sealed.
  if (size == 0) {
    known_ = true;
    size_ = 0;
    digest_ = SizeTerm(0);
    runs_ = 0;
    changed_.clear();
    unsettled_ = 0;
  } else if (size != size_) {
    known_ = false;
  }
}

void SealTracker::Touch(File& file, std::uint64_t from, std::uint64_t to, std::uint64_t size) {
  if (!known_) return;
  // Only a block's first change since the last Settle takes its term out;
  // the blocks past the end have none.
  const std::uint64_t blocks = (size + kSealBlock - 1) / kSealBlock;
  const std::uint64_t last = (to + kSealBlock - 1) / kSealBlock;
  if (changed_.size() < last) changed_.resize(last);
  char block[kSealBlock];
  for (std::uint64_t b = from / kSealBlock; b < last; ++b) {
    if (changed_[b]) continue;
    if (b < blocks) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(kSealBlock, size - b * kSealBlock));
      if (ReadFully(file, b * kSealBlock, block, want) != want) {
        known_ = false;
        return;
      }
      digest_ -= BlockTerm(b, block, want);
    }
    changed_[b] = true;
    ++unsettled_;
  }
}

void SealTracker::Resized(std::uint64_t size) {
  if (!known_ || size == size_) return;
  digest_ += SizeTerm(size) - SizeTerm(size_);
  size_ = size;
}

void SealTracker::Settle(File& file) {
  if (known_ && unsettled_ > 0) {
    const std::uint64_t blocks = (size_ + kSealBlock - 1) / kSealBlock;
    char block[kSealBlock];
    for (std::uint64_t b = 0; b < changed_.size() && b < blocks && known_; ++b) {
      if (!changed_[b]) continue;
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(kSealBlock, size_ - b * kSealBlock));
      if (ReadFully(file, b * kSealBlock, block, want) != want) known_ = false;
      digest_ += BlockTerm(b, block, want);
    }
  }
  changed_.clear();
  unsettled_ = 0;
}

}  // namespace zrp
