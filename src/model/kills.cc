// Kill lines: kills, deaths and suicides by means of death and by opponent,
// and the flag that a dying carrier drops.
#include <string>
#include <string_view>

#include "model/line_fields.h"
#include "model/parsers.h"
#include "platform/run_stop.h"

namespace zrp {

namespace {

// The text after the last " by " of `text`; from its 4th character when it
// holds none (the search then gives 0).
std::string_view MeansOfDeath(std::string_view text) {
  constexpr std::string_view kBy = " by ";
  std::size_t at = text.rfind(kBy);
  long long pos = at == std::string_view::npos ? 0 : static_cast<long long>(at) + 1;
  return CopyFrom(text, pos + static_cast<long long>(kBy.size()));
}

}  // namespace

int ModIndex(std::string_view identifier) { return FindMod(identifier); }

void ParseKill(GameRecord& game, ParserEnv& env, LineView view) {
  std::string_view line = view.text;
  std::string_view rest = RestAfter(line, "Kill: ");
  std::string_view killerText = UpToOrEmpty(rest, ' ');
  rest = DeletePrefix(rest, static_cast<long long>(Pos(" ", rest)));
  std::string_view victimText = UpToOrEmpty(rest, ' ');

  std::int32_t killer;
  std::int32_t victim;
  if (!ToInt(killerText, &killer) || !ToInt(victimText, &victim)) {
    throw RunStop::InternalError("playerID is not an integer");
  }
  // The last " by ": a name that holds " by " comes before it.
  std::string_view means = MeansOfDeath(rest);
  if (killer < kWorldSlot || victim < kWorldSlot) {
    throw RunStop::InternalError("player parsed which does not exist: ParseKill(" +
                                 std::string(killerText) + ", " + std::string(victimText) +
                                 ") -> logfile line " + std::string(Dec(game.lineNumber)));
  }
  int mod = ModIndex(means);
  if (mod == 0) {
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
  if (killer != victim && mod >= kFirstKillMod) {
    if (killerKnown) {
      if (victimKnown) Bump(players[killer].killsByPlayer[victim]);
      Bump(players[killer].killsByMod[mod]);
    }
    if (victimKnown) {
      if (killerKnown) Bump(players[victim].deathsByPlayer[killer]);
      Bump(players[victim].deathsByMod[mod]);
    }
  } else if (victimKnown) {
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
