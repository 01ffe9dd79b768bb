// The text and number rules that every parser shares.
//
// Positions count from 1. A search gives the first position of the searched
// text (exact, case-sensitive), or 0 when it is absent. A substring that
// starts at 0 or below starts at 1, a negative length gives an empty text,
// and a request past the end is cut at the end. A delete whose start or
// length is 0 or below deletes nothing.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace zrp {

// A text of at most N bytes stored inline: assigning or appending more keeps
// the first N bytes, so the length limits of the game's texts hold by
// construction and no text on the per-line path allocates.
template <std::size_t N>
class ShortString {
 public:
  using Length = std::conditional_t<(N <= 255), std::uint8_t, std::uint32_t>;
  static constexpr std::size_t kCapacity = N;

  constexpr ShortString() = default;
  ShortString(std::string_view text) { assign(text); }  // NOLINT: implicit on purpose

  ShortString& operator=(std::string_view text) {
    assign(text);
    return *this;
  }

  void assign(std::string_view text) {
    length_ = static_cast<Length>(std::min(text.size(), N));
    if (length_ > 0) std::memmove(data_, text.data(), length_);
  }
  void append(std::string_view text) {
    std::size_t n = std::min(text.size(), N - length_);
    if (n > 0) std::memmove(data_ + length_, text.data(), n);
    length_ = static_cast<Length>(length_ + n);
  }
  void push_back(char c) {
    if (length_ < N) data_[length_++] = c;
  }
  ShortString& operator+=(std::string_view text) {
    append(text);
    return *this;
  }
  void clear() { length_ = 0; }
  // Shortens the text to `n` bytes (no effect when it is shorter already).
  void truncate(std::size_t n) {
    if (n < length_) length_ = static_cast<Length>(n);
  }

  std::string_view view() const { return std::string_view(data_, length_); }
  operator std::string_view() const { return view(); }  // NOLINT
  std::size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }
  const char* data() const { return data_; }
  char operator[](std::size_t i) const { return data_[i]; }

  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }

 private:
  Length length_ = 0;
  char data_[N] = {};
};

// The game's unbounded texts are limited to 255 bytes.
using Text = ShortString<255>;

// Position (from 1) of the first occurrence of `needle` in `text`, 0 when absent
// or when `needle` is empty.
inline std::size_t Pos(std::string_view needle, std::string_view text) {
  if (needle.empty()) return 0;
  std::size_t at = text.find(needle);
  return at == std::string_view::npos ? 0 : at + 1;
}

// Up to `count` bytes of `text` from position `start` (from 1), clipped.
inline std::string_view Copy(std::string_view text, long long start, long long count) {
  if (start < 1) start = 1;
  if (count <= 0 || start > static_cast<long long>(text.size())) return {};
  std::size_t from = static_cast<std::size_t>(start - 1);
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), text.size() - from);
  return text.substr(from, n);
}

// Everything of `text` from position `start` to the end.
inline std::string_view CopyFrom(std::string_view text, long long start) {
  return Copy(text, start, static_cast<long long>(text.size()) + 1);
}

// `text` with `count` bytes from position `start` removed. Only removals of a
// prefix give a view of the original; use DeleteInto for the general case.
inline std::string_view DeletePrefix(std::string_view text, long long count) {
  if (count <= 0) return text;
  return CopyFrom(text, count + 1);
}

template <std::size_t N>
void Delete(ShortString<N>& text, long long start, long long count) {
  if (start <= 0 || count <= 0 || start > static_cast<long long>(text.size())) return;
  std::string_view v = text.view();
  std::size_t from = static_cast<std::size_t>(start - 1);
  std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), v.size() - from);
  ShortString<N> result(v.substr(0, from));
  result.append(v.substr(from + n));
  text = result;
}

// The integer conversion of a text field: leading blanks (byte 32) skipped,
// then "+" or "-" and decimal digits, or "$" and hexadecimal digits, and
// nothing after the digits. The value must fit the signed 32-bit range ("$"
// takes no sign and must fit as well). On failure *value is 0 and the result
// is false.
bool ToInt(std::string_view field, std::int32_t* value);
// The same, failing outside the signed 16-bit range.
bool ToInt16(std::string_view field, std::int16_t* value);

// The letters a to z replaced by A to Z; every other byte stays.
template <std::size_t N>
ShortString<N> UpperCase(std::string_view text) {
  ShortString<N> result;
  for (char c : text.substr(0, std::min(text.size(), N))) {
    result.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return result;
}
inline char UpperAZ(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// True when `a` and `b` are equal with only the letters a-z matched regardless of case.
bool EqualsIgnoreCaseAZ(std::string_view a, std::string_view b);

// A number in decimal (no leading zeros or blanks, "-" when negative),
// held inline: Dec(n).view() or implicitly as a string_view.
class Dec {
 public:
  explicit Dec(long long value) {
    auto result = std::to_chars(buffer_, buffer_ + sizeof buffer_, value);
    length_ = static_cast<std::size_t>(result.ptr - buffer_);
  }
  std::string_view view() const { return std::string_view(buffer_, length_); }
  operator std::string_view() const { return view(); }  // NOLINT

 private:
  char buffer_[24];
  std::size_t length_;
};

// `value` in decimal, left-padded with zeros to `width` digits.
template <std::size_t N = 32>
ShortString<N> ZeroPadded(unsigned long long value, std::size_t width) {
  Dec digits(static_cast<long long>(value));
  ShortString<N> result;
  for (std::size_t i = digits.view().size(); i < width; ++i) result.push_back('0');
  result.append(digits.view());
  return result;
}

}  // namespace zrp
