// Kill lines: kills, deaths and suicides by means of death and by opponent,
// and the flag that a dying carrier drops.
#include <string>
#include <string_view>

#include "model/parsers.h"
#include "model/slots.h"
#include "platform/run_stop.h"

namespace zrp {

int ModIndex(std::string_view identifier) { return FindMod(identifier); }

void ParseKill(GameRecord& game, ParserEnv& env, const LogEvent& event) {
  const KillFields& fields = event.kill;
  if (!fields.numbers) throw RunStop::InternalError("playerID is not an integer");
  const std::int32_t killer = fields.killer;
  const std::int32_t victim = fields.victim;
  std::string_view means = fields.means;
  if (killer < kWorldSlot || victim < kWorldSlot) {
    throw RunStop::InternalError(
        "player parsed which does not exist: ParseKill(" + std::string(fields.killerText) + ", " +
        std::string(fields.victimText) + ") -> logfile line " + std::string(Dec(game.lineNumber)));
  }
  int mod = ModIndex(means);
  // Urban Terror's own means are none of the table's: the store keeps such
  // kills by the means' names, and the classic record counts only the flag
  // that a dying carrier drops.
  const bool uncounted = mod == 0 && event.urbanTerror;
  if (mod == 0 && !uncounted) {
    Text message("Don't know kill reason: ");
    message += means;
    SkipLine(game, env, message);
    return;
  }

  // Numbers above the slots (servers write 1022 for the world) address no
  // record: each count is made only where its record and its entry exist.
  auto& players = game.players;
  bool killerKnown = IsRecordIndex(killer);
  bool victimKnown = IsRecordIndex(victim);
  if (!uncounted && killer != victim && mod >= kFirstKillMod) {
    if (killerKnown) {
      if (victimKnown) Bump(players[killer].killsByPlayer[victim]);
      Bump(players[killer].killsByMod[mod]);
    }
    if (victimKnown) {
      if (killerKnown) Bump(players[victim].deathsByPlayer[killer]);
      Bump(players[victim].deathsByMod[mod]);
    }
  } else if (!uncounted && victimKnown) {
    Bump(players[victim].suicidesByMod[mod]);
  }

  if (victimKnown && players[victim].carriedFlag != 0) {
    PlayerRecord& carrier = players[victim];
    carrier.carriedFlag = 0;
    Bump(carrier.flagLosses);
    if (IsPlayerSlot(killer)) Bump(players[killer].flagSaves);
  }
}

}  // namespace zrp
