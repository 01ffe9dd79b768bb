// The parsers over the real server logs of /work/shared/logs (or the folder
// that ZRP_REAL_LOGS names): every event line of six logs from several server
// versions is handed to its parser, and the run must never stop on them.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/parser_fixture.h"

namespace zrp::testing {
namespace {

std::filesystem::path LogsDir() {
  const char* dir = std::getenv("ZRP_REAL_LOGS");
  return dir != nullptr ? dir : "/work/shared/logs";
}

// The complete (LF-ended) lines of a log.
std::vector<std::string> LinesOf(const std::filesystem::path& path) {
  std::string bytes = ReadHostFile(path);
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t at; (at = bytes.find('\n', from)) != std::string::npos; from = at + 1) {
    lines.push_back(bytes.substr(from, at - from));
  }
  return lines;
}

// Where the event text begins: after blanks, a stamp and at most one blank.
// Unlike the program's dispatch this takes the seconds.tenths stamps of one
// server ("1012.4 Kill: ...") too, so that its lines reach the parsers.
std::string_view EventText(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  if (i < line.size() && line[i] >= '0' && line[i] <= '9') {
    auto inStamp = [](char c) { return (c >= '0' && c <= '9') || c == ':' || c == '.'; };
    while (i < line.size() && inStamp(line[i])) ++i;
    if (i < line.size() && line[i] == ' ') ++i;
  }
  return line.substr(i);
}

bool Starts(std::string_view text, std::string_view marker) {
  return text.substr(0, marker.size()) == marker;
}

// The lines of a log as the read loop hands them on: lineNumber counts the
// lines read, and a read past the last one gives an empty line.
class VectorLog : public LineSource {
 public:
  VectorLog(GameRecord& game, const std::vector<std::string>& lines) : game_(game), lines_(lines) {}
  // The whole line last read (a game start line is longer than current()).
  std::string_view WholeLine() const { return Line(game_.lineNumber); }
  // The line last read, as the parsers read it (its first 255 bytes).
  std::string_view current() const {
    return WholeLine().substr(0, std::min<std::size_t>(WholeLine().size(), 255));
  }
  const LogEvent& ReadNextLine() override {
    ++game_.lineNumber;
    event_ = At(current());
    return event_;
  }

 private:
  std::string_view Line(int number) const {
    std::size_t index = static_cast<std::size_t>(number);
    return index >= 1 && index <= lines_.size() ? std::string_view(lines_[index - 1])
                                                : std::string_view();
  }
  GameRecord& game_;
  const std::vector<std::string>& lines_;
  LogEvent event_;
};

// What a finished game held, as the end of the game saw it.
struct GameSummary {
  std::string gameType;
  std::string mapName;
  std::string serverName;
  int players = 0;      // slots in use
  int teamPlayers = 0;  // of them, on team 1 or 2
  int kills = 0;        // kills of other players, all slots
  int captures = 0;
  int medals = 0;
};

class RealLogsTest : public ParserTest {
 protected:
  // A stand-in for the end of a game: a summary, the medals, the reset.
  void EndGame() {
    GameRecord& g = ctx.game;
    AwardMedals(g);
    GameSummary summary{std::string(g.gameType.view()), std::string(g.mapName.view()),
                        std::string(g.serverName.view())};
    for (int s = kFirstSlot; s <= kLastSlot; ++s) {
      const PlayerRecord& p = g.players[s];
      if (p.inUse == 0) continue;
      ++summary.players;
      if (p.team != 0) ++summary.teamPlayers;
      for (int m = 1; m <= kModCount; ++m) summary.kills += p.killsByMod[m];
      summary.captures += p.flagCaptures;
      for (int m = 1; m <= kMedalCount; ++m) summary.medals += p.medals[m];
    }
    games.push_back(summary);
    ++ctx.gameNumber;
    ResetGame(g);
  }

  // Hands every complete line to its parser by its event, in the order of
  // the program's dispatch table.
  void Feed(const std::vector<std::string>& lines) {
    VectorLog log(ctx.game, lines);
    env.lines = &log;
    GameRecord& g = ctx.game;
    for (log.ReadNextLine(); g.lineNumber <= static_cast<int>(lines.size()); log.ReadNextLine()) {
      auto event = [&] { return EventText(log.current()); };
      if (Starts(event(), "InitGame: ")) {
        ParseInitGame(ctx.game, ctx.gameNumber,
                      As(EventWord::kInitGame, log.WholeLine().substr(0, 16 * 1024)));
      }
      if (Starts(event(), "ClientUserinfoChanged: "))
        ParseUserinfo(ctx.game, env, As(EventWord::kUserinfo, log.current()));
      if (Starts(event(), "ClientBegin: "))
        ParseClientBegin(ctx.game, As(EventWord::kClientBegin, log.current()));
      if (Starts(event(), "ClientDisconnect: "))
        ParseClientDisconnect(ctx.game, As(EventWord::kClientDisconnect, log.current()));
      if (Starts(event(), "Kill: ")) ParseKill(ctx.game, env, As(EventWord::kKill, log.current()));
      if (Starts(event(), "score: ")) {
        if (g.isTournament) {
          ParseScores(ctx.game, env, As(EventWord::kScore, log.current()));
        } else {
          ParseQ3TA_Scores(ctx.game, As(EventWord::kScore, log.current()));
        }
      }
      if (Starts(event(), "ShutdownGame:")) {
        if (g.isTournament) {
          ParseInitGame(ctx.game, ctx.gameNumber, As(EventWord::kShutdownGame, log.current()));
        } else {
          EndGame();
        }
      }
      if (Starts(event(), "Warmup:") && g.isTournament) EndGame();
      if (Starts(event(), "Item: ")) ParseItem(ctx.game, env, As(EventWord::kItem, log.current()));
    }
    env.lines = nullptr;
  }

  // The console lines by kind; the means of death that carry a number after
  // them ("MOD_LIGHTNING 6") count as one kind.
  std::map<std::string, int> ConsoleKinds() const {
    std::map<std::string, int> kinds;
    std::istringstream in(console());
    for (std::string line; std::getline(in, line);) {
      std::string kind = line;
      if (Starts(line, "Skipped line ")) {
        kind = line.substr(line.find(": ") + 2);
        std::size_t id = kind.find(": ") + 2;
        if (kind.find(' ', id) != std::string::npos) kind = kind.substr(0, id) + "<id> <n>";
      } else if (Starts(line, "Client ") && line.find(" scored with ") != std::string::npos) {
        kind = "Client scored with";
      } else if (Starts(line, "Team Scored: ")) {
        kind = "Team Scored";
      }
      ++kinds[kind];
    }
    return kinds;
  }

  std::map<std::string, int> GamesByType() const {
    std::map<std::string, int> types;
    for (const auto& game : games) ++types[game.gameType];
    return types;
  }

  // Reads one log, reporting a stop of the run as a failure.
  void Run(const char* file) {
    std::vector<std::string> lines = LinesOf(LogsDir() / file);
    ASSERT_FALSE(lines.empty()) << file;
    try {
      Feed(lines);
    } catch (const RunStop& stop) {
      ADD_FAILURE() << file << " stopped at line " << ctx.game.lineNumber << ": "
                    << stop.lines().back();
    }
  }

  void SetUp() override {
    if (!std::filesystem::is_directory(LogsDir())) GTEST_SKIP() << "no real logs at " << LogsDir();
  }

  std::vector<GameSummary> games;
};

using Kinds = std::map<std::string, int>;

TEST_F(RealLogsTest, OldServerOfOneGame) {
  Run("q130-tiny.log");
  EXPECT_EQ(ConsoleKinds(), Kinds{});
  ASSERT_EQ(games.size(), 1u);
  EXPECT_EQ(games[0].gameType, "FFA / Deathmatch");
  EXPECT_EQ(games[0].mapName, "Q3DM1");
  EXPECT_EQ(games[0].serverName, "noname");
  EXPECT_EQ(games[0].players, 1);
  ASSERT_EQ(ctx.game.gameList.size(), 1u);
  EXPECT_EQ(ctx.game.gameList[0].mapName, "Q3DM1");
}

TEST_F(RealLogsTest, CurrentServerWithCaptureTheFlag) {
  Run("ioq3-codeminer-ffa-ctf.log");
  EXPECT_EQ(ConsoleKinds(), Kinds{});
  // One game has no end line; "\g_gametype\= 0" is no type of the table.
  EXPECT_EQ(
      GamesByType(),
      (Kinds{{"FFA / Deathmatch", 9}, {"Capture the Flag", 7}, {"&lt;UNKNOWN MATCH&gt;", 4}}));
  int captures = 0;
  int teamPlayers = 0;
  for (const auto& game : games) {
    captures += game.captures;
    teamPlayers += game.teamPlayers;
    EXPECT_EQ(game.serverName, "Code Miner Server");
  }
  EXPECT_GT(captures, 0);
  EXPECT_GT(teamPlayers, 0);
}

TEST_F(RealLogsTest, LongRunningServerWithFourDigitMinutes) {
  Run("ioq3win-k2-ffa.log");
  EXPECT_EQ(ConsoleKinds(), Kinds{});
  EXPECT_EQ(GamesByType(), (Kinds{{"FFA / Deathmatch", 55}}));
}

TEST_F(RealLogsTest, LongGameStartLinesOfCaptureTheFlag) {
  Run("openarena088-insta-ctf.log");
  EXPECT_EQ(ConsoleKinds(), Kinds{});
  ASSERT_EQ(games.size(), 2u);
  for (const auto& game : games) {
    // The type and the map stand beyond character 255 of the start line.
    EXPECT_EQ(game.gameType, "Capture the Flag");
    EXPECT_EQ(game.mapName, "ps9ctf");
    EXPECT_EQ(game.serverName, "^4G^1O^3O^4G^2L^1E^7's INSTANT");
    // The teams come from the "\t\" pairs.
    EXPECT_GT(game.teamPlayers, 0);
    EXPECT_GT(game.kills, 0);
    EXPECT_GT(game.medals, 0);
  }
}

TEST_F(RealLogsTest, BotGamesWithAnItemOutsideTheTable) {
  Run("q132-berserker-bots.log");
  EXPECT_EQ(ConsoleKinds(), (Kinds{{"Don't know item ID: weapon_machinegun", 2}}));
  EXPECT_EQ(GamesByType(), (Kinds{{"FFA / Deathmatch", 725}, {"Capture the Flag", 6}}));
}

TEST_F(RealLogsTest, ModServerWithTournaments) {
  Run("osp-ffa-tdm-tourney.log");
  // This server writes a number after every means of death.
  EXPECT_EQ(ConsoleKinds(),
            (Kinds{{"Don't know kill reason: <id> <n>", 7819}, {"Client scored with", 22}}));
  std::map<std::string, int> types = GamesByType();
  EXPECT_EQ(types["Team Deathmatch"], 47);
  EXPECT_GT(types["Tournament Deathmatch"], 0);
}

}  // namespace
}  // namespace zrp::testing
