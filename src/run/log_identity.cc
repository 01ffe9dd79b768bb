#include "run/log_identity.h"

#include <array>
#include <utility>

namespace zrp {

namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t HashRange(File& file, std::uint64_t start, std::uint64_t end) {
  std::array<unsigned char, kHashWindow> bytes;
  const auto length = static_cast<std::size_t>(end - start);
  std::uint64_t hash = kFnvOffset;
  if (length == 0) return hash;
  file.Seek(start);
  file.ReadExactly(bytes.data(), length);
  for (std::size_t i = 0; i < length; ++i) {
    hash ^= bytes[i];
    hash *= kFnvPrime;
  }
  return hash;
}

// The bytes that the hash of a position covers: the window before it, or for
// position 0 the window after it, as far as the file reached.
std::pair<std::uint64_t, std::uint64_t> Window(std::uint64_t position, std::uint64_t size) {
  if (position == 0) return {0, size < kHashWindow ? size : kHashWindow};
  return {position > kHashWindow ? position - kHashWindow : 0, position};
}

// True when `file` holds the window of `known` and its bytes hash alike.
bool WindowMatches(File& file, const LogIdentity& known) {
  auto [start, end] = Window(known.position, known.size);
  return file.Size() >= end && HashRange(file, start, end) == known.hash;
}

}  // namespace

LogIdentity IdentifyLog(File& file, std::uint64_t position) {
  LogIdentity identity;
  identity.file = file.Identity();
  identity.size = file.Size();
  identity.position = position < identity.size ? position : identity.size;
  auto [start, end] = Window(identity.position, identity.size);
  identity.hash = HashRange(file, start, end);
  return identity;
}

LogMatch MatchLog(File& file, const LogIdentity& known) {
  if (!file.Identity().SameFileAs(known.file)) return LogMatch::kOther;
  return WindowMatches(file, known) ? LogMatch::kSame : LogMatch::kChanged;
}

bool SameBytes(File& file, const LogIdentity& known) {
  return known.size > 0 && WindowMatches(file, known);
}

}  // namespace zrp
