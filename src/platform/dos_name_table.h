// The names of one directory as the DOS path layer looks them up: by their
// spelling with the case of a-z ignored.
//
// A directory of the site can hold tens of thousands of entries, so the table
// is compact (every name once, in one block of bytes, found through a hash
// table of 4-byte offsets) and every lookup, hit or miss, costs one hash
// probe sequence however many names it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zrp {

class DosNameTable {
 public:
  // The name that `part` stands for among those equal to it ignoring the
  // case of a-z: `part` itself when it is there, else its all-capitals
  // spelling, else the first of them in byte order; empty when none is equal.
  // The view stays valid until the next Add or Drop.
  std::string_view Find(std::string_view part) const;
  // Adds `name` (nothing when it is there already). A name is at most 65,535
  // bytes (a host's names are at most 255).
  void Add(std::string_view name);
  // Removes `name` (nothing when it is not there).
  void Drop(std::string_view name);

  std::size_t size() const { return count_; }
  // Bytes held for the names and the hash table.
  std::size_t memory() const { return arena_.capacity() + slots_.capacity() * sizeof(Slot); }

 private:
  using Slot = std::uint32_t;  // 0 empty, kRemoved, else the name's offset + 1
  static constexpr Slot kEmpty = 0;
  static constexpr Slot kRemoved = 0xFFFFFFFFu;

  static std::size_t Hash(std::string_view name);
  static std::string_view NameIn(const std::string& arena, Slot slot);
  // The slot that holds exactly `name`, or slots_.size() when none does.
  std::size_t FindExact(std::string_view name) const;
  // Makes room for one more name: a larger table, or the same size without
  // the removed names; the bytes of removed names are dropped as well.
  void Rehash(std::size_t capacity);
  void Insert(std::string_view name);

  // Each name as a 2-byte little-endian length and its bytes.
  std::string arena_;
  std::vector<Slot> slots_;  // a power of two in size, or empty
  std::size_t count_ = 0;
  std::size_t removed_ = 0;
};

}  // namespace zrp
