#include "run/read_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/run_stop.h"
#include "test_support.h"

namespace zrp {
namespace {

TEST(EventStart, SkipsBlanksAStampAndOneBlank) {
  struct Case {
    const char* line;
    const char* event;
  } cases[] = {
      {"  0:00 InitGame: x", "InitGame: x"},
      {" 12:34 Kill: 1 2 3", "Kill: 1 2 3"},
      {"1101:28ClientConnect: 0", "ClientConnect: 0"},
      {"1:02:03 say: a", "say: a"},
      {" 20:37  ShutdownGame:", " ShutdownGame:"},  // at most one blank goes with the stamp
      {"Kill: 1 2", "Kill: 1 2"},
      {"   Warmup:", "Warmup:"},
      {"\t0:00 Kill:", "\t0:00 Kill:"},      // a tab is no blank
      {"1012.4 Kill: 1 2", ".4 Kill: 1 2"},  // seconds and tenths are no stamp
      {":00 Kill:", ":00 Kill:"},            // a stamp begins with a digit
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) {
    std::string_view line(c.line);
    EXPECT_EQ(line.substr(EventStart(line)), c.event) << '"' << c.line << '"';
  }
}

}  // namespace
}  // namespace zrp

namespace zrp {
namespace {

using testing::ScratchDir;
using testing::TestPlatform;
using testing::WriteHostFile;

// Reads `log` (bytes of a working copy in the DOS build, of the server log in
// the Linux build) through the read loop; the game record is left as the loop
// leaves it.
class ReadLogTest : public ScratchDir {
 protected:
  RunContext& Read(const Flavor& flavor, const std::string& log) {
    WriteHostFile("LOG.TXT", log);
    std::filesystem::create_directory("LOGS");
    platform_ = std::make_unique<TestPlatform>(flavor);
    ctx_ = std::make_unique<RunContext>(platform_->platform());
    ctx_->settings.logZeroTimes = true;
    auto file = OpenOrStop(ctx_->fs, "LOG.TXT", OpenMode::kRead);
    ReadLog(*ctx_, *file);
    return *ctx_;
  }
  std::unique_ptr<TestPlatform> platform_;
  std::unique_ptr<RunContext> ctx_;
};

constexpr std::string_view kStart =
    "  0:00 InitGame: \\g_gametype\\0\\mapname\\q3dm1\\sv_hostname\\x";

TEST_F(ReadLogTest, EveryCompleteLineIsDispatchedButNotAnUnendedPiece) {
  for (const Flavor* flavor : testing::kBothFlavors) {
    std::string end(flavor->lineEnd);
    std::string game = std::string(kStart) + end + "  0:01 ClientBegin: 3" + end;
    EXPECT_EQ(Read(*flavor, game + "  1:00 ShutdownGame:" + end).gameNumber, 1) << flavor->dos;
    EXPECT_TRUE(std::filesystem::exists("LOGS/00000001.LOG/GLOBALS.HTM"));
    std::filesystem::remove_all("LOGS");
    RunContext& ctx = Read(*flavor, game + "  1:00 ShutdownGame:");
    EXPECT_EQ(ctx.gameNumber, 0) << flavor->dos;
    EXPECT_EQ(ctx.game.players[3].beginTime, 1);
  }
}

TEST_F(ReadLogTest, EventsAreMatchedAtTheStartOfTheEventTextOnly) {
  std::string log =
      std::string(kStart) + "\n" +
      "  0:01 ClientUserinfoChanged: 2 n\\Kill: 2 2 7: x killed x by MOD_LAVA\\t\\0\n" +
      "  0:02 say: Kill: 1 2 3: a killed b by MOD_ROCKET ShutdownGame:\n" +
      "  0:03 Item: 2 item_quad\n";
  RunContext& ctx = Read(Flavor::Linux(), log);
  EXPECT_EQ(ctx.game.players[2].name, "Kill: 2 2 7: x kille");
  EXPECT_EQ(ctx.game.players[2].suicidesByMod[6], 0);
  EXPECT_EQ(ctx.game.players[1].killsByMod[12], 0);
  EXPECT_EQ(ctx.game.players[2].itemPickups[24], 1);  // the game did not end at the chat line
  EXPECT_EQ(ctx.game.lineNumber, 5);                  // the read that found the end counts too
}

TEST_F(ReadLogTest, DosPiecesAfterA255ByteLineAreItsContinuation) {
  // A chat line of 300 bytes: the conversion cut it after 255 bytes, and the
  // rest poses as a kill. It is read with the line and never dispatched.
  std::string chat = "  0:05 say: x: ";
  chat += std::string(255 - chat.size(), 'a');
  std::string log = std::string(kStart) + "\r\n" + chat + "\r\n" +
                    "  0:06 Kill: 1 2 6: a killed b by MOD_ROCKET\r\n" +
                    "  0:07 ClientBegin: 4\r\n";
  RunContext& ctx = Read(Flavor::Dos(), log);
  EXPECT_EQ(ctx.game.players[1].killsByMod[12], 0);
  EXPECT_EQ(ctx.game.players[4].beginTime, 7);
  EXPECT_EQ(ctx.game.lineNumber, 5);
  // The same bytes in the Linux build are lines of their own.
  std::string linux = log;
  std::erase(linux, '\r');
  EXPECT_EQ(Read(Flavor::Linux(), linux).game.players[1].killsByMod[12], 1);
}

TEST_F(ReadLogTest, TheSecondTournamentScoreLinePastTheEndIsEmpty) {
  std::string log =
      "  0:00 InitGame: \\g_gametype\\1\\mapname\\q3dm1\\\n"
      "  0:10 score: 5 ping: 1 client: 0 A\n";
  try {
    Read(Flavor::Linux(), log);
    FAIL() << "a lone tournament score line must stop the run";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.lines().back(), "Hm. tournament game with ONE player? send report to me!");
  }
}

}  // namespace
}  // namespace zrp

namespace zrp {
namespace {

using testing::ScratchDir;
using testing::TestPlatform;
using testing::WriteHostFile;

// The read loop in a dialect: the console, the game record and the pages
// that a log leaves.
class DialectLogTest : public ScratchDir {
 protected:
  RunContext& Read(LogDialect dialect, const std::string& log, bool follow = false) {
    WriteHostFile("LOG.TXT", log);
    std::filesystem::remove_all("LOGS");
    std::filesystem::create_directory("LOGS");
    platform_ = std::make_unique<TestPlatform>(Flavor::Linux());
    ctx_ = std::make_unique<RunContext>(platform_->platform());
    ctx_->settings.logZeroTimes = true;
    ctx_->settings.logDialect = dialect;
    ctx_->settings.skipUnreadableLines = follow;
    auto file = OpenOrStop(ctx_->fs, "LOG.TXT", OpenMode::kRead);
    ReadLog(*ctx_, *file);
    return *ctx_;
  }
  std::string console() const { return platform_->output(); }
  std::unique_ptr<TestPlatform> platform_;
  std::unique_ptr<RunContext> ctx_;
};

TEST_F(DialectLogTest, AnOspLogGivesItsGamesFromGameStartAndNoWarmUps) {
  std::string log =
      "0.0 InitGame: \\gamename\\osp\\g_gametype\\0\\mapname\\q3dm6\\sv_hostname\\x\n"
      "0.0 Warmup:\n"
      "3.0 ClientUserinfoChanged: 0 n\\A\\t\\0\\model\\sarge\n"
      "9.5 ShutdownGame:\n"  // a warm-up: no game
      "9.5 InitGame: \\gamename\\osp\\g_gametype\\0\\mapname\\q3dm17\\sv_hostname\\x\n"
      "9.5 Warmup:\n"
      "12.0 Kill: 0 1 10: A killed B by MOD_RAILGUN 4\n"  // warm-up kills count for nothing
      "40.0 Game_Start:\n"
      "40.2 ClientUserinfoChanged: 0 n\\A\\t\\0\\model\\sarge\n"
      "40.2 ClientBegin: 0\n"
      "40.2 ClientUserinfoChanged: 1 n\\B\\t\\0\\model\\sarge\n"
      "40.2 ClientBegin: 1\n"
      "100.0 Kill: 0 1 10: A killed B by MOD_RAILGUN 4\n"
      "130.0 Kill: 1 0 7: B killed A by MOD_ROCKET_SPLASH 2\n"
      "190.0 ShutdownGame:\n";
  RunContext& ctx = Read(LogDialect::kOsp, log);
  EXPECT_EQ(ctx.gameNumber, 1);
  EXPECT_TRUE(std::filesystem::exists("LOGS/00000001.LOG/GLOBALS.HTM"));
  EXPECT_FALSE(std::filesystem::exists("LOGS/00000002.LOG"));
  EXPECT_EQ(ctx.game.gameList[0].mapName, "q3dm17");
  EXPECT_EQ(ctx.game.endTime, 150);  // 190.0 - 40.0
  EXPECT_EQ(ctx.game.startTime, 0);
  EXPECT_EQ(console(), "");
  // The classic reading finds no event in these stamps: no game at all.
  EXPECT_EQ(Read(LogDialect::kBaseq3, log).gameNumber, 0);
}

// CPMA announces nobody again after its Game_Start: line: the players there
// stay players of the game, their stays counted from the line; the warm-up's
// counts and a player who left in it are gone. OSP announces its clients
// again, and keeps nobody from the warm-up.
TEST_F(DialectLogTest, CpmaKeepsThePlayersOfItsWarmUpAtGameStart) {
  auto log = [](const char* game) {
    return std::string("0.0 InitGame: \\gamename\\") + game +
           "\\g_gametype\\0\\mapname\\q3dm6\\sv_hostname\\x\n"
           "0.0 Game_Start: FFA in arena 0\n"
           "0.5 ClientUserinfoChanged: 0 n\\A\\t\\0\\model\\sarge\n"
           "0.5 ClientBegin: 0\n"
           "0.5 ClientUserinfoChanged: 1 n\\B\\t\\0\\model\\doom\n"
           "0.5 ClientBegin: 1\n"
           "0.6 ClientUserinfoChanged: 2 n\\C\\t\\0\\model\\keel\n"
           "0.6 ClientBegin: 2\n"
           "3.0 Kill: 0 1 10: A killed B by MOD_RAILGUN\n"  // in the warm-up
           "4.0 ClientDisconnect: 2\n"
           "5.6 Game_Start: FFA in arena 0\n"
           "65.6 Kill: 1 0 10: B killed A by MOD_RAILGUN\n"
           "185.6 ShutdownGame:\n";
  };
  for (LogDialect dialect : {LogDialect::kCpma, LogDialect::kAuto}) {
    RunContext& ctx = Read(dialect, log("cpma"));
    ASSERT_EQ(ctx.gameNumber, 1);
    const std::string page = testing::ReadHostFile("LOGS/00000001.LOG/GLOBALS.HTM");
    // Frags, kills, deaths, suicides, time: from the line (at 1 s, as a begin
    // at 0 counts) to the end.
    EXPECT_NE(page.find(">A</a></td><td class=w>0</td><td class=w>0</td><td class=w>1</td>"
                        "<td class=w>0</td><td class=w>2min</td>"),
              std::string::npos)
        << page;
    EXPECT_NE(page.find(">B</a></td><td class=w>1</td><td class=w>1</td><td class=w>0</td>"
                        "<td class=w>0</td><td class=w>2min</td>"),
              std::string::npos)
        << page;
    EXPECT_EQ(page.find(">C</a>"), std::string::npos) << page;
  }
  RunContext& ctx = Read(LogDialect::kAuto, log("osp"));
  ASSERT_EQ(ctx.gameNumber, 1);
  const std::string page = testing::ReadHostFile("LOGS/00000001.LOG/GLOBALS.HTM");
  EXPECT_EQ(page.find(">A</a>"), std::string::npos) << page;
}

TEST_F(DialectLogTest, ALineThatStopsTheClassicRunIsSkippedInEveryOtherDialect) {
  std::string log =
      "  0:00 InitGame: \\g_gametype\\1\\mapname\\q3dm1\\\n"
      "  0:01 ClientUserinfoChanged: 0 n\\A\\t\\0\\model\\sarge\n"
      "  2:10 score: 5 ping: 1 client: 0 A\n"
      "  2:10 Item: 0 weapon_shotgun\n"
      "  2:11 Item: x weapon_shotgun\n"
      "  2:12 Warmup:\n"
      "  2:12 ShutdownGame:\n";
  try {
    Read(LogDialect::kBaseq3, log);
    FAIL() << "a lone tournament score line must stop the classic run";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.lines().back(), "Hm. tournament game with ONE player? send report to me!");
  }
  for (bool follow : {false, true}) {
    RunContext& ctx = Read(follow ? LogDialect::kBaseq3 : LogDialect::kAuto, log, follow);
    EXPECT_EQ(console(),
              "Client 0 scored with 5\n"
              "Skipped line 4: Hm. tournament game with ONE player? send report to me!\n"
              "Skipped line 5: Invalid Player parsed: ParseItem(x)\n")
        << follow;
    // The line after the lone score line is read as any other (AUTO), and
    // the tournament ends at its Warmup: line, as the classic rules end it.
    if (!follow) {
      EXPECT_EQ(ctx.gameNumber, 1);
      EXPECT_EQ(ctx.game.gameList[0].mapName, "q3dm1");
    }
  }
}

// A baseq3 tournament that writes no Warmup: line (an old server's): each
// match begins with a warm-up that a restart of the map ends, and the end
// line after its Exit: ends it. A start line of a new level ends a match
// that no Exit: ended.
TEST_F(DialectLogTest, AutoEndsABaseq3TournamentOfNoWarmupLineAtItsExit) {
  const std::string tourney = "InitGame: \\sv_hostname\\x\\g_gametype\\1\\mapname\\q3tourney2\\\n";
  const std::string log =
      "  0:00 ------------------------------------------------------------\n"
      "  0:00 " +
      tourney +
      "  0:01 ClientUserinfoChanged: 0 n\\A\\t\\0\\model\\sarge\n"
      "  0:01 ClientUserinfoChanged: 1 n\\B\\t\\0\\model\\doom\n"
      "  0:10 Kill: 1 0 10: B killed A by MOD_RAILGUN\n"  // in the warm-up
      "  0:20 ShutdownGame:\n"
      "  0:20 " +
      tourney +
      "  0:20 ClientBegin: 0\n"
      "  0:20 ClientBegin: 1\n"
      "  1:00 Kill: 0 1 10: A killed B by MOD_RAILGUN\n"
      "  1:27 Exit: Fraglimit hit.\n"
      "  1:27 score: 1  ping: 0  client: 0 A\n"
      "  1:27 score: 0  ping: 0  client: 1 B\n"
      "  1:39 ShutdownGame:\n"
      "  1:39 " +
      tourney +
      "  1:40 ClientBegin: 0\n"
      "  1:59 ShutdownGame:\n"
      "  0:00 ------------------------------------------------------------\n"
      "  0:00 InitGame: \\g_gametype\\0\\mapname\\q3dm1\\\n"
      "  0:05 ClientUserinfoChanged: 0 n\\A\\t\\0\\model\\sarge\n"
      "  3:00 ShutdownGame:\n";
  RunContext& ctx = Read(LogDialect::kAuto, log);
  // The score lines are read once, as a pair.
  EXPECT_EQ(console(), "Client 0 scored with 1\nClient 1 scored with 0\n");
  ASSERT_EQ(ctx.gameNumber, 3);
  EXPECT_EQ(ctx.game.gameList[0].mapName, "q3tourney2");
  EXPECT_EQ(ctx.game.gameList[1].mapName, "q3tourney2");
  EXPECT_EQ(ctx.game.gameList[2].mapName, "q3dm1");
  // The match lasts from its restart to its end line: 0:20 to 1:39.
  const std::string first = testing::ReadHostFile("LOGS/00000001.LOG/GLOBALS.HTM");
  EXPECT_NE(first.find("TOTAL game duration: 1 minutes."), std::string::npos) << first;
  // The classic reading ends such a tournament at no line: it never ends.
  EXPECT_EQ(Read(LogDialect::kBaseq3, log).gameNumber, 0);
}

TEST_F(DialectLogTest, ACutLineIsSkippedAndItsGameEndsAtTheNextStartLine) {
  std::string log =
      "  0:00 InitGame: \\g_gametype\\0\\mapname\\q3dm1\\\n"
      "  0:01 ClientBegin: 0\n"
      "  3:20 Kill: 0 1 10: A killed B by MOD_RAILGUN\n"
      "  3:34 Item: 0 wea  0:00 ------------------------------------------------\n"
      "  0:00 InitGame: \\g_gametype\\0\\mapname\\q3dm2\\\n"
      "  2:00 ShutdownGame:\n";
  RunContext& ctx = Read(LogDialect::kAuto, log);
  EXPECT_EQ(console(), "Skipped line 4: Line cut short by the next line: Item: 0 wea\n");
  EXPECT_EQ(ctx.gameNumber, 2);
  EXPECT_EQ(ctx.game.gameList[0].mapName, "q3dm1");
  EXPECT_EQ(ctx.game.gameList[1].mapName, "q3dm2");
  EXPECT_TRUE(std::filesystem::exists("LOGS/00000001.LOG/GLOBALS.HTM"));
}

// A server that crashed writes no end line: the restarted one begins with a
// separator at 0:00, or at once with its start line. The game it cut ends at
// its last line of play, so it lasts what was played.
TEST_F(DialectLogTest, AGameCutByACrashEndsAtItsLastLineOfPlay) {
  for (const char* restart :
       {"  0:00 ------------------------------------------------------------\n"
        "  0:00 InitGame: \\g_gametype\\0\\mapname\\q3dm2\\\n",
        "  0:00 InitGame: \\g_gametype\\0\\mapname\\q3dm2\\\n"}) {
    std::string log = std::string(
                          "  0:00 InitGame: \\g_gametype\\4\\mapname\\q3ctf1\\\n"
                          "  0:01 ClientUserinfoChanged: 0 n\\A\\t\\1\\model\\sarge\n"
                          "  0:01 ClientBegin: 0\n"
                          "  1:00 Kill: 0 1 10: A killed B by MOD_RAILGUN\n"
                          "  2:40 Item: 0 weapon_railgun\n") +
                      restart + "  3:00 ShutdownGame:\n";
    RunContext& ctx = Read(LogDialect::kAuto, log);
    ASSERT_EQ(ctx.gameNumber, 2) << restart;
    EXPECT_EQ(ctx.game.gameList[0].mapName, "q3ctf1");
    const std::string page = testing::ReadHostFile("LOGS/00000001.LOG/GLOBALS.HTM");
    EXPECT_NE(page.find("TOTAL game duration: 2 minutes."), std::string::npos) << page;
  }
}

// An Urban Terror game read by its own rules: its mode by its own number
// (11, Gun Game, is no tournament whose score lines pair up), and its own
// means, items and words read without a skip line.
TEST_F(DialectLogTest, AnUrbanTerrorGameIsReadByItsOwnRules) {
  std::string log =
      "  0:00 InitGame: \\g_gametype\\11\\mapname\\ut4_abbey\\gamename\\q3urt43\\sv_hostname\\x\n"
      "  0:00 ClientUserinfoChanged: 0 n\\A\\t\\0\\r\\2\n"
      "  0:00 ClientUserinfoChanged: 1 n\\B\\t\\0\\r\\2\n"
      "  0:01 ClientSpawn: 0\n"
      "  0:01 ClientBegin: 0\n"
      "  0:01 ClientBegin: 1\n"
      "  0:02 Item: 0 ut_weapon_g36\n"
      "  0:03 Radio: 0 - 3 - 1 - \"Courtyard\" - \"Go go go\"\n"
      "  0:04 Hit: 1 0 2 21: A hit B in the Torso\n"
      "  0:05 Kill: 0 1 20: A killed B by UT_MOD_G36\n"
      "  0:06 Kill: 1022 0 6: <world> killed A by MOD_FALLING\n"
      "  0:07 Hotpotato:\n"
      "  0:08 InitAuth: \\auth\\0\n"
      "  0:09 Callvote: 1 - \"map ut4_casa\"\n"
      "  0:10 Vote: 0 - 1\n"
      "  0:11 VotePassed: 2 - 0 - \"map ut4_casa\"\n"
      "  0:12 VoteFailed: 0 - 2 - \"kick A\"\n"
      "  1:00 Exit: Timelimit hit.\n"
      "  1:00 score: 20 ping: 0 client: 0 A\n"
      "  1:00 score: 10 ping: 0 client: 1 B\n"
      "  1:00 score: 5 ping: 0 client: 2 C\n"
      "  1:00 ShutdownGame:\n";
  RunContext& ctx = Read(LogDialect::kAuto, log);
  EXPECT_EQ(console(), "");
  EXPECT_EQ(ctx.gameNumber, 1);
  std::string page = testing::ReadHostFile("LOGS/00000001.LOG/GLOBALS.HTM");
  EXPECT_NE(page.find("<td class=u>Gun Game</td>"), std::string::npos);
  EXPECT_EQ(Read(LogDialect::kUrbanTerror, log).gameNumber, 1);
  EXPECT_EQ(console(), "");
  // The classic reading reads it as it always has: a tournament (the 1 of
  // 11) whose third score line has no partner.
  EXPECT_THROW(Read(LogDialect::kBaseq3, log), RunStop);
}

// Urban Terror's flags: the Item line takes the enemy flag, and its own Flag
// lines drop, return and capture it (no Item line of one's own flag does).
TEST_F(DialectLogTest, UrbanTerrorsFlagLinesCountTheFlagsOfTheGame) {
  std::string log =
      "  0:00 InitGame: \\g_gametype\\7\\mapname\\ut4_abbey\\gamename\\q3urt43\\sv_hostname\\x\n"
      "  0:00 ClientUserinfoChanged: 0 n\\A\\t\\2\\r\\2\n"
      "  0:00 ClientUserinfoChanged: 1 n\\B\\t\\1\\r\\2\n"
      "  0:01 ClientBegin: 0\n"
      "  0:01 ClientBegin: 1\n"
      "  1:20 Item: 0 team_CTF_redflag\n"
      "  1:35 Flag: 0 2: team_CTF_blueflag\n"
      "  1:35 FlagCaptureTime: 0: 14288\n"
      "  1:55 Item: 0 team_CTF_redflag\n"
      "  1:56 Flag: 0 0: team_CTF_redflag\n"
      "  1:58 Flag: 1 1: team_CTF_redflag\n"
      "  2:10 Item: 0 team_CTF_redflag\n"
      "  2:11 Kill: 1 0 19: B killed A by UT_MOD_LR300\n"
      "  2:12 Flag: 0 0: team_CTF_redflag\n"
      "  2:20 Flag Return: RED\n";  // the record as the game stands, unfinished
  RunContext& ctx = Read(LogDialect::kAuto, log);
  EXPECT_EQ(console(), "");
  const PlayerRecord& a = ctx.game.players[0];
  const PlayerRecord& b = ctx.game.players[1];
  EXPECT_EQ(a.flagTakes, 3);
  EXPECT_EQ(a.flagCaptures, 1);
  EXPECT_EQ(a.flagLosses, 2);  // dropped, then killed carrying it
  EXPECT_EQ(b.flagSaves, 2);   // the return, and the kill of the carrier
  EXPECT_EQ(ctx.game.gameType, "Capture the Flag");
}

// A tournament's pair of score lines is read once in every dialect: the
// second line is the pair's, no line of its own that would begin a pair and
// stop it with "ONE player"; a third score line (a queued spectator's)
// begins a pair of its own.
TEST_F(DialectLogTest, ATournamentsScoreLinesPairUpOnceInEveryDialect) {
  const std::string head =
      "  0:00 InitGame: \\g_gametype\\1\\mapname\\oa_pro1\\\n"
      "  0:01 ClientUserinfoChanged: 0 n\\A\\t\\0\n"
      "  0:01 ClientUserinfoChanged: 1 n\\B\\t\\0\n"
      "  0:01 ClientBegin: 0\n"
      "  0:01 ClientBegin: 1\n"
      "  1:00 Kill: 0 1 10: A killed B by MOD_RAILGUN\n"
      "  1:27 Exit: Fraglimit hit.\n"
      "  1:27 score: 1  ping: 0  client: 0 A\n"
      "  1:27 score: 0  ping: 0  client: 1 B\n";
  for (LogDialect dialect : {LogDialect::kOpenArena, LogDialect::kOsp, LogDialect::kCpma}) {
    Read(dialect, head + "  1:39 ShutdownGame:\n");
    EXPECT_EQ(console(), "Client 0 scored with 1\nClient 1 scored with 0\n")
        << static_cast<int>(dialect);
    Read(dialect, head + "  1:27 score: 0  ping: 0  client: 2 C\n  1:39 ShutdownGame:\n");
    EXPECT_EQ(console(),
              "Client 0 scored with 1\nClient 1 scored with 0\nClient 2 scored with 0\n"
              "Skipped line 11: Hm. tournament game with ONE player? send report to me!\n")
        << static_cast<int>(dialect);
  }
}

TEST_F(DialectLogTest, SkipsOfOneKindPastTheFirstTenAreCountedOnce) {
  std::string log = "  0:00 InitGame: \\g_gametype\\0\\mapname\\q3dm1\\gamename\\baseq3\n";
  for (int i = 0; i < 25; ++i) log += "  0:01 Kill: 0 1 20: A killed B by UT_MOD_G36\n";
  for (int i = 0; i < 3; ++i) log += "  0:02 Item: 0 ut_weapon_g36\n";
  log += "  1:02 ShutdownGame:\n";
  Read(LogDialect::kAuto, log);
  std::string expected;
  for (int i = 2; i <= 11; ++i)
    expected += "Skipped line " + std::to_string(i) + ": Don't know kill reason: UT_MOD_G36\n";
  for (int i = 27; i <= 29; ++i)
    expected += "Skipped line " + std::to_string(i) + ": Don't know item ID: ut_weapon_g36\n";
  expected += "Skipped 15 more lines: Don't know kill reason\n";
  EXPECT_EQ(console(), expected);
  // The classic reading shows every one.
  Read(LogDialect::kBaseq3, log);
  std::string all = console();
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 28);
}

}  // namespace
}  // namespace zrp
