// A fixed array indexed from Lo to Hi inclusive, as the game's records are
// (slots -1..48, means of death 1..24, items 1..48).
#pragma once

#include <array>
#include <cassert>
#include <cstddef>

namespace zrp {

template <typename T, int Lo, int Hi>
class IndexedArray {
 public:
  static constexpr int kLow = Lo;
  static constexpr int kHigh = Hi;
  static constexpr std::size_t kSize = static_cast<std::size_t>(Hi - Lo + 1);

  static constexpr bool Contains(long long i) { return i >= Lo && i <= Hi; }

  T& operator[](int i) {
    assert(Contains(i));
    return items_[static_cast<std::size_t>(i - Lo)];
  }
  const T& operator[](int i) const {
    assert(Contains(i));
    return items_[static_cast<std::size_t>(i - Lo)];
  }

  void fill(const T& value) { items_.fill(value); }
  T* begin() { return items_.data(); }
  T* end() { return items_.data() + kSize; }
  const T* begin() const { return items_.data(); }
  const T* end() const { return items_.data() + kSize; }

  friend bool operator==(const IndexedArray&, const IndexedArray&) = default;

 private:
  std::array<T, kSize> items_{};
};

}  // namespace zrp
