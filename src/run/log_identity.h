// A log and a position in it, as a run knows them again later: which file
// it is (device and inode, or what the platform has instead), how long it was,
// and a hash of the bytes just before the position (at position 0, of the
// first bytes the file held: a file cut and written again is known apart). The commit record keeps
// one of these for the log whose games a commit stores, and a following run
// keeps the position where it stopped.
#pragma once

#include <cstdint>

#include "platform/file_system.h"

namespace zrp {

struct LogIdentity {
  FileIdentity file;
  std::uint64_t size = 0;      // the file's size when the identity was taken
  std::uint64_t position = 0;  // a byte offset in the file, at most `size`
  // FNV-1a of the (up to) kHashWindow bytes before `position`; at position
  // 0, of the (up to) kHashWindow bytes after it, as far as `size` reaches.
  std::uint64_t hash = 0;

  friend bool operator==(const LogIdentity&, const LogIdentity&) = default;
};

// How many bytes before the position the hash covers.
inline constexpr std::uint64_t kHashWindow = 4096;

// The identity of `file` at `position` (at most its size). Reads the window
// before the position; leaves the file's position undefined.
LogIdentity IdentifyLog(File& file, std::uint64_t position);

// How `file` compares with `known`.
enum class LogMatch {
  kSame,     // the same file, with the bytes before the position unchanged
             // (it may have grown behind it)
  kChanged,  // the same file, but cut below the position or rewritten before it
  kOther,    // another file (or one whose identity the platform cannot tell)
};

// Compares `file` with `known`. Reads the window of known.position.
LogMatch MatchLog(File& file, const LogIdentity& known);

// True when `file`, whichever file it is, reaches known.position and the
// bytes before it hash as `known` says: a copy of the log, or the log moved
// to another file system. A file that was empty when seen says nothing, and
// gives false.
bool SameBytes(File& file, const LogIdentity& known);

}  // namespace zrp
