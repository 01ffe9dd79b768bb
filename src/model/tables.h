// The fixed vocabulary of the game: means of death, items, medals, team
// labels, game types and month names. The indexes are those of the stored
// records, so the tables never change.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/medals.h"  // the medals' table

namespace zrp {

inline constexpr int kModCount = 24;     // ModTable rows 1..24
inline constexpr int kFirstKillMod = 8;  // rows 1..7 count no killer
inline constexpr int kItemCount = 48;    // ItemTable rows 1..48

// Means of death with a meaning of their own to the medal rules.
inline constexpr int kModGauntlet = 8;
inline constexpr int kModRailgun = 14;
inline constexpr int kModBfg = 16;
inline constexpr int kModBfgSplash = 22;

// Flag items.
inline constexpr int kItemNeutralFlag = 46;
inline constexpr int kItemRedFlag = 47;
inline constexpr int kItemBlueFlag = 48;

struct ModEntry {
  std::string_view identifier;   // "MOD_ROCKET"
  std::string_view displayName;  // "Rocket launcher"
};
struct ItemEntry {
  std::string_view className;    // "weapon_shotgun"
  std::string_view displayName;  // "Shotgun"
};

// Row `index` (1-based) of each table.
const ModEntry& ModTable(int index);
const ItemEntry& ItemTable(int index);
std::string_view TeamLabel(int team);   // 0 "n/a", 1 "red", 2 "blue"
std::string_view MonthName(int month);  // 1 "Jan" .. 12 "Dec"

// The row of an identifier or class name (exact, with case), 0 when the table
// does not hold it. Neither is a linear scan of the table.
int FindMod(std::string_view identifier);
int FindItem(std::string_view className);

// A game type digit of the game start line.
struct GameTypeEntry {
  std::string_view name;  // display name; the unknown type is stored escaped
  bool isTournament = false;
  bool isTeamGame = false;
  bool isCTF = false;
  bool isOneFlagCTF = false;
  bool hasScores = false;
};
// The row of digit `c`; any character the table does not hold gives the
// unknown type, whose name is "&lt;UNKNOWN MATCH&gt;".
const GameTypeEntry& GameType(char c);
// The row of Urban Terror's g_gametype number `mode` (its own numbering);
// a number it does not hold gives the unknown type.
const GameTypeEntry& UrbanTerrorGameType(std::int32_t mode);
// Whether Urban Terror's mode `mode` plays rounds (Last Man Standing, Team
// Survivor, Follow the Leader, Bomb, Freeze Tag): only there does an
// "InitRound:" line start one.
bool UrbanTerrorPlaysRounds(std::int32_t mode);

}  // namespace zrp
