// The digest of a game's lines: 128 bits over the bytes of each line, line
// by line (the line ends left out, so a copy with other line ends is the same
// game). Two games with the same digest are taken for the same bytes: it is
// how the store tells a game it holds already. Not a cryptographic hash; it
// allocates nothing and reads each line once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zrp::store {

class LineDigest {
 public:
  // The digest of no line.
  void Reset();
  // Adds the lines (each as LineHash gives it) in the order of the log.
  void Add(const LineDigest& line);
  // This digest becomes the hash of one line of text.
  void HashLine(std::string_view text);
  // 32 lowercase hexadecimal digits.
  std::string Hex() const;
  bool operator==(const LineDigest&) const = default;

 private:
  std::uint64_t a_ = 0;
  std::uint64_t b_ = 0;
};

}  // namespace zrp::store
