// The game start line: game type, server, map, team names, limits and start
// time, and the game list entry of the game that the line starts.
#include <cstddef>
#include <string_view>

#include "model/line_fields.h"
#include "model/parsers.h"

namespace zrp {

namespace {

constexpr std::string_view kGameTypeKey = "\\g_gametype\\";
constexpr std::string_view kHostKey = "\\sv_hostname\\";
constexpr std::string_view kMapKey = "\\mapname\\";
constexpr std::string_view kRedTeamKey = "\\g_redTeam\\";
constexpr std::string_view kBlueTeamKey = "\\g_blueTeam\\";
constexpr std::string_view kFragKey = "\\fraglimit\\";
constexpr std::string_view kCaptureKey = "\\capturelimit\\";
constexpr std::string_view kTimeKey = "\\timelimit\\";

constexpr std::string_view kNotSet = "n/a";

// The value in the window of `width` characters after `key`: up to the
// window's first backslash, empty when it holds none.
std::string_view ValueAfter(std::string_view line, std::string_view key, long long width) {
  return UpToOrEmpty(WindowAfter(line, key, width), '\\');
}

// A limit: its value, or "n/a" when the key is absent or the value is "0".
std::string_view LimitAfter(std::string_view line, std::string_view key) {
  if (Pos(key, line) == 0) return kNotSet;
  std::string_view value = ValueAfter(line, key, 10);
  return value == "0" ? kNotSet : value;
}

}  // namespace

void ParseInitGame(GameRecord& game, std::uint16_t gameNumber, LineView whole) {
  std::string_view line = whole.text;

  // A line too short to hold the type character looks up no digit: the
  // unknown type.
  std::string_view typeWindow = WindowAfter(line, kGameTypeKey, 1);
  const GameTypeEntry& type = GameType(typeWindow.empty() ? '\0' : typeWindow[0]);
  game.gameType = type.name;
  // The flags of a game are only ever set while it is read.
  if (type.isTournament) game.isTournament = true;
  if (type.isTeamGame) game.isTeamGame = true;
  if (type.isCTF) game.isCTF = true;
  if (type.isOneFlagCTF) game.isOneFlagCTF = true;
  if (type.hasScores) game.hasScores = true;

  // The host name may end the line: the backslash appended to its window
  // (within 255 characters) ends it there.
  Text host(WindowAfter(line, kHostKey, 255));
  host.push_back('\\');
  game.serverName = UpToOrEmpty(host, '\\');

  game.mapName = ValueAfter(line, kMapKey, 50);
  if (Pos(kRedTeamKey, line) != 0) game.teamNames[1] = ValueAfter(line, kRedTeamKey, 50);
  if (Pos(kBlueTeamKey, line) != 0) game.teamNames[2] = ValueAfter(line, kBlueTeamKey, 50);

  game.fragLimit = LimitAfter(line, kFragKey);
  game.captureLimit = LimitAfter(line, kCaptureKey);
  if (!game.isCTF) game.captureLimit = kNotSet;
  game.timeLimit = LimitAfter(line, kTimeKey);

  game.startTime = whole.seconds;

  GameListEntry entry;
  entry.mapName = game.mapName;
  entry.serverName = game.serverName;
  game.gameList.Set(static_cast<std::size_t>(gameNumber) + 1, entry);

  game.sawGameStart = true;
}

}  // namespace zrp
