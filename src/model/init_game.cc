// The game start line: game type, server, map, team names, limits and start
// time, and the game list entry of the game that the line starts.
#include <cstddef>
#include <string_view>

#include "model/parsers.h"
#include "model/slots.h"

namespace zrp {

namespace {

constexpr std::string_view kNotSet = "n/a";

}  // namespace

void ParseInitGame(GameRecord& game, std::uint16_t gameNumber, const LogEvent& event) {
  const GameStartFields& fields = event.start;
  const GameTypeEntry& type =
      event.urbanTerror ? UrbanTerrorGameType(fields.mode) : GameType(fields.gameType);
  game.gameType = type.name;
  // The flags of a game are only ever set while it is read.
  if (type.isTournament) game.isTournament = true;
  if (type.isTeamGame) game.isTeamGame = true;
  if (type.isCTF) game.isCTF = true;
  if (type.isOneFlagCTF) game.isOneFlagCTF = true;
  if (type.hasScores) game.hasScores = true;

  game.serverName = fields.serverName;
  game.mapName = fields.mapName;
  if (fields.hasRedTeam) game.teamNames[1] = fields.redTeam;
  if (fields.hasBlueTeam) game.teamNames[2] = fields.blueTeam;

  game.fragLimit = fields.fragLimit;
  game.captureLimit = fields.captureLimit;
  if (!game.isCTF) game.captureLimit = kNotSet;
  game.timeLimit = fields.timeLimit;

  game.startTime = event.seconds;
  game.fullStartTime = event.fullSeconds;

  GameListEntry entry;
  entry.mapName = game.mapName;
  entry.serverName = game.serverName;
  game.gameList.Set(static_cast<std::size_t>(gameNumber) + 1, entry);

  game.sawGameStart = true;
}

}  // namespace zrp
