// The medal pass: six medals decided over the slots of a finished game. It
// only ever sets flags, so running it again changes nothing.
#include <cstdint>

#include "model/parsers.h"

namespace zrp {

namespace {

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

void AwardMedals(GameRecord& game) {
  auto& players = game.players;

  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    PlayerRecord& p = players[s];
    if (p.inUse == 0) continue;
    std::int32_t bfg = p.killsByMod[kModBfg] + p.killsByMod[kModBfgSplash];
    std::int32_t kills = TotalsOf(p).kills;
    if (bfg > 0 && kills > 0 && 100.0 * bfg / kills >= 40.0) Award(p, kMedalBfg);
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
    if (eligible(s) && gauntlet >= best - 5 && gauntlet > 0) Award(players[s], kMedalGau);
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
    if (eligible(s) && TotalsOf(players[s]).net >= best - 1) Award(players[s], kMedalEff);
  }

  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    if (!eligible(s)) continue;
    std::int32_t kills = TotalsOf(players[s]).kills;
    if (kills > 0 && 100 * players[s].killsByMod[kModRailgun] / kills > 80) {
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
        (p.leaveTime - p.beginTime) / 60 > 5) {
      Award(players[s], kMedalGod);
    }
  }
}

}  // namespace zrp
