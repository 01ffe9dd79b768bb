// A seal of a file that another layer writes (the modern site's cache, which
// SQLite writes): the file's size and a digest of all its bytes, kept in a
// small file beside it. A cache is trusted only while its seal holds, so a
// byte changed anywhere in it (a damaged disk, a copy cut short, a run
// stopped half way through a change) makes it be built again instead of
// giving wrong pages.
//
// Seal file layout (little-endian 8-byte words): size, digest, the file's
// mtime, ctime and inode when sealed, and the runs since its last whole read.
// (A seal of two words, size and WordDigest of the whole file, is an older
// one: it is checked by reading the file whole.)
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace zrp {

// The digest of a file's bytes: 64-bit words (in the host's byte order),
// each folded into one of four lanes by xor and a multiplication by an odd
// number (both one to one), the lanes folded into one the same way at the
// end; so a change of any one word always changes the digest. (Four lanes
// keep the multiplications of neighbouring words apart: the file is read at
// the speed of memory.) Any tail is padded with zeros; the size sealed
// beside it tells such files apart.
class WordDigest {
 public:
  void Add(const char* data, std::size_t n);
  // The digest of everything added; Add may not be called after it.
  std::uint64_t Finish();

 private:
  static constexpr std::size_t kGroup = 32;  // bytes: a word for each lane
  static constexpr std::uint64_t kPrime = 0x100000001b3ull;
  void FoldGroup(const unsigned char* p);

  std::uint64_t lanes_[4] = {14695981039346656037ull, 1, 2, 3};
  unsigned char tail_[kGroup] = {};
  std::size_t tailSize_ = 0;
};

// The digest that a seal keeps: a term for each 4 KiB block of the file
// (its WordDigest, with the block's number mixed in by a one to one mix)
// and one for its size, added up modulo 2^64. A change of one block always
// changes its term and so the sum; and since the terms add up, a change of a
// few blocks changes the sum by what those blocks' terms change, which is
// known from reading those blocks alone (SealTracker).
constexpr std::size_t kSealBlock = 4096;
std::uint64_t BlockTerm(std::uint64_t block, const char* data, std::size_t n);
std::uint64_t SizeTerm(std::uint64_t size);

// What the check of a seal found.
struct SealCheck {
  bool holds = false;
  std::uint64_t size = 0;
  std::uint64_t digest = 0;  // of the file as it is, when it holds
  std::uint32_t runs = 0;    // runs since the file's bytes were last read whole
};

// The runs that trust a seal on the file's stamp alone before one reads the
// file whole again (a damaged disk changes bytes without touching a stamp).
constexpr std::uint32_t kSealFullCheckEvery = 32;

// Whether `seal` is there, well formed, and matches `path` as it is now.
// The file is not read when its stamp (size, times, inode) is the one sealed,
// the seal was written after the file's last change (a later change within
// the same tick of the clock would leave the times as they were), and fewer
// than kSealFullCheckEvery runs have trusted the stamp since the last whole
// read; else its bytes are read and their digest compared. Never stops the
// run: what cannot be read does not hold.
SealCheck CheckSeal(FileSystem& fs, std::string_view path, std::string_view seal);
bool SealHolds(FileSystem& fs, std::string_view path, std::string_view seal);

// Keeps the seal's digest of one file up to date while it is written through
// the file system that it returns: the first change of a block in a run
// reads the block as it was, and the blocks changed are read once more when
// the file is closed, so the digest costs what a run writes, not the file's
// size, however often the same block is written. Every other file, and
// everything else, goes to `inner`.
class SealTracker {
 public:
  // `trusted` is the seal's check of the file before the run: its digest is
  // the start when it holds; else the digest is known only once the file is
  // opened empty (made afresh).
  SealTracker(FileSystem& inner, std::string path, const SealCheck& trusted);
  ~SealTracker();
  FileSystem& fs();
  // The digest of the file as written, when every change went through fs()
  // and the file has been closed since its last change.
  bool Known() const { return known_ && unsettled_ == 0; }
  std::uint64_t Digest() const { return digest_; }
  std::uint64_t Size() const { return size_; }
  std::uint32_t Runs() const { return runs_; }

  // For the files it opens: the bytes [from, to) of the file, `size` bytes
  // long, are about to change (Touch), and the file is `size` bytes long
  // after a change (Resized). Settle reads the blocks changed since the last
  // Settle, once they are written, and counts them in.
  void Touch(File& file, std::uint64_t from, std::uint64_t to, std::uint64_t size);
  void Resized(std::uint64_t size);
  void Settle(File& file);
  void Opened(File& file);
  void Lost() { known_ = false; }

 private:
  class Fs;
  FileSystem& inner_;
  std::string path_;
  bool known_ = false;
  std::uint64_t digest_ = 0;  // without the terms of the blocks changed and not yet settled
  std::uint64_t size_ = 0;
  std::uint32_t runs_ = 0;
  std::vector<bool> changed_;  // a flag for each block changed and not yet settled
  std::uint64_t unsettled_ = 0;
  std::unique_ptr<Fs> fs_;
};

// Seals `path` as it is now: writes the seal to `temporary`, flushes it and
// renames it to `seal`. With a tracker that knows the file's digest the file
// is not read. Stops the run with the file error of a failure.
void WriteSeal(FileSystem& fs, std::string_view path, std::string_view seal,
               std::string_view temporary, const SealTracker* tracker = nullptr);

}  // namespace zrp
