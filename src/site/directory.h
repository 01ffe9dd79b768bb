// How a player finds himself on the modern site: an A to Z directory of
// every player by name (colour codes removed), paged, that needs no script,
// and a search page whose script reads a static index of names, one file per
// letter, from the site itself. Paths are below LOGS: FIND.HTM and FIND.JS,
// PLAYERS/Dx.HTM (page 1 of letter x) and PLAYERS/Dxnnnn.HTM (page n > 1),
// PLAYERS/Sx.JS (the index of letter x); x is A to Z, or 0 for the names
// that begin with a digit or with no letter of A to Z.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "site/views.h"

namespace zrp::site {

inline constexpr std::string_view kFindPage = "FIND.HTM";
inline constexpr std::string_view kFindScript = "FIND.JS";

// The directory's letters: 'A' to 'Z', then '0' for the rest.
inline constexpr std::size_t kDirectoryBuckets = 27;
char BucketLetter(std::size_t bucket);

struct DirectoryEntry {
  PlayerKey key;
  std::string name;   // as shown, colour codes included
  std::string plain;  // without colour codes
  std::string sortKey;
  std::size_t bucket = 0;
  int games = 0, frags = 0;
  bool bot = false;
};

// The entry of a player: his name without colour codes, in lower case, from
// its first letter or digit on (a byte above 127 is taken as a letter), is
// the key he is sorted and searched by; its first byte names his letter.
DirectoryEntry DirectoryEntryOf(const PlayerSummary& player);
// The letter of a name (an index below kDirectoryBuckets), as
// DirectoryEntryOf files it.
std::size_t DirectoryBucketOf(std::string_view name);
// By letter, then key, then player number.
void SortDirectory(std::vector<DirectoryEntry>& entries);

// The page of the letter's page `page` (from 1), relative to LOGS.
std::string DirectoryPageName(std::size_t bucket, std::size_t page);
std::string SearchIndexName(std::size_t bucket);

// Page `page` of `pages` of one letter; `rows` are that page's entries, in
// order; `counts` the players of each letter.
std::string BuildDirectoryPage(std::size_t bucket, std::span<const DirectoryEntry> rows,
                               std::size_t page, std::size_t pages,
                               const std::array<std::size_t, kDirectoryBuckets>& counts);
// The letter's search index: a script that hands its entries (plain name,
// player number, games) to the search page. Nothing else of a player.
std::string BuildSearchIndex(std::size_t bucket, std::span<const DirectoryEntry> rows);
std::string BuildFindPage(const std::array<std::size_t, kDirectoryBuckets>& counts);
std::string_view FindScript();

}  // namespace zrp::site
