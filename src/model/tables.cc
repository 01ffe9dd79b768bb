/*
 * Keeps the fixed name tables and translates between names and row numbers. Log identifiers go
 * through a hash lookup to a 1-based row, with 0 for a miss, and that row later fetches the entry
 * with its display name. Game types are chosen directly by digit or mode number, and both ways
 * share one entry for unknown types. The tables are constant, and the two lookups are built from
 * them on first use.
 */
#include "model/tables.h"

#include <array>
#include <cassert>
#include <iterator>

namespace zrp {

namespace {

// The position is the index, so rows must not be moved or inserted: kModGauntlet = 8 is the eighth
// row and kModBfgSplash = 22 the twenty-second. The first seven rows are the deaths that count no
// killer, which ends just before kFirstKillMod. A missing row would still compile and leave an
// empty entry at the end.
constexpr std::array<ModEntry, kModCount> kMods{{
    {"MOD_CRUSH", "Crushed"},
    {"MOD_TRIGGER_HURT", "Trigger Kill"},
    {"MOD_FALLING", "Cratered"},
    {"MOD_SLIME", "Slimed"},
    {"MOD_WATER", "Sunk"},
    {"MOD_LAVA", "Lava melt"},
    {"MOD_SUICIDE", "Suicide"},
    {"MOD_GAUNTLET", "Gauntlet"},
    {"MOD_SHOTGUN", "Shotgun"},
    {"MOD_MACHINEGUN", "Machinegun"},
    {"MOD_PLASMA", "Plasma gun"},
    {"MOD_ROCKET", "Rocket launcher"},
    {"MOD_GRENADE", "GrenadeLauncher"},
    {"MOD_RAILGUN", "Rail gun"},
    {"MOD_LIGHTNING", "Lightning gun"},
    {"MOD_BFG", "BFG 10k"},
    {"MOD_PROXIMITY_MINE", "Prox Mine"},
    {"MOD_GRAPPLE", "Kamikaze"},
    {"MOD_NAIL", "Nail gun"},
    {"MOD_TELEFRAG", "Telefrag"},
    {"MOD_ROCKET_SPLASH", "Rocket splash"},
    {"MOD_BFG_SPLASH", "BFG 10k splash"},
    {"MOD_PLASMA_SPLASH", "Plasma splash"},
    {"MOD_GRENADE_SPLASH", "Grenade splash"},
}};

// The order is fixed here too: the last three rows are the flags, matching kItemNeutralFlag = 46
// to kItemBlueFlag = 48.
constexpr std::array<ItemEntry, kItemCount> kItems{{
    {"weapon_shotgun", "Shotgun"},
    {"weapon_rocketlauncher", "Rocket launcher"},
    {"weapon_plasmagun", "Plasma gun"},
    {"weapon_grenadelauncher", "Grenade launcher"},
    {"weapon_railgun", "Railgun"},
    {"weapon_lightning", "Lightning gun"},
    {"weapon_bfg", "BFG 10k"},
    {"ammo_bullets", "Bullets"},
    {"ammo_shells", "Shells"},
    {"ammo_rockets", "Rockets"},
    {"ammo_cells", "Plasma cells"},
    {"ammo_grenades", "Grenades"},
    {"ammo_slugs", "Rail slugs"},
    {"ammo_lightning", "Energy cells"},
    {"ammo_bfg", "BFG cells"},
    {"item_health_small", "Small health"},
    {"item_health", "Health"},
    {"item_health_large", "Large health"},
    {"item_health_mega", "Mega health"},
    {"item_armor_shard", "Armor shards"},
    {"item_armor_body", "Body armor"},
    {"item_armor_combat", "Combat armor"},
    {"holdable_teleporter", "Personal teleporter"},
    {"item_quad", "Quad damage"},
    {"item_regen", "Regeneration"},
    {"item_invis", "Invisibility"},
    {"item_enviro", "Battle suit"},
    {"holdable_medkit", "Medikit"},
    {"item_flight", "Flight"},
    {"item_haste", "Haste"},
    {"weapon_grapplinghook", "Grappling Hook"},
    {"item_ammoregen", "Ammo Regeneration"},
    {"item_doubler", "Powerup Doubler"},
    {"holdable_kamikaze", "Kamikaze Suicide"},
    {"ammo_mines", "Proximity mines"},
    {"weapon_prox_launcher", "Proximity launcher"},
    {"item_guard", "Powerup Guard"},
    {"weapon_nailgun", "Nail Gun"},
    {"ammo_nails", "Nails"},
    {"item_scout", "Powerup Scout"},
    {"holdable_invulnerability", "Invulnerability Sphere"},
    {"ammo_belt", "Chaingun belt"},
    {"weapon_chaingun", "Chain Gun"},
    {"item_bluecube", "Blue SoulSkull"},
    {"item_redcube", "Red SoulSkull"},
    {"team_CTF_neutralflag", "Neutral flag"},
    {"team_CTF_redflag", "Red flag"},
    {"team_CTF_blueflag", "Blue flag"},
}};

// Indexed from 0, unlike the other tables, because 0 is a real value here: no team.
constexpr std::array<std::string_view, 3> kTeamLabels{"n/a", "red", "blue"};

constexpr std::array<std::string_view, 12> kMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A perfect-enough hash for the lookups: the tables are small and fixed, so
// an open-addressed table of 128 entries keyed by a string hash is built once.
template <std::size_t N, typename Entry, std::string_view Entry::*Key>
class Lookup {
 public:
  // Puts each row number into the first free cell at or after its key's hash. Only a reference to
  // the table is kept, so the table must outlive the lookup. If a key occurred twice, the earlier
  // row would be the one found.
  explicit Lookup(const std::array<Entry, N>& table) : table_(table) {
    // The cells have no initial value of their own, and 0 has to mean empty before the first
    // probe.
    slots_.fill(0);
    for (std::size_t i = 0; i < N; ++i) {
      std::size_t h = Hash(table[i].*Key);
      while (slots_[h] != 0) h = (h + 1) % kSlots;
      // Stored 1-based to keep 0 free for empty cells; a row number must therefore stay within
      // 255.
      slots_[h] = static_cast<unsigned char>(i + 1);
    }
  }
  // Follows the same probe path as the constructor. Rows are never removed, so the first empty
  // cell proves that the key is absent. The text is compared as well, since different keys can
  // share a hash.
  int Find(std::string_view key) const {
    for (std::size_t h = Hash(key);; h = (h + 1) % kSlots) {
      int row = slots_[h];
      if (row == 0) return 0;
      if (table_[static_cast<std::size_t>(row - 1)].*Key == key) return row;
    }
  }

 private:
  // Must stay larger than the number of rows: with no empty cell left, a search for an absent key
  // would not end. The largest table fills 48 of the 128.
  static constexpr std::size_t kSlots = 128;
  // FNV-1a; the unsigned multiplication may wrap. Only the low seven bits survive the remainder,
  // and they come out the same whether size_t has 32 or 64 bits.
  static std::size_t Hash(std::string_view s) {
    std::size_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h % kSlots;
  }
  const std::array<Entry, N>& table_;
  std::array<unsigned char, kSlots> slots_;
};

const GameTypeEntry kUnknownType{"&lt;UNKNOWN MATCH&gt;"};

}  // namespace

// Row 1 is the first entry. The 0 that FindMod returns for a miss is not a valid index and must be
// sorted out by the caller.
const ModEntry& ModTable(int index) {
  assert(index >= 1 && index <= kModCount);
  return kMods[static_cast<std::size_t>(index - 1)];
}

const ItemEntry& ItemTable(int index) {
  assert(index >= 1 && index <= kItemCount);
  return kItems[static_cast<std::size_t>(index - 1)];
}

std::string_view TeamLabel(int team) {
  assert(team >= 0 && team <= 2);
  return kTeamLabels[static_cast<std::size_t>(team)];
}

std::string_view MonthName(int month) {
  assert(month >= 1 && month <= 12);
  return kMonths[static_cast<std::size_t>(month - 1)];
}

// The lookup is built once, on the first call. "MOD_ROCKET" gives 12, which ModTable turns back
// into the same entry.
int FindMod(std::string_view identifier) {
  static const Lookup<kModCount, ModEntry, &ModEntry::identifier> lookup(kMods);
  return lookup.Find(identifier);
}

int FindItem(std::string_view className) {
  static const Lookup<kItemCount, ItemEntry, &ItemEntry::className> lookup(kItems);
  return lookup.Find(className);
}

const GameTypeEntry& GameType(char c) {
  // The flags are positional, in the order of GameTypeEntry, and do not imply one another: Capture
  // the Flag sets isCTF here without isTeamGame, while Urban Terror's row sets both.
  static const GameTypeEntry kTypes[] = {
      {"FFA / Deathmatch"},
      {"Tournament Deathmatch", true},
      {"Team Deathmatch", false, true},
      {"Capture the Flag", false, false, true},
      {"One Flag CTF", false, false, true, true},
      {"Overload", false, false, false, false, true},
      {"Soul Harvester", false, false, false, false, true},
  };
  // Digits and rows part ways after '1': '2' has no row and falls to the unknown type, so '3' is
  // row 2.
  switch (c) {
    case '0': return kTypes[0];
    case '1': return kTypes[1];
    case '3': return kTypes[2];
    case '4': return kTypes[3];
    case '5': return kTypes[4];
    case '6': return kTypes[5];
    case '7': return kTypes[6];
    default: return kUnknownType;
  }
}

const GameTypeEntry& UrbanTerrorGameType(std::int32_t mode) {
  // Team games are those with two teams; none is a tournament (its 1 is
  // Last Man Standing, every player for himself).
  static const GameTypeEntry kTypes[] = {
      {"Free For All"},
      {"Last Man Standing"},
      kUnknownType,  // 2 is no mode of its own
      {"Team Deathmatch", false, true},
      {"Team Survivor", false, true},
      {"Follow the Leader", false, true},
      {"Capture and Hold", false, true},
      {"Capture the Flag", false, true, true},
      {"Bomb Mode", false, true},
      {"Jump", false},
      {"Freeze Tag", false, true},
      {"Gun Game"},
  };
  // The size is cast to a signed type so that the comparison stays signed. Twelve rows allow modes
  // 0 to 11.
  if (mode < 0 || mode >= static_cast<std::int32_t>(std::size(kTypes))) return kUnknownType;
  return kTypes[mode];
}

// Cannot be derived from isTeamGame: mode 1 plays rounds without teams, and mode 3 has teams
// without rounds.
bool UrbanTerrorPlaysRounds(std::int32_t mode) {
  return mode == 1 || mode == 4 || mode == 5 || mode == 8 || mode == 10;
}

}  // namespace zrp
