/*
 * Checks how a game start line ends up in a GameRecord. ClassicSeconds is tried alone on raw time
 * columns; the other tests turn a text line into an event with the fixture's At or As, hand it to
 * ParseInitGame and read the result from ctx.game. Some tests parse several lines into one record
 * on purpose, since the game's flags only accumulate while its limits and start time are replaced
 * by each line.
 */
#include <string>

#include "model/parser_fixture.h"

namespace zrp::testing {
namespace {

// Minutes come from a fixed column of three characters and seconds from the fifth and sixth,
// whatever stands there. "999:59" gives 999 * 60 + 59 = 59999. In "1101:28" the minutes column
// holds 110, so the result is 110 * 60 = 6600, and the seconds column holds ":2", which counts as
// 0.
TEST(ClassicSeconds, MinutesAndSecondsInTheirColumns) {
  struct Case {
    const char* line;
    int seconds;
  } cases[] = {
      {"  2:05 Kill: 1 2 3", 125},
      {"  0:00 InitGame: ", 0},
      {"999:59 x", 59999},
      {" 12:3x ", 720},  // a field that does not convert counts as 0
      {"abc:07 ", 7},
      {"  1:-9 ", 51},                  // the sum is checked, not the seconds
      {"1101:28ClientBegin: 0", 6600},  // four-digit minutes: ":2" is no number
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassicSeconds(c.line), c.seconds) << c.line;
}

class InitGameTest : public ParserTest {};

// A total below zero stops the run instead of being clamped: -1 * 60 + 0 is -60. A negative
// seconds field alone is accepted as long as the sum stays positive, as "1:-9" shows above.
TEST_F(InitGameTest, NegativeMinutesOverflow) {
  EXPECT_TRUE(OverflowStop([] { ClassicSeconds(" -1:00 InitGame: "); }));
  // The event is built inside the lambda, so the stop is caught whether the time is converted
  // while the event is made or later.
  EXPECT_TRUE(OverflowStop([&] {
    ParseInitGame(ctx.game, ctx.gameNumber,
                  As(EventWord::kInitGame, " -1:00 InitGame: \\g_gametype\\0"));
  }));
}

TEST_F(InitGameTest, ReadsEveryKeyOfAServerLine) {
  // The list position is gameNumber + 1, so game 2 is stored as the third entry. That is why the
  // list must have size 3 below and the entry is read at index 2.
  ctx.gameNumber = 2;
  ParseInitGame(ctx.game, ctx.gameNumber,
                At(" 12:34 InitGame: \\sv_floodProtect\\1\\sv_hostname\\Code Miner Server"
                   "\\g_gametype\\4\\fraglimit\\20\\timelimit\\15\\g_redTeam\\Stroggs"
                   "\\g_blueTeam\\Pagans\\capturelimit\\8\\version\\ioq3 1.36\\mapname\\q3ctf1"
                   "\\gamename\\baseq3"));
  const GameRecord& g = ctx.game;
  EXPECT_EQ(g.gameType, "Capture the Flag");
  EXPECT_TRUE(g.isCTF);
  // Capture the flag does not count as a team game here: type 4 sets isCTF and nothing else.
  EXPECT_FALSE(g.isOneFlagCTF || g.isTeamGame || g.isTournament || g.hasScores);
  EXPECT_EQ(g.serverName, "Code Miner Server");
  EXPECT_EQ(g.mapName, "q3ctf1");
  EXPECT_EQ(g.teamNames[1], "Stroggs");
  EXPECT_EQ(g.teamNames[2], "Pagans");
  EXPECT_EQ(g.fragLimit, "20");
  EXPECT_EQ(g.captureLimit, "8");
  EXPECT_EQ(g.timeLimit, "15");
  EXPECT_EQ(g.startTime, 12 * 60 + 34);
  EXPECT_TRUE(g.sawGameStart);
  // An ASSERT, because the next two lines index the third entry and must not run on a shorter
  // list.
  ASSERT_EQ(g.gameList.size(), 3u);
  EXPECT_EQ(g.gameList[2].mapName, "q3ctf1");
  EXPECT_EQ(g.gameList[2].serverName, "Code Miner Server");
}

// One row for each digit from 0 to 8. Types 2 and 8 have no name of their own and set no flag, and
// type 5 is the one row that sets two flags, since a one flag game is also a capture the flag
// game.
TEST_F(InitGameTest, GameTypesSetTheirFlags) {
  struct Case {
    char digit;
    const char* name;
    bool tournament, team, ctf, oneFlag, scores;
  } cases[] = {
      {'0', "FFA / Deathmatch", false, false, false, false, false},
      {'1', "Tournament Deathmatch", true, false, false, false, false},
      {'2', "&lt;UNKNOWN MATCH&gt;", false, false, false, false, false},
      {'3', "Team Deathmatch", false, true, false, false, false},
      {'4', "Capture the Flag", false, false, true, false, false},
      {'5', "One Flag CTF", false, false, true, true, false},
      {'6', "Overload", false, false, false, false, true},
      {'7', "Soul Harvester", false, false, false, false, true},
      {'8', "&lt;UNKNOWN MATCH&gt;", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    // ParseInitGame sets flags but does not clear them, so without this reset the tournament flag
    // of type 1 would still be set for type 2.
    ResetGame(ctx.game);
    ParseInitGame(ctx.game, ctx.gameNumber,
                  At(std::string("  0:00 InitGame: \\g_gametype\\") + c.digit + "\\mapname\\m\\"));
    const GameRecord& g = ctx.game;
    EXPECT_EQ(g.gameType, c.name) << c.digit;
    EXPECT_EQ(g.isTournament, c.tournament) << c.digit;
    EXPECT_EQ(g.isTeamGame, c.team) << c.digit;
    EXPECT_EQ(g.isCTF, c.ctf) << c.digit;
    EXPECT_EQ(g.isOneFlagCTF, c.oneFlag) << c.digit;
    EXPECT_EQ(g.hasScores, c.scores) << c.digit;
  }
}

// Two start lines for the same game. Counts in the slots and the game's flags survive the second
// line, while type name, map, limit and start time follow it.
TEST_F(InitGameTest, LaterStartLineKeepsFlagsAndCountsButOverwritesTexts) {
  ParseInitGame(ctx.game, ctx.gameNumber,
                At("  0:00 InitGame: \\g_gametype\\5\\capturelimit\\3\\mapname\\a\\"));
  slot(4).inUse = 1;
  slot(4).killsByMod[12] = 7;
  ParseInitGame(ctx.game, ctx.gameNumber,
                At("  3:00 InitGame: \\g_gametype\\0\\capturelimit\\5\\mapname\\b\\"));
  EXPECT_EQ(ctx.game.gameType, "FFA / Deathmatch");
  EXPECT_TRUE(ctx.game.isCTF);
  EXPECT_TRUE(ctx.game.isOneFlagCTF);
  // The capture limit is replaced by "n/a" only when isCTF is false. The flag from the first line
  // is still set, so the 5 is kept although the new type is a deathmatch.
  EXPECT_EQ(ctx.game.captureLimit, "5");  // still a capture the flag game
  EXPECT_EQ(ctx.game.mapName, "b");
  EXPECT_EQ(ctx.game.startTime, 180);
  EXPECT_EQ(slot(4).killsByMod[12], 7);
  // The game number did not change, so the second line overwrites the same list entry instead of
  // adding one.
  EXPECT_EQ(ctx.game.gameList.size(), 1u);
  EXPECT_EQ(ctx.game.gameList[0].mapName, "b");
}

// A limit of "0" reads as not set, but the test is on the text and not on its value: "00" is kept
// as it stands.
TEST_F(InitGameTest, LimitsAreNotSetWhenAbsentOrZero) {
  ParseInitGame(ctx.game, ctx.gameNumber,
                At("  0:00 InitGame: \\timelimit\\0\\capturelimit\\8\\g_gametype\\0\\"));
  EXPECT_EQ(ctx.game.fragLimit, "n/a");
  EXPECT_EQ(ctx.game.timeLimit, "n/a");
  EXPECT_EQ(ctx.game.captureLimit, "n/a");  // no capture the flag game
  ParseInitGame(ctx.game, ctx.gameNumber,
                At("  0:00 InitGame: \\fraglimit\\00\\timelimit\\1000\\g_gametype\\4\\"));
  EXPECT_EQ(ctx.game.fragLimit, "00");
  EXPECT_EQ(ctx.game.timeLimit, "1000");
  EXPECT_EQ(ctx.game.captureLimit, "n/a");  // key absent
  // A value without a backslash in its window is empty, not "n/a".
  ParseInitGame(ctx.game, ctx.gameNumber, At("  0:00 InitGame: \\g_gametype\\0\\fraglimit\\20"));
  EXPECT_EQ(ctx.game.fragLimit, "");
  ParseInitGame(ctx.game, ctx.gameNumber,
                At("  0:00 InitGame: \\g_gametype\\0\\fraglimit\\12345678901\\"));
  // The eleven digits have a closing backslash, but it lies beyond the window searched for it, so
  // the value is empty rather than cut.
  EXPECT_EQ(ctx.game.fragLimit, "");
}

TEST_F(InitGameTest, ValuesThatEndTheLine) {
  // The host name is ended by the appended backslash, the map name is not.
  ParseInitGame(ctx.game, ctx.gameNumber, At("  0:00 InitGame: \\g_gametype\\0\\mapname\\q3dm17"));
  EXPECT_EQ(ctx.game.mapName, "");
  ParseInitGame(ctx.game, ctx.gameNumber,
                At("  0:00 InitGame: \\g_gametype\\0\\sv_hostname\\My Server"));
  EXPECT_EQ(ctx.game.serverName, "My Server");
  // 255 characters after the key without a backslash: no room for one.
  std::string name(255, 'h');
  ParseInitGame(ctx.game, ctx.gameNumber,
                At("  0:00 InitGame: \\sv_hostname\\" + name + "\\mapname\\m\\"));
  EXPECT_EQ(ctx.game.serverName, "");
  // One character less, 254, leaves room for the backslash within the window, so the whole name is
  // read.
  ParseInitGame(ctx.game, ctx.gameNumber,
                At("  0:00 InitGame: \\sv_hostname\\" + name.substr(1) + "\\mapname\\m\\"));
  EXPECT_EQ(ctx.game.serverName, name.substr(1));
  // The record keeps all 254 characters, but the game list entry holds only the first 50.
  EXPECT_EQ(ctx.game.gameList[0].serverName, name.substr(0, 50));
}

TEST_F(InitGameTest, KeysBeyondTheFirst255CharactersOfALongLine) {
  // The padding puts the game type, map, blue team and time limit keys far behind character 255,
  // so they are found only if the search covers the full line. The host name stays in front of it.
  std::string line = "  0:00 InitGame: \\sv_hostname\\Long\\pad\\" + std::string(600, 'x') +
                     "\\g_gametype\\3\\mapname\\a_rather_long_map_name\\g_blueTeam\\" +
                     std::string(30, 'B') + "\\timelimit\\20\\";
  ASSERT_GT(line.size(), 600u);
  ParseInitGame(ctx.game, ctx.gameNumber, At(line));
  EXPECT_EQ(ctx.game.gameType, "Team Deathmatch");
  EXPECT_TRUE(ctx.game.isTeamGame);
  EXPECT_EQ(ctx.game.mapName, "a_rather_long_map_name");
  // Team names are cut to 25 characters, so 5 of the 30 are lost.
  EXPECT_EQ(ctx.game.teamNames[2], std::string(25, 'B'));
  EXPECT_EQ(ctx.game.timeLimit, "20");
  EXPECT_EQ(ctx.game.serverName, "Long");
  // The list entry cuts the map name to 15 characters, while the record above keeps all 22.
  EXPECT_EQ(ctx.game.gameList[0].mapName, "a_rather_long_m");
}

// A team name is written only when its key is present, so a name set earlier stays in place.
TEST_F(InitGameTest, AbsentTeamKeysLeaveTheNames) {
  ctx.game.teamNames[1] = "Red Team";
  ParseInitGame(ctx.game, ctx.gameNumber,
                At("  0:00 InitGame: \\g_gametype\\3\\g_blueTeam\\Blues\\"));
  EXPECT_EQ(ctx.game.teamNames[1], "Red Team");
  EXPECT_EQ(ctx.game.teamNames[2], "Blues");
}

// An absent key counts as found at position 0, so its value starts at the key's own length. The
// game type key has 12 characters and the host name key 13, which makes parts of the word
// ShutdownGame pass for values.
TEST_F(InitGameTest, KeylessShutdownLineOfATournament) {
  ParseInitGame(ctx.game, ctx.gameNumber,
                At("  0:00 InitGame: \\g_gametype\\1\\sv_hostname\\srv\\mapname\\m1\\"
                   "g_redTeam\\R\\fraglimit\\10\\timelimit\\5\\"));
  ParseInitGame(ctx.game, ctx.gameNumber, At(" 10:37 ShutdownGame:"));
  const GameRecord& g = ctx.game;
  EXPECT_EQ(g.gameType, "&lt;UNKNOWN MATCH&gt;");  // the 12th character, "d"
  // The unknown type carries no flags, so the tournament flag of the first line remains.
  EXPECT_TRUE(g.isTournament);
  EXPECT_EQ(g.fragLimit, "n/a");
  EXPECT_EQ(g.captureLimit, "n/a");
  EXPECT_EQ(g.timeLimit, "n/a");
  EXPECT_EQ(g.mapName, "");
  EXPECT_EQ(g.teamNames[1], "R");
  // The start time moves to this line's own time: 10 * 60 + 37 = 637.
  EXPECT_EQ(g.startTime, 637);
  EXPECT_EQ(g.serverName, "ownGame:");  // from the 13th character on
  // A line shorter than the game type's position holds no type at all.
  ParseInitGame(ctx.game, ctx.gameNumber, At("short"));
  EXPECT_EQ(g.gameType, "&lt;UNKNOWN MATCH&gt;");
  EXPECT_EQ(g.serverName, "");
}

}  // namespace
}  // namespace zrp::testing
