// The medals of a finished game, one row each: its icon, the key the store
// keeps it by, its name and what wins it. The rules that award them
// (AwardMedals, model/parsers.h) sit beside the table in medals.cc, so a
// medal's words and its rule are read and changed together. The indexes are
// those of a player record's `medals` and never change.
#pragma once

#include <string_view>

namespace zrp {

inline constexpr int kMedalCount = 6;  // MedalTable rows 1..6
inline constexpr int kMedalCtf = 1;
inline constexpr int kMedalEff = 2;
inline constexpr int kMedalBfg = 3;
inline constexpr int kMedalGau = 4;
inline constexpr int kMedalRail = 5;
inline constexpr int kMedalGod = 6;

struct MedalEntry {
  std::string_view icon;      // "IC_CTF.JPG", in the site's DATA folder
  std::string_view storeKey;  // "ctf": its name in the store's medals arrays
  std::string_view name;      // "Capture the flag", as the modern pages show it
  std::string_view meaning;   // what wins it, one sentence
};

// Row `index` (1-based).
const MedalEntry& MedalTable(int index);
inline std::string_view MedalIcon(int index) { return MedalTable(index).icon; }
// The row whose store key is `key`; 0 when none is.
int MedalOfStoreKey(std::string_view key);

}  // namespace zrp
