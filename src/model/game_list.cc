/*
 * Stores entries as length-prefixed texts in one byte block, each found through its offset. Set
 * appends the new bytes and repoints the offset, so an entry replaced in the middle of the block
 * leaves dead bytes, counted in unused_. When these grow large enough, Compact copies the live
 * entries to a new block.
 */
#include "model/game_list.h"

namespace zrp {

namespace {

std::size_t EntrySize(const std::string& bytes, std::size_t at) {
  std::size_t server = static_cast<unsigned char>(bytes[at]);
  std::size_t map = static_cast<unsigned char>(bytes[at + 1 + server]);
  return 2 + server + map;
}

void Append(std::string& bytes, const GameListEntry& entry) {
  // One byte is enough for a length, as the two texts hold at most 50 and 15 characters.
  bytes.push_back(static_cast<char>(entry.serverName.size()));
  bytes.append(entry.serverName.view());
  bytes.push_back(static_cast<char>(entry.mapName.size()));
  bytes.append(entry.mapName.view());
}

// Replaced entries are kept until they are at least this many bytes and
// half of the block.
constexpr std::size_t kMinCompaction = 64 * 1024;

}  // namespace

// Two zero lengths form the empty entry at offset 0. Real entries therefore start at 2 or later,
// and offset 0 can also mean "never set".
GameList::GameList() : bytes_(2, '\0') {}

GameListEntry GameList::operator[](std::size_t i) const {
  std::size_t at = offsets_[i];
  std::size_t server = static_cast<unsigned char>(bytes_[at]);
  std::size_t map = static_cast<unsigned char>(bytes_[at + 1 + server]);
  GameListEntry entry;
  entry.serverName = std::string_view(bytes_).substr(at + 1, server);
  entry.mapName = std::string_view(bytes_).substr(at + 2 + server, map);
  return entry;
}

void GameList::Set(std::size_t number, const GameListEntry& entry) {
  if (offsets_.size() < number) offsets_.resize(number, 0);
  std::uint32_t& offset = offsets_[number - 1];
  if (offset != 0) {
    std::size_t old = EntrySize(bytes_, offset);
    if (offset + old == bytes_.size()) {
      // The newest entry (a game start seen again) is rewritten in place.
      bytes_.resize(offset);
    } else {
      unused_ += old;
    }
  }
  offset = static_cast<std::uint32_t>(bytes_.size());
  Append(bytes_, entry);
  if (unused_ >= kMinCompaction && unused_ * 2 >= bytes_.size()) Compact();
}

void GameList::Compact() {
  std::string bytes(2, '\0');
  bytes.reserve(bytes_.size() - unused_);
  for (std::uint32_t& offset : offsets_) {
    if (offset == 0) continue;
    // The size is read from the old block, so this must come before the offset is moved.
    std::size_t n = EntrySize(bytes_, offset);
    std::uint32_t moved = static_cast<std::uint32_t>(bytes.size());
    bytes.append(bytes_, offset, n);
    offset = moved;
  }
  bytes_.swap(bytes);
  unused_ = 0;
}

}  // namespace zrp
