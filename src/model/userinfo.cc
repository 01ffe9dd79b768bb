// ClientUserinfoChanged: a player's name, model and team.
#include <string>
#include <string_view>

#include "model/parsers.h"
#include "model/slots.h"
#include "platform/run_stop.h"

namespace zrp {

namespace {

std::uint8_t TeamOfSkin(std::string_view skin) {
  std::uint8_t team = 0;
  for (std::uint8_t label = 1; label <= 2; ++label) {
    if (EqualsIgnoreCaseAZ(TeamLabel(label), skin)) team = label;
  }
  return team;
}

}  // namespace

void ParseUserinfo(GameRecord& game, ParserEnv& env, const LogEvent& event) {
  const UserinfoFields& fields = event.userinfo;
  std::string_view clientText = fields.clientText;
  const std::int32_t client = fields.client;
  if (!fields.clientIsNumber) {
    throw RunStop::InternalError("Invalid Player number parsed: GetPlayer(" +
                                 std::string(clientText) + ")");
  }
  if (!IsPlayerSlot(client)) {
    // Servers allow more clients than the model has slots: such a player is
    // left out of the game rather than ending the run.
    Text message("Invalid Player number parsed: GetPlayer(");
    message += clientText;
    message += ")";
    SkipLine(game, env, message);
    return;
  }
  PlayerRecord& player = game.players[client];

  player.name = fields.name;
  player.model = fields.modelName;
  // Current servers name the team only in the "\t\" pair; older ones in the
  // skin.
  player.team = fields.teamKey != 0 ? fields.teamKey : TeamOfSkin(fields.skin);
  player.inUse = 1;
}

}  // namespace zrp
