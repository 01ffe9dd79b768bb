// The byte records that the modern site's builder keeps in its cache
// (site/site_cache.h): how a number, a rating or a text is written and read.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "site/views.h"

namespace zrp::site {

// The cache's records: integers little-endian in 8 bytes, doubles by their
// bits (so that a rating read back is the very one written), texts as a
// length and the bytes. A record that ends early reads as zeros.
class Encoder {
 public:
  Encoder& Int(std::int64_t value) {
    auto u = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<char>((u >> (8 * i)) & 0xFF));
    return *this;
  }
  Encoder& Real(double value) {
    std::uint64_t u;
    std::memcpy(&u, &value, sizeof u);
    return Int(static_cast<std::int64_t>(u));
  }
  Encoder& Text(std::string_view text) {
    Int(static_cast<std::int64_t>(text.size()));
    bytes_.append(text);
    return *this;
  }
  std::string& bytes() { return bytes_; }

 private:
  std::string bytes_;
};

class Decoder {
 public:
  explicit Decoder(std::string_view bytes) : bytes_(bytes) {}
  std::int64_t Int() {
    if (bytes_.size() - at_ < 8 || at_ > bytes_.size()) {
      at_ = bytes_.size();
      return 0;
    }
    std::uint64_t u = 0;
    for (int i = 0; i < 8; ++i)
      u |= std::uint64_t{static_cast<unsigned char>(bytes_[at_ + i])} << (8 * i);
    at_ += 8;
    return static_cast<std::int64_t>(u);
  }
  int Small() { return static_cast<int>(Int()); }
  double Real() {
    auto u = static_cast<std::uint64_t>(Int());
    double value;
    std::memcpy(&value, &u, sizeof value);
    return value;
  }
  std::string Text() {
    const auto n = static_cast<std::uint64_t>(Int());
    const std::size_t left = bytes_.size() - at_;
    const std::size_t take = n < left ? static_cast<std::size_t>(n) : left;
    std::string text(bytes_.substr(at_, take));
    at_ += take;
    return text;
  }
  // The same text as a view of the bytes.
  std::string_view View() {
    const auto n = static_cast<std::uint64_t>(Int());
    const std::size_t left = bytes_.size() - at_;
    const std::size_t take = n < left ? static_cast<std::size_t>(n) : left;
    const std::string_view text = bytes_.substr(at_, take);
    at_ += take;
    return text;
  }
  // A count of entries still to come, no more than the bytes left can hold.
  std::size_t Count() {
    const auto n = static_cast<std::uint64_t>(Int());
    const std::size_t left = (bytes_.size() - at_) / 8;
    return n < left ? static_cast<std::size_t>(n) : left;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

inline void PutMedals(Encoder& e, const MedalCounts& medals) {
  for (int m : medals) e.Int(m);
}

inline void GetMedals(Decoder& d, MedalCounts& medals) {
  for (int& m : medals) m = d.Small();
}

inline void PutTexts(Encoder& e, const std::map<std::string, std::int64_t>& counts) {
  e.Int(static_cast<std::int64_t>(counts.size()));
  for (const auto& [text, n] : counts) e.Text(text).Int(n);
}

inline void GetTexts(Decoder& d, std::map<std::string, std::int64_t>& counts) {
  counts.clear();
  for (std::size_t n = d.Count(); n > 0; --n) {
    std::string text = d.Text();
    counts[std::move(text)] = d.Int();
  }
}

}  // namespace zrp::site
