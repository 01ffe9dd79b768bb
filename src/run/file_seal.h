// A seal of a file that another layer writes (the modern site's cache, which
// SQLite writes): the file's size and a digest of all its bytes, kept in a
// small file beside it. A cache is trusted only while its seal holds, so a
// byte changed anywhere in it (a damaged disk, a copy cut short, a run
// stopped half way through a change) makes it be built again instead of
// giving wrong pages.
//
// Seal file layout (16 bytes, little-endian): 8 bytes size, 8 bytes digest.
#pragma once

#include <cstdint>
#include <string_view>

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

// True when `seal` is there, well formed, and matches the bytes of `path` as
// they are now. Never stops the run: what cannot be read does not hold.
bool SealHolds(FileSystem& fs, std::string_view path, std::string_view seal);

// Seals `path` as it is now: writes the seal to `temporary`, flushes it and
// renames it to `seal`. Stops the run with the file error of a failure.
void WriteSeal(FileSystem& fs, std::string_view path, std::string_view seal,
               std::string_view temporary);

}  // namespace zrp
