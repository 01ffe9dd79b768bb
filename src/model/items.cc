// Item lines: pickups, and in capture the flag games the takes, captures and
// returns of the flags.
#include <string>
#include <string_view>

#include "model/parsers.h"
#include "model/slots.h"
#include "platform/run_stop.h"

namespace zrp {

int ItemIndex(std::string_view className) { return FindItem(className); }

ShortString<32> TeamFlagName(int team) {
  ShortString<32> name("team_CTF_");
  name += TeamLabel(team);
  name += "flag";
  return name;
}

void ParseItem(GameRecord& game, ParserEnv& env, const LogEvent& event) {
  const ItemFields& fields = event.item;
  std::string_view itemText = fields.item;
  const std::int32_t number = fields.client;
  if (!fields.clientIsNumber) {
    throw RunStop::InternalError("Invalid Player parsed: ParseItem(" +
                                 std::string(fields.clientText) + ")");
  }
  int item = ItemIndex(itemText);
  // Urban Terror's weapons and gear are none of the table's: the store
  // keeps them by their names.
  if (item == 0 && event.urbanTerror) return;
  if (item == 0) {
    Text message("Don't know item ID: ");
    message += itemText;
    SkipLine(game, env, message);
    return;
  }
  // A client outside the slots is no player of the model: nothing counts.
  if (!IsPlayerSlot(number)) return;

  PlayerRecord& player = game.players[number];
  Bump(player.itemPickups[item]);

  if (game.isCTF && !game.isOneFlagCTF && (item == kItemRedFlag || item == kItemBlueFlag)) {
    std::uint8_t flagTeam = static_cast<std::uint8_t>(item - kItemNeutralFlag);
    if (flagTeam == player.team) {
      if (player.carriedFlag != 0) {
        Bump(player.flagCaptures);
        player.carriedFlag = 0;
      } else {
        Bump(player.flagSaves);
      }
    } else {
      player.carriedFlag = flagTeam;
      Bump(player.flagTakes);
    }
  }

  if (game.isOneFlagCTF && item >= kItemNeutralFlag && item <= kItemBlueFlag) {
    if (item == kItemNeutralFlag) {
      player.carriedFlag = kNeutralFlagCarried;
      Bump(player.flagTakes);
    } else if (itemText != TeamFlagName(player.team).view()) {
      // Touching the other team's flag scores, whether or not the player
      // carried the neutral one.
      env.console.Write("Team Scored: ");
      env.console.Write(Dec(player.team));
      env.console.Write(" -> ");
      env.console.Write(itemText);
      env.console.EndLine();
      player.carriedFlag = 0;
      Bump(player.flagCaptures);
    }
  }
}

void ParseUrbanTerrorFlag(GameRecord& game, const LogEvent& event) {
  const UrbanTerrorFields& fields = event.urt;
  if (!game.isCTF || !fields.numbers || !IsPlayerSlot(fields.first)) return;
  PlayerRecord& player = game.players[fields.first];
  switch (fields.value) {
    case 0:
      if (player.carriedFlag != 0) {
        player.carriedFlag = 0;
        Bump(player.flagLosses);
      }
      return;
    case 1: Bump(player.flagSaves); return;
    case 2:
      player.carriedFlag = 0;
      Bump(player.flagCaptures);
      return;
    default: return;
  }
}

}  // namespace zrp
