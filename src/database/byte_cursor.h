// Cursors that write and read the fixed-size records of the games database
// over a byte span, one field after the other, in little-endian order.
//
// Every step is bounds-checked against the span, and Expect() checks that
// the cursor stands at a field's documented offset, so a layout that does not
// add up stops the run (RunStop::InternalError) instead of shifting fields.
// Neither cursor owns its bytes; the span must outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/run_stop.h"
#include "platform/text.h"

namespace zrp {

class ByteWriter {
 public:
  explicit ByteWriter(std::span<std::uint8_t> out) : out_(out) {}

  void Expect(std::size_t offset) const {
    if (position_ != offset)
      throw RunStop::InternalError("Games database layout: field out of place.");
  }
  void U8(std::uint8_t value) { *Take(1) = value; }
  void Bool(bool value) { U8(value ? 1 : 0); }
  void U16(std::uint16_t value) {
    std::uint8_t* p = Take(2);
    p[0] = static_cast<std::uint8_t>(value & 0xFF);
    p[1] = static_cast<std::uint8_t>(value >> 8);
  }
  void I16(std::int16_t value) { U16(static_cast<std::uint16_t>(value)); }
  // A string[capacity]: the length byte, the characters, then zeros up to
  // the field's end. A longer text keeps its first `capacity` characters.
  void String(std::string_view text, std::size_t capacity) {
    std::size_t n = text.size() < capacity ? text.size() : capacity;
    std::uint8_t* p = Take(1 + capacity);
    p[0] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < capacity; ++i) {
      p[1 + i] = i < n ? static_cast<std::uint8_t>(text[i]) : 0;
    }
  }
  void Zeros(std::size_t n) {
    std::uint8_t* p = Take(n);
    for (std::size_t i = 0; i < n; ++i) p[i] = 0;
  }
  std::size_t position() const { return position_; }

 private:
  std::uint8_t* Take(std::size_t n) {
    if (n > out_.size() - position_) {
      throw RunStop::InternalError("Games database layout: record overrun.");
    }
    std::uint8_t* p = out_.data() + position_;
    position_ += n;
    return p;
  }

  std::span<std::uint8_t> out_;
  std::size_t position_ = 0;
};

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> in) : in_(in) {}

  void Expect(std::size_t offset) const {
    if (position_ != offset)
      throw RunStop::InternalError("Games database layout: field out of place.");
  }
  std::uint8_t U8() { return *Take(1); }
  // Any byte but 0 reads as true.
  bool Bool() { return U8() != 0; }
  std::uint16_t U16() {
    const std::uint8_t* p = Take(2);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
  }
  std::int16_t I16() { return static_cast<std::int16_t>(U16()); }
  // A string[N] into `text`; a length byte above N reads as N.
  template <std::size_t N>
  void String(ShortString<N>& text) {
    String(text, N);
  }
  // A string[capacity] into `text`, which holds at least `capacity` bytes.
  template <std::size_t N>
  void String(ShortString<N>& text, std::size_t capacity) {
    const std::uint8_t* p = Take(1 + capacity);
    std::size_t n = p[0] < capacity ? p[0] : capacity;
    text.assign(std::string_view(reinterpret_cast<const char*>(p + 1), n));
  }
  void Skip(std::size_t n) { Take(n); }
  std::size_t position() const { return position_; }

 private:
  const std::uint8_t* Take(std::size_t n) {
    if (n > in_.size() - position_) {
      throw RunStop::InternalError("Games database layout: record overrun.");
    }
    const std::uint8_t* p = in_.data() + position_;
    position_ += n;
    return p;
  }

  std::span<const std::uint8_t> in_;
  std::size_t position_ = 0;
};

}  // namespace zrp
