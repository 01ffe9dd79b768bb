// The per-run list of the games whose pages were written: entry k (from 1)
// holds game k's server and map name for the index page.
//
// A run without the database can write tens of thousands of games, so the
// names are kept compactly: each entry's two texts, as long as they are, in
// one block of bytes, found through a 4-byte offset per entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text.h"

namespace zrp {

struct GameListEntry {
  ShortString<50> serverName;
  ShortString<15> mapName;
};

class GameList {
 public:
  GameList();

  std::size_t size() const { return offsets_.size(); }
  // Entry i of the list, counted from 0 (i < size()).
  GameListEntry operator[](std::size_t i) const;
  // Sets entry `number` (from 1), growing the list to hold it; entries that
  // the growth adds are empty.
  void Set(std::size_t number, const GameListEntry& entry);

  // Bytes held (for tests of the bound).
  std::size_t memory() const {
    return bytes_.capacity() + offsets_.capacity() * sizeof(std::uint32_t);
  }

 private:
  // Puts the live entries' bytes together again, in list order.
  void Compact();

  // Each entry as the server name's length byte and bytes, then the map
  // name's. Offset 0 holds the empty entry.
  std::string bytes_;
  std::vector<std::uint32_t> offsets_;
  std::size_t unused_ = 0;  // bytes of replaced entries
};

}  // namespace zrp
