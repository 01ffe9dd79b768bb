// The medal pass: six medals decided over the slots of a finished game. It
// only ever sets flags, so running it again changes nothing. The table of
// the medals is here too: each row's meaning says what its rule below does,
// in the rule's own numbers.
#include "model/medals.h"

#include <array>
#include <cassert>
#include <cstdint>

#include "model/parsers.h"

namespace zrp {

namespace {

// The rules' numbers.
constexpr double kBfgShare = 40.0;    // percent of the kills, at least
constexpr int kGauntletBehind = 5;    // gauntlet kills behind the best, at most
constexpr int kEfficiencyBehind = 1;  // net kills behind the best, at most
constexpr int kRailShare = 80;        // percent of the kills, more than
constexpr int kGodMinutes = 5;        // whole minutes played, more than

constexpr std::array<MedalEntry, kMedalCount> kMedals{{
    {"IC_CTF.JPG", "ctf", "Capture the flag",
     "The most flag captures plus flag saves of a capture the flag game."},
    {"IC_EFF.JPG", "eff", "Efficiency",
     "Kills minus deaths minus suicides the best of the game, or one behind."},
    {"IC_BFG.JPG", "bfg", "BFG",
     "At least 40% of the kills with the BFG; no other medal in that game."},
    {"IC_GAU.JPG", "gau", "Gauntlet",
     "A gauntlet kill, and at most 5 gauntlet kills behind the best."},
    {"IC_RAIL.JPG", "rail", "Rail gun", "More than 80% of the kills with the rail gun."},
    {"IC_GOD.JPG", "god", "God", "No death and no suicide in at least 6 minutes, against others."},
}};
static_assert(kMedals[kMedalCtf - 1].storeKey == "ctf" &&
              kMedals[kMedalEff - 1].storeKey == "eff" &&
              kMedals[kMedalBfg - 1].storeKey == "bfg" &&
              kMedals[kMedalGau - 1].storeKey == "gau" &&
              kMedals[kMedalRail - 1].storeKey == "rail" &&
              kMedals[kMedalGod - 1].storeKey == "god");

// The sums of one slot, in 32 bits: wide enough for any game.
struct Totals {
  std::int32_t kills = 0;   // all kills of other players
  std::int32_t net = 0;     // kills minus deaths minus suicides
  std::int32_t losses = 0;  // deaths plus suicides
};

Totals TotalsOf(const PlayerRecord& p) {
  Totals t;
  for (int m = 1; m <= kModCount; ++m) {
    t.kills += p.killsByMod[m];
    t.net += p.killsByMod[m] - p.deathsByMod[m] - p.suicidesByMod[m];
    t.losses += p.deathsByMod[m] + p.suicidesByMod[m];
  }
  return t;
}

void Award(PlayerRecord& p, int medal) { p.medals[medal] = 1; }

}  // namespace

const MedalEntry& MedalTable(int index) {
  assert(index >= 1 && index <= kMedalCount);
  return kMedals[static_cast<std::size_t>(index - 1)];
}

int MedalOfStoreKey(std::string_view key) {
  for (int m = 1; m <= kMedalCount; ++m) {
    if (kMedals[static_cast<std::size_t>(m - 1)].storeKey == key) return m;
  }
  return 0;
}

void AwardMedals(GameRecord& game) {
  auto& players = game.players;

  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    PlayerRecord& p = players[s];
    if (p.inUse == 0) continue;
    std::int32_t bfg = p.killsByMod[kModBfg] + p.killsByMod[kModBfgSplash];
    std::int32_t kills = TotalsOf(p).kills;
    if (bfg > 0 && kills > 0 && 100.0 * bfg / kills >= kBfgShare) Award(p, kMedalBfg);
  }

  // A BFG medal holder takes part in nothing after it.
  auto eligible = [&](int s) { return players[s].inUse != 0 && players[s].medals[kMedalBfg] == 0; };

  std::int32_t best = 0;
  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    if (eligible(s) && players[s].killsByMod[kModGauntlet] > best) {
      best = players[s].killsByMod[kModGauntlet];
    }
  }
  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    std::int32_t gauntlet = players[s].killsByMod[kModGauntlet];
    if (eligible(s) && gauntlet >= best - kGauntletBehind && gauntlet > 0)
      Award(players[s], kMedalGau);
  }

  if (game.isCTF) {
    auto flagScore = [&](int s) {
      return static_cast<std::int32_t>(players[s].flagCaptures) + players[s].flagSaves;
    };
    best = 0;
    for (int s = kFirstSlot; s <= kLastSlot; ++s) {
      if (eligible(s) && flagScore(s) > best) best = flagScore(s);
    }
    if (best > 0) {
      for (int s = kFirstSlot; s <= kLastSlot; ++s) {
        if (eligible(s) && flagScore(s) >= best) Award(players[s], kMedalCtf);
      }
    }
  }

  best = -30000;
  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    if (eligible(s) && TotalsOf(players[s]).net > best) best = TotalsOf(players[s]).net;
  }
  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    if (eligible(s) && TotalsOf(players[s]).net >= best - kEfficiencyBehind)
      Award(players[s], kMedalEff);
  }

  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    if (!eligible(s)) continue;
    std::int32_t kills = TotalsOf(players[s]).kills;
    if (kills > 0 && 100 * players[s].killsByMod[kModRailgun] / kills > kRailShare) {
      Award(players[s], kMedalRail);
    }
  }

  int inUse = 0;
  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    if (players[s].inUse != 0) ++inUse;
  }
  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    const PlayerRecord& p = players[s];
    if (!eligible(s)) continue;
    // A slot that never began has played no time.
    if (TotalsOf(p).losses == 0 && inUse > 1 && p.beginTime != 0 && p.leaveTime >= p.beginTime &&
        (p.leaveTime - p.beginTime) / 60 > kGodMinutes) {
      Award(players[s], kMedalGod);
    }
  }
}

}  // namespace zrp
