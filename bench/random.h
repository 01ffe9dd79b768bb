// The random choices of the log generator: a small generator of its own, so
// that a seed gives the same log on every platform (the distributions of the
// standard library differ between implementations), and weighted picks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zrp::bench {

// xoshiro256** seeded through splitmix64: small, fast and the same on every
// platform, which std::uniform_int_distribution is not.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) {
    for (auto& s : state_) {
      seed += 0x9e3779b97f4a7c15ULL;
      std::uint64_t z = seed;
      z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
      z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
      s = z ^ (z >> 31);
    }
  }
  std::uint64_t Next() {
    const std::uint64_t result = Rotl(state_[1] * 5, 7) * 9;
    const std::uint64_t t = state_[1] << 17;
    state_[2] ^= state_[0];
    state_[3] ^= state_[1];
    state_[1] ^= state_[2];
    state_[0] ^= state_[3];
    state_[2] ^= t;
    state_[3] = Rotl(state_[3], 45);
    return result;
  }
  // Uniform in [0, n), n > 0 (the bias of the modulo is far below what matters here).
  int Below(int n) { return static_cast<int>((Next() >> 16) % static_cast<std::uint64_t>(n)); }
  // Uniform in [lo, hi].
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool Chance(double p) { return Unit() < p; }
  // A count with mean `rate` for one second: the whole part plus one more
  // with the probability of the fraction.
  int Count(double rate) {
    int whole = static_cast<int>(rate);
    return whole + (Chance(rate - whole) ? 1 : 0);
  }

 private:
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::array<std::uint64_t, 4> state_;
};

// Picks an entry with probability proportional to its weight.
template <typename Entry, std::size_t N>
const Entry& Pick(Rng& rng, const std::array<Entry, N>& table) {
  static_assert(N > 0);
  int total = 0;
  for (const Entry& e : table) total += e.weight;
  int r = rng.Below(total);
  for (const Entry& e : table) {
    if (r < e.weight) return e;
    r -= e.weight;
  }
  return table.back();
}

template <typename T, std::size_t N>
const T& Any(Rng& rng, const std::array<T, N>& table) {
  return table[static_cast<std::size_t>(rng.Below(static_cast<int>(N)))];
}

}  // namespace zrp::bench
