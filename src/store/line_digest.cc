#include "store/line_digest.h"

#include <cstring>

namespace zrp::store {

namespace {

// Two lanes of different odd multipliers and shifts: a difference that one
// lane's mixing cancels, the other's keeps.
constexpr std::uint64_t kSeedA = 0x9e3779b97f4a7c15u;
constexpr std::uint64_t kSeedB = 0xc2b2ae3d27d4eb4fu;
constexpr std::uint64_t kMulA = 0xff51afd7ed558ccdu;
constexpr std::uint64_t kMulB = 0xc4ceb9fe1a85ec53u;

std::uint64_t MixA(std::uint64_t h, std::uint64_t word) {
  h ^= word;
  h *= kMulA;
  return h ^ (h >> 33);
}

std::uint64_t MixB(std::uint64_t h, std::uint64_t word) {
  h += word;
  h *= kMulB;
  h ^= h >> 29;
  return (h << 17) | (h >> 47);
}

// The words of a line are read in little-endian order on every platform.
std::uint64_t Word(const unsigned char* bytes, std::size_t n) {
  std::uint64_t word = 0;
  for (std::size_t i = n; i-- > 0;) word = (word << 8) | bytes[i];
  return word;
}

}  // namespace

void LineDigest::Reset() {
  a_ = kSeedA;
  b_ = kSeedB;
}

void LineDigest::HashLine(std::string_view text) {
  Reset();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t left = text.size();
  for (; left >= 8; left -= 8, bytes += 8) {
    const std::uint64_t word = Word(bytes, 8);
    a_ = MixA(a_, word);
    b_ = MixB(b_, word);
  }
  // The length closes the line: "ab" then "" is not "a" then "b".
  const std::uint64_t tail = Word(bytes, left) ^ (static_cast<std::uint64_t>(text.size()) << 56);
  a_ = MixA(MixA(a_, tail), text.size());
  b_ = MixB(MixB(b_, tail), text.size());
}

void LineDigest::Add(const LineDigest& line) {
  a_ = MixA(MixA(a_, line.a_), line.b_);
  b_ = MixB(MixB(b_, line.b_), line.a_);
}

std::string LineDigest::Hex() const {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(32, '0');
  for (int i = 0; i < 16; ++i) {
    hex[static_cast<std::size_t>(15 - i)] = kDigits[(a_ >> (4 * i)) & 15u];
    hex[static_cast<std::size_t>(31 - i)] = kDigits[(b_ >> (4 * i)) & 15u];
  }
  return hex;
}

}  // namespace zrp::store
