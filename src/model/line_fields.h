// The field rules that the event parsers share: windows after a key, texts up
// to a separator and the ranges of client numbers.
// Everything works on views of the caller's line; nothing allocates.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "model/game_record.h"
#include "platform/text.h"

namespace zrp {

// The position (from 1) where the value after the first `key` of `line`
// begins. An absent key counts as found at position 0, so its value then
// begins at position key.size().
inline long long ValueStart(std::string_view line, std::string_view key) {
  return static_cast<long long>(Pos(key, line) + key.size());
}

// The `width` characters after the first `key` (fewer at the end of the line).
inline std::string_view WindowAfter(std::string_view line, std::string_view key, long long width) {
  return Copy(line, ValueStart(line, key), width);
}

// Everything after the first `key` to the end of the line.
inline std::string_view RestAfter(std::string_view line, std::string_view key) {
  return CopyFrom(line, ValueStart(line, key));
}

// `text` up to, not including, its first `c`; empty when it holds none.
inline std::string_view UpToOrEmpty(std::string_view text, char c) {
  std::size_t at = text.find(c);
  return at == std::string_view::npos ? std::string_view() : text.substr(0, at);
}

// `text` up to, not including, its first `c`; all of it when it holds none.
inline std::string_view UpToOrEnd(std::string_view text, char c) {
  return text.substr(0, std::min(text.find(c), text.size()));
}

// A client number that names one of the player slots 0..48.
inline bool IsPlayerSlot(long long n) { return n >= kFirstSlot && n <= kLastSlot; }
// A number that addresses a record of `players` (the world -1 included), and
// equally an entry of the per-opponent arrays.
inline bool IsRecordIndex(long long n) { return n >= kWorldSlot && n <= kLastSlot; }

}  // namespace zrp
