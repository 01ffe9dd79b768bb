// ClientUserinfoChanged: a player's name, model and team.
#include <string>
#include <string_view>

#include "model/line_fields.h"
#include "model/parsers.h"
#include "platform/run_stop.h"

namespace zrp {

namespace {

// The team that the line names in its "\t\" pair, or 0 when it names none
// there ("0", a spectator's "3", no pair at all): then the skin decides.
std::uint8_t TeamKey(std::string_view line) {
  constexpr std::string_view kTeamKey = "\\t\\";
  std::size_t at = Pos(kTeamKey, line);
  if (at == 0) return 0;
  std::string_view value =
      UpToOrEnd(CopyFrom(line, static_cast<long long>(at + kTeamKey.size())), '\\');
  if (value == "1") return 1;
  if (value == "2") return 2;
  return 0;
}

std::uint8_t TeamOfSkin(std::string_view skin) {
  std::uint8_t team = 0;
  for (std::uint8_t label = 1; label <= 2; ++label) {
    if (EqualsIgnoreCaseAZ(TeamLabel(label), skin)) team = label;
  }
  return team;
}

}  // namespace

void ParseUserinfo(GameRecord& game, ParserEnv& env, LineView view) {
  std::string_view line = view.text;
  // GetPlayer: the client number up to the next blank or the end of the line.
  std::string_view clientText = UpToOrEnd(RestAfter(line, "Changed: "), ' ');
  std::int32_t client;
  if (!ToInt(clientText, &client)) {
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

  player.name = UpToOrEnd(RestAfter(line, " n\\"), '\\');

  std::string_view rest = RestAfter(line, "model\\");
  std::size_t slash = Pos("/", rest);
  player.model = UpToOrEmpty(rest, '/');
  rest = DeletePrefix(rest, static_cast<long long>(slash));
  std::string_view skin = UpToOrEmpty(rest, '\\');

  // Current servers name the team only in the "\t\" pair; older ones in the
  // skin.
  std::uint8_t team = TeamKey(line);
  player.team = team != 0 ? team : TeamOfSkin(skin);
  player.inUse = 1;
}

}  // namespace zrp
