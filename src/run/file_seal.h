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

// The digest of a file's bytes: 64-bit words, each folded in by xor and a
// multiplication by an odd number (both one to one), so that a change of any
// one word always changes the digest. Any tail is padded with zeros; the
// size sealed beside it tells such files apart.
class WordDigest {
 public:
  void Add(const char* data, std::size_t n);
  // The digest of everything added; Add may not be called after it.
  std::uint64_t Finish();

 private:
  void Fold(std::uint64_t word) { value_ = (value_ ^ word) * 0x100000001b3ull; }

  std::uint64_t value_ = 14695981039346656037ull;
  unsigned char tail_[8] = {};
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
