/*
 * Takes game records through to finished summary pages on disk, and checks the helpers that look
 * up a level shot and move text files. The page tests fill the fixture's GameRecord, let
 * WriteSummary take the next game number and run begin, body and foot, then compare the file: the
 * whole page, or in the winner test the stretch around the winner line. The overflow and game
 * folder tests call the steps themselves, because they expect a stop part of the way through. The
 * tests run once per build flavor, so expected page text goes through InLineEnds.
 */
#include "report/summary_page.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fault_file_system.h"
#include "page_test_support.h"
#include "platform/run_stop.h"
#include "report/chat_page.h"
#include "report/page_frame.h"

namespace zrp {
namespace {

using testing::FlavorName;
using testing::PageHead;
using testing::ReadHostFile;
using testing::WriteHostFile;

// Keeps the directory that BeginSummaryPage returned, so that a test can check its name or find
// its page after WriteSummary.
class SummaryPageTest : public testing::PageTest {
 protected:
  // The summary page as the end of a game writes it, as the next game of the
  // classic pages' counter.
  void WriteSummary() {
    // The number goes up before the page is begun: the first summary lands in 00000001.LOG, and a
    // test that calls this in a loop gets a new directory each time.
    ++ctx().gameNumber;
    // The order is fixed: this opens ctx().page, the body writes into it and the foot closes it.
    dir_ = BeginSummaryPage(ctx().Pages(), ctx().game, ctx().gameNumber);
    WriteSummaryBody(ctx().Pages(), ctx().game, ctx().gameNumber, dir_);
    WritePageFoot(ctx().page);
  }
  GameDirectory dir_;
};

// Covers the player table without scores, teams or medals, and the escaping of names and settings.
// Frags are kills minus suicides, and the time is the difference of the two numbers given to
// Player.
TEST_P(SummaryPageTest, DeathmatchGame) {
  // A level shot that exists, but level shots are off.
  WriteHostFile("DATA/LEVELSHOTS/Q3DM6.JPG", "jpg");
  GameRecord& game = ctx().game;
  // WriteSummary raises this to 10, hence the directory 00000010.LOG below.
  ctx().gameNumber = 9;
  game.gameType = "FFA / Deathmatch";
  game.serverName = "Frag <Hut>";
  game.fragLimit = "20";
  game.captureLimit = "n/a";
  game.timeLimit = "1<5>";
  game.mapName = "q3dm6";
  game.durationMinutes = 14;

  // 159 - 100 = 59 is still shown in seconds. Kills are 7 + 3 = 10, and frags are 10 - 2 = 8.
  PlayerRecord& ann = Player(0, "Ann<b>", 100, 159);
  ann.killsByMod[12] = 7;
  ann.killsByMod[8] = 3;
  ann.suicidesByMod[3] = 2;
  ann.deathsByMod[3] = 1;  // deaths without a killer are not counted
  // Of Ann's two death entries this one alone counts, so her row shows 4 deaths and not 5.
  ann.deathsByMod[14] = 4;
  // Frags may be negative: 1 kill - 3 suicides = -2. 160 - 100 = 60 seconds already turns into
  // 1min, and byte 0x94 must come out as the HTML entity for an o with umlaut.
  PlayerRecord& bork = Player(2, "Bo\x94rk", 100, 160);
  bork.killsByMod[9] = 1;
  bork.suicidesByMod[7] = 3;
  bork.deathsByMod[12] = 5;
  // A first time of 0, or a second time before the first, gives n/a in the Time column, but the
  // player keeps his row.
  Player(5, "Cy", 0, 500);         // never began
  Player(7, "Di", 200, 150);       // left before he began
  // 3600 - 1 = 3599 seconds; minutes are cut off and not rounded, so the row says 59min.
  Player(9, "Ed", 1, 3600);        // 59 minutes 59 seconds
  // Filled in directly and not through Player, so slot 3 gets no row and its kill appears nowhere
  // on the page.
  game.players[3].name = "Ghost";  // not in use
  game.players[3].killsByMod[8] = 1;

  WriteSummary();

  EXPECT_EQ(dir_.name, "00000010.LOG");
  EXPECT_TRUE(dir_.isNew);
  // The foot has closed the page, so the file read next is complete.
  EXPECT_FALSE(ctx().page.IsOpen());
  // The link that follows carries the slot number and not the row's position: slots 0, 2, 5, 7 and
  // 9 lead to 0D.HTM, 2D.HTM, 5D.HTM, 7D.HTM and 9D.HTM.
  const char* row = "<tr><td class=w><a href=\"";
  EXPECT_EQ(
      ReadHostFile("LOGS/00000010.LOG/GLOBALS.HTM"),
      InLineEnds(
          PageHead("Q3A Fragnote: [Frag &lt;Hut&gt;] --- by Mortvane") +
          R"html(<img src="../../DATA/ZRPLOGO.JPG">
<br>
<p>
<table border=1 cellpadding=1>
<tr><td class=i>Game type</td><td class=u>FFA / Deathmatch</td></tr> <tr><td class=i>Server name</td> <td class=u>Frag &lt;Hut&gt;</td></tr></table>
<table border=0 cellpadding=1>
<tr><td rowspan=1 class=r>FragLimit</td> <td rowspan=1 class=r>FlagLimit</td> <td rowspan=1 class=r>TimeLimit</td> <td rowspan=1 class=r>MapName</td>
</tr><tr><td class=w>20</td><td class=w>n/a</td><td class=w>1&lt;5&gt;</td><td class=w>q3dm6</td>
</tr></table>
<p>global game statistics:
<p><table border=0 cellpadding=1>
<tr><td class=r></td> <td class=r>Frags</td><td class=r>Kills</td><td class=r>Deaths</td><td class=r>Suicides</td><td class=r>Time</td>
</tr>
)html" + row +
          R"html(0D.HTM" class="b">Ann&lt;b&gt;</a></td><td class=w>8</td><td class=w>10</td><td class=w>4</td><td class=w>2</td><td class=w>59sec</td>
</tr>
)html" + row +
          R"html(2D.HTM" class="b">Bo&ouml;rk</a></td><td class=w>-2</td><td class=w>1</td><td class=w>5</td><td class=w>3</td><td class=w>1min</td>
</tr>
)html" + row +
          R"html(5D.HTM" class="b">Cy</a></td><td class=w>0</td><td class=w>0</td><td class=w>0</td><td class=w>0</td><td class=w>n/a</td>
</tr>
)html" + row +
          R"html(7D.HTM" class="b">Di</a></td><td class=w>0</td><td class=w>0</td><td class=w>0</td><td class=w>0</td><td class=w>n/a</td>
</tr>
)html" + row +
          R"html(9D.HTM" class="b">Ed</a></td><td class=w>0</td><td class=w>0</td><td class=w>0</td><td class=w>0</td><td class=w>59min</td>
</tr>
</tr></table>
<p>TOTAL game duration: 14 minutes.<p>
<p> <p> <p>
</center></body></html>
)html"));
}

// Turns on the optional parts together: level shot, chat link, winner line, team table, score,
// ping and flag columns, and medals.
TEST_P(SummaryPageTest, CaptureTheFlagGameWithChatLevelShotAndMedals) {
  // The map is named q3ctf1 in the record, but the lookup and the link use the upper-case file
  // name.
  WriteHostFile("DATA/LEVELSHOTS/Q3CTF1.JPG", "jpg");
  GameRecord& game = ctx().game;
  ctx().settings.linkLevelShots = true;
  ctx().settings.processChatLogs = true;
  game.gameType = "Capture the Flag";
  game.serverName = "CTF place";
  game.fragLimit = "n/a";
  game.captureLimit = "8";
  game.timeLimit = "20";
  game.mapName = "q3ctf1";
  game.durationMinutes = 20;
  game.isCTF = true;
  game.hasScores = true;
  // Team 2 stays without a name, so the team table shows both forms: "Alpha (red)" and plain
  // "blue".
  game.teamNames[1] = "Alpha";

  // The chat file of this game, made while the log was read.
  std::string longLine(255, 'x');
  // The game counter is still 0 here, yet the file is CHATLOG.1: a chat file bears the number its
  // game will get from WriteSummary.
  WriteChatLine(ctx().Pages(), ctx().game, "  1:00 say: Ann: <hi>");
  WriteChatLine(ctx().Pages(), ctx().game, longLine);
  // Must come before WriteSummary, whose body moves the chat file and needs it closed.
  CloseChatPage(ctx().Pages());
  ASSERT_EQ(ReadHostFile("LOGS/CHATLOG.1").empty(), false);

  PlayerRecord& ann = Player(1, "Ann", 10, 1210);
  // Red's totals are Ann's and Dan's: captures 2 + 0 and saves 1 + 0. Blue has Bob's 2 captures,
  // and this tie makes red the winner.
  ann.team = 1;
  ann.flagTakes = 3;
  ann.flagCaptures = 2;
  ann.flagSaves = 1;
  ann.score = 25;
  ann.ping = -1;
  ann.killsByMod[14] = 5;
  // Medals 1 and 5 give the pictures IC_CTF and IC_RAIL, and Bob's medal 6 gives IC_GOD. Cat and
  // Dan have none, so the medal table leaves them out.
  ann.medals[1] = 1;
  ann.medals[5] = 1;
  PlayerRecord& bob = Player(4, "Bob", 10, 130);
  bob.team = 2;
  bob.flagTakes = 2;
  bob.flagCaptures = 2;
  bob.flagLosses = 3;
  bob.score = 10;
  bob.ping = 50;
  bob.deathsByMod[14] = 5;
  bob.medals[6] = 1;
  // Equal times that are not 0 give 0sec, unlike the n/a of a player who never began.
  PlayerRecord& cat = Player(6, "Cat", 20, 20);
  cat.team = 3;  // only a foreign database holds such a byte: counts for no team
  // Appears in Cat's own row but in neither team's sum: counted for blue, it would make 3 takes
  // instead of 2.
  cat.flagTakes = 1;
  PlayerRecord& dan = Player(8, "Dan", 5, 65);
  dan.team = 1;
  // 3 + 65535 = 65538, and 65538 - 65536 = 2. The team sum is kept in 16 unsigned bits, while
  // Dan's own row still shows 65535.
  dan.flagTakes = 65535;  // the red sum wraps to 2

  WriteSummary();

  EXPECT_EQ(ReadHostFile("LOGS/00000001.LOG/GLOBALS.HTM"),
            InLineEnds(PageHead("Q3A Fragnote: [CTF place] --- by Mortvane") +
                       R"html(<img src="../../DATA/ZRPLOGO.JPG">
<br>
<p>
<table border=1 cellpadding=1>
<tr><td class=i>Game type</td><td class=u>Capture the Flag</td></tr> <tr><td class=i>Server name</td> <td class=u>CTF place</td></tr></table>
<table border=0 cellpadding=1>
<tr><td rowspan=1 class=r>FragLimit</td> <td rowspan=1 class=r>FlagLimit</td> <td rowspan=1 class=r>TimeLimit</td> <td rowspan=1 class=r>MapName</td>
</tr><tr><td class=w>n/a</td><td class=w>8</td><td class=w>20</td><td class=w>q3ctf1</td>
</tr></table>
<img src="../../DATA/LEVELSHOTS/Q3CTF1.JPG">
<p><a href="CHATLOG.HTM" class="a">View CHAT logfile</a>
<p>global game statistics:
Winner team: red<br>
<br><table border=0 cellpadding=1>
<tr><td class=r>Team</td><td class=r>Takes</td><td class=r>Captures</td><td class=r>Saves</td><td class=r>Losses</td></tr>
<tr><td class=w>Alpha (red)</td><td class=w>2</td><td class=w>2</td><td class=w>1</td><td class=w>0</td></tr>
<tr><td class=w>blue</td><td class=w>2</td><td class=w>2</td><td class=w>0</td><td class=w>3</td></tr>
</table>
<p><table border=0 cellpadding=1>
<tr><td class=r></td> <td class=r>Frags</td><td class=r>Kills</td><td class=r>Deaths</td><td class=r>Suicides</td><td class=r>Time</td>
<td class=r>Score</td><td class=r>Ping</td>
<td class=r>Team</td><td class=r>fTakes</td><td class=r>fCapts</td><td class=r>fSaves</td><td class=r>fLosses</td>
</tr>
<tr><td class=w><a href="1D.HTM" class="b">Ann</a></td><td class=w>5</td><td class=w>5</td><td class=w>0</td><td class=w>0</td><td class=w>20min</td>
<td class=w>25</td><td class=w>-1</td>
<td class=w>red</td><td class=w>3</td><td class=w>2</td><td class=w>1</td><td class=w>0</td>
</tr>
<tr><td class=w><a href="4D.HTM" class="b">Bob</a></td><td class=w>0</td><td class=w>0</td><td class=w>5</td><td class=w>0</td><td class=w>2min</td>
<td class=w>10</td><td class=w>50</td>
<td class=w>blue</td><td class=w>2</td><td class=w>2</td><td class=w>0</td><td class=w>3</td>
</tr>
<tr><td class=w><a href="6D.HTM" class="b">Cat</a></td><td class=w>0</td><td class=w>0</td><td class=w>0</td><td class=w>0</td><td class=w>0sec</td>
<td class=w>0</td><td class=w>0</td>
<td class=w>n/a</td><td class=w>1</td><td class=w>0</td><td class=w>0</td><td class=w>0</td>
</tr>
<tr><td class=w><a href="8D.HTM" class="b">Dan</a></td><td class=w>0</td><td class=w>0</td><td class=w>0</td><td class=w>0</td><td class=w>1min</td>
<td class=w>0</td><td class=w>0</td>
<td class=w>red</td><td class=w>65535</td><td class=w>0</td><td class=w>0</td><td class=w>0</td>
</tr>
</tr></table>
<p>TOTAL game duration: 20 minutes.<p>
---=== MEDAL SCORING IN THIS GAME ===---<p>
<p><table border=0 cellpadding=1><tr>
<td class=r></td><td class=r>Earned Medals</td>  <tr>
<tr><td class=w><a href="1D.HTM" class="b">Ann</a></td><td class=w>
<img src="../../DATA/IC_CTF.JPG">
<img src="../../DATA/IC_RAIL.JPG">
</td></tr>
<tr><td class=w><a href="4D.HTM" class="b">Bob</a></td><td class=w>
<img src="../../DATA/IC_GOD.JPG">
</td></tr>
</tr></table>
<p> <p> <p>
</center></body></html>
)html"));

  // The chat file now lives in the game's directory, its long row whole.
  EXPECT_EQ(
      ReadHostFile("LOGS/00000001.LOG/CHATLOG.HTM"),
      InLineEnds(
          R"html(<html><head><meta http-equiv="Content-Type" content="text/html; charset=iso-8859-1">
<link REL="stylesheet" HREF="../../DATA/DEFAULTS.DAT" TYPE="text/css">
<title>Q3A Fragnote - CHAT log file</title>
</head><body background="" class=bck><center>
<img src="../../DATA/ZRPLOGO.JPG">
<p><table border=0 cellpadding=1>
<tr><td class=r>  1:00 say: Ann: &lt;hi&gt;</td></tr>
<tr><td class=r>)html" +
          longLine + R"html(</td></tr>
</table></center></body></html>
)html"));
  EXPECT_FALSE(std::filesystem::exists("LOGS/CHATLOG.1"));
  // The path named the file that has just been moved away, so it must not outlive the move.
  EXPECT_TRUE(ctx().chatPath.empty());
}

// A team game that is not capture the flag still gets the team table and the flag columns, here
// with zeros for both teams. Without players the player table is its heading row alone.
TEST_P(SummaryPageTest, TeamGameWithoutPlayersNamesOrChat) {
  // A chat file under this game's number that another game left behind.
  WriteHostFile("LOGS/CHATLOG.1", "stray\n");
  GameRecord& game = ctx().game;
  ctx().settings.linkLevelShots = true;  // but there is no picture of the map
  game.gameType = "Team Deathmatch";
  game.serverName = "S";
  game.fragLimit = "n/a";
  game.captureLimit = "n/a";
  game.timeLimit = "n/a";
  game.mapName = "nomap";
  // isCTF and hasScores stay unset, which leaves out the winner line and the Score and Ping
  // columns.
  game.isTeamGame = true;

  WriteSummary();

  EXPECT_EQ(ReadHostFile("LOGS/00000001.LOG/GLOBALS.HTM"),
            InLineEnds(PageHead("Q3A Fragnote: [S] --- by Mortvane") +
                       R"html(<img src="../../DATA/ZRPLOGO.JPG">
<br>
<p>
<table border=1 cellpadding=1>
<tr><td class=i>Game type</td><td class=u>Team Deathmatch</td></tr> <tr><td class=i>Server name</td> <td class=u>S</td></tr></table>
<table border=0 cellpadding=1>
<tr><td rowspan=1 class=r>FragLimit</td> <td rowspan=1 class=r>FlagLimit</td> <td rowspan=1 class=r>TimeLimit</td> <td rowspan=1 class=r>MapName</td>
</tr><tr><td class=w>n/a</td><td class=w>n/a</td><td class=w>n/a</td><td class=w>nomap</td>
</tr></table>
<p>global game statistics:
<br><table border=0 cellpadding=1>
<tr><td class=r>Team</td><td class=r>Takes</td><td class=r>Captures</td><td class=r>Saves</td><td class=r>Losses</td></tr>
<tr><td class=w>red</td><td class=w>0</td><td class=w>0</td><td class=w>0</td><td class=w>0</td></tr>
<tr><td class=w>blue</td><td class=w>0</td><td class=w>0</td><td class=w>0</td><td class=w>0</td></tr>
</table>
<p><table border=0 cellpadding=1>
<tr><td class=r></td> <td class=r>Frags</td><td class=r>Kills</td><td class=r>Deaths</td><td class=r>Suicides</td><td class=r>Time</td>
<td class=r>Team</td><td class=r>fTakes</td><td class=r>fCapts</td><td class=r>fSaves</td><td class=r>fLosses</td>
</tr>
</tr></table>
<p>TOTAL game duration: 0 minutes.<p>
<p> <p> <p>
</center></body></html>
)html"));
  // A file with the right number is not enough for a move. No chat line was written for this game,
  // so the stray file stays where it is and the page has no chat link.
  EXPECT_EQ(ReadHostFile("LOGS/CHATLOG.1"), "stray\n");
  EXPECT_FALSE(std::filesystem::exists("LOGS/00000001.LOG/CHATLOG.HTM"));
}

// Without a capture there is no winner line. Otherwise blue needs more captures than red to win,
// so 2:2 goes to red.
TEST_P(SummaryPageTest, WinnerIsDecidedByFlagCaptures) {
  struct Case {
    std::uint16_t red, blue;
    const char* winnerLine;  // null: none
  };
  const Case cases[] = {
      {0, 0, nullptr},
      {2, 2, "Winner team: red<br>"},
      {3, 1, "Winner team: red<br>"},
      {1, 3, "Winner team: blue<br>"},
      {0, 1, "Winner team: blue<br>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.red << ":" << c.blue);
    // Both players and their captures would otherwise carry over from the case before.
    ResetGame(ctx().game);
    ctx().game.isCTF = true;
    Player(0, "r").team = 1;
    ctx().game.players[0].flagCaptures = c.red;
    Player(1, "b").team = 2;
    ctx().game.players[1].flagCaptures = c.blue;
    WriteSummary();
    // Each pass has its own game number, so the path must come from dir_ and cannot be a fixed
    // one.
    std::string page = ReadHostFile("LOGS/" + std::string(dir_.name.view()) + "/GLOBALS.HTM");
    // Builds one unbroken stretch from the heading to the team table. For 0:0 a winner line in
    // between would make the search fail.
    std::string expected = InLineEnds("global game statistics:\n");
    if (c.winnerLine) expected += InLineEnds(std::string(c.winnerLine) + "\n");
    expected += "<br><table";
    EXPECT_NE(page.find(expected), std::string::npos) << page;
  }
}

// Adds or subtracts values that each fit 16 signed bits but whose result may not, for each of the
// row's four checked numbers. Two further cases must pass without a stop.
TEST_P(SummaryPageTest, CheckedSumsOfThePlayerRowStopTheRun) {
  struct Case {
    const char* what;
    void (*set)(PlayerRecord&);
    bool overflows;
  };
  const Case cases[] = {
      {"kills",
       [](PlayerRecord& p) {
         // 30000 + 30000 = 60000, above the limit of 32767.
         p.killsByMod[8] = 30000;
         p.killsByMod[9] = 30000;
       },
       true},
      {"suicides",
       [](PlayerRecord& p) {
         // The lower limit is checked as well: -60000 is below -32768.
         p.suicidesByMod[1] = -30000;
         p.suicidesByMod[2] = -30000;
       },
       true},
      {"deaths",
       [](PlayerRecord& p) {
         // Both entries count as deaths, which makes 60000.
         p.deathsByMod[8] = 30000;
         p.deathsByMod[24] = 30000;
       },
       true},
      {"deaths 1..7 left out",
       [](PlayerRecord& p) {
         // Entry 1 is left out, so the sum is 30000 and fits. If it counted, the total would be
         // 60000 and stop the run.
         p.deathsByMod[1] = 30000;
         p.deathsByMod[8] = 30000;
       },
       false},
      {"frags",
       [](PlayerRecord& p) {
         // Kills and suicides each fit by themselves; it is the difference, 30000 - (-30000) =
         // 60000, that does not.
         p.killsByMod[8] = 30000;
         p.suicidesByMod[1] = -30000;
       },
       true},
      {"partial sum back in range",
       [](PlayerRecord& p) {
         // Added in index order this gives 32767, 32766 and 32767 again: a total exactly at the
         // limit does not stop the run.
         p.killsByMod[8] = 32767;
         p.killsByMod[9] = -1;
         p.killsByMod[10] = 1;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetGame(ctx().game);
    c.set(Player(0, "p", 1, 2));
    // Game number 1 serves for all cases. From the second case on the directory is already there,
    // which is no error.
    const GameDirectory dir = BeginSummaryPage(ctx().Pages(), ctx().game, 1);
    if (c.overflows) {
      try {
        WriteSummaryBody(ctx().Pages(), ctx().game, 1, dir);
        // Reached only when the body returns without a stop, which must fail the test.
        ADD_FAILURE() << "no overflow stop";
      } catch (const RunStop& stop) {
        EXPECT_EQ(stop.exit_code(), RunStop::kOverflowExit);
      }
    } else {
      EXPECT_NO_THROW(WriteSummaryBody(ctx().Pages(), ctx().game, 1, dir));
    }
    // WritePageFoot is not called here, and a stop leaves the body half written, so the page is
    // closed by hand before the next case opens it again.
    ctx().page.Close();
  }
}

// The pictures in DATA and SUB and the file without an extension really exist. An empty answer for
// "../Q3DM17", "sub/q3dm17" or the name with a NUL thus means that the name was refused, not that
// nothing was found.
TEST_P(SummaryPageTest, FindLevelShotLooksOnlyInTheLevelShotDirectory) {
  WriteHostFile("DATA/LEVELSHOTS/Q3DM17.JPG", "jpg");
  WriteHostFile("DATA/LEVELSHOTS/SUB/Q3DM17.JPG", "jpg");
  WriteHostFile("DATA/Q3DM17.JPG", "jpg");
  WriteHostFile("DATA/LEVELSHOTS/Q3DM17", "no extension");  // what a NUL would cut the path to
  EXPECT_EQ(FindLevelShot(ctx().Pages(), "q3dm17"), "Q3DM17.JPG");
  // The name is put in upper case first, so its spelling in the log does not matter.
  EXPECT_EQ(FindLevelShot(ctx().Pages(), "Q3dm17"), "Q3DM17.JPG");
  // The beginning of an existing name is no match.
  EXPECT_EQ(FindLevelShot(ctx().Pages(), "q3dm1"), "");
  // The last view needs its length of 8: made from the literal alone it would end at the NUL and
  // be the valid name Q3DM17.
  const std::string_view maps[] = {"../Q3DM17", "sub/q3dm17", "SUB\\Q3DM17", "..",
                                   std::string_view("Q3DM17\0x", 8)};
  for (std::string_view map : maps) {
    SCOPED_TRACE(map);
    EXPECT_EQ(FindLevelShot(ctx().Pages(), map), "");
  }
}

TEST_P(SummaryPageTest, MoveTextFileCopiesWholeLinesInTheBuildsLineEnds) {
  std::string longLine(600, 'y');
  std::string end(flavor().lineEnd);
  // Holds a line of 600 characters, an empty line and a last line without an end. The copy keeps
  // the first two as they are and gives the last one a line end.
  WriteHostFile("LOGS/SRC.TXT", "one" + end + longLine + end + end + "last");
  MoveTextFile(ctx().Pages(), SitePath("LOGS/SRC.TXT"), SitePath("LOGS/DST.TXT"));
  EXPECT_EQ(ReadHostFile("LOGS/DST.TXT"), InLineEnds("one\n" + longLine + "\n\nlast\n"));
  EXPECT_FALSE(std::filesystem::exists("LOGS/SRC.TXT"));

  // A missing source stops the run, with the system's error number as the exit code.
  try {
    MoveTextFile(ctx().Pages(), SitePath("LOGS/NONE.TXT"), SitePath("LOGS/DST2.TXT"));
    ADD_FAILURE() << "no file error";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.exit_code(), ENOENT);
  }
}

TEST_P(SummaryPageTest, MoveTextFileRenamesAFileThatTheCopyWouldNotChange) {
  // The bytes of each file and what the move leaves at the target: the same
  // file, renamed, when the copy would write every byte back unchanged.
  struct Case {
    std::string bytes;
    std::string moved;
    bool renamed;
  };
  // The longest line that the copy keeps whole. With one character more the "y" is lost, so such a
  // file cannot simply be renamed.
  const std::string longest(16384, 'x');
  std::vector<Case> cases;
  // In this flavor a CR ends a line even without an LF, so "a\rb" becomes two lines, while an LF
  // alone is part of the text. The other flavor ends lines at LF.
  if (flavor().dos) {
    // In the case with byte 26 before "b" the bytes come out the same and yet a copy is expected,
    // so "renamed" cannot be worked out by comparing the two strings.
    cases = {
        {"", "", true},
        {"a\r\nb\r\n", "a\r\nb\r\n", true},
        {"a\nb\r\n", "a\nb\r\n", true},  // a lone LF is a character
        {longest + "\r\n", longest + "\r\n", true},
        {longest + "y\r\n", longest + "\r\n", false},
        {"a\rb\r\n", "a\r\nb\r\n", false},
        {"a\r\nb\n", "a\r\nb\n\r\n", false},
        {"a\r\nb", "a\r\nb\r\n", false},
        {"a\r", "a\r\n", false},
        // A byte 26 is a character unless only the end mark follows it.
        {"a\r\n\x1a\r\nb\r\n", "a\r\n\x1a\r\nb\r\n", false},
        {"a\r\n\x1a\r\n\x1a", "a\r\n", false},
    };
  } else {
    cases = {
        {"", "", true},
        {"a\nb\n", "a\nb\n", true},
        {"a\r\n\x1a\n", "a\r\n\x1a\n", true},  // CR and byte 26 are characters
        {longest + "\n", longest + "\n", true},
        {longest + "y\n", longest + "\n", false},
        {"a\nb", "a\nb\n", false},
    };
  }
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    WriteHostFile("LOGS/SRC.TXT", cases[i].bytes);
    struct stat st;
    ASSERT_EQ(::stat("LOGS/SRC.TXT", &st), 0);
    // A rename keeps the inode. A copy cannot end up with it, because the source still exists
    // while the target is written.
    const ino_t inode = st.st_ino;
    MoveTextFile(ctx().Pages(), SitePath("LOGS/SRC.TXT"), SitePath("LOGS/DST.TXT"));
    EXPECT_EQ(ReadHostFile("LOGS/DST.TXT"), cases[i].moved);
    EXPECT_FALSE(std::filesystem::exists("LOGS/SRC.TXT"));
    ASSERT_EQ(::stat("LOGS/DST.TXT", &st), 0);
    EXPECT_EQ(st.st_ino == inode, cases[i].renamed);
  }
}

// A game folder that cannot be made (a read-only LOGS) stops the run with
// that error and the folder's name, not with "not found" for the page in it.
TEST_P(SummaryPageTest, AGameFolderThatCannotBeMadeIsReported) {
  testing::FaultFileSystem faults(ctx().fs);
  Platform faulty{flavor(), faults, ctx().console, ctx().clock};
  RunContext run(faulty);
  // Makes the first attempt to create a directory fail as on a read-only file system.
  faults.FailNth(1, EROFS, {testing::FileOp::kMakeDir});
  try {
    BeginSummaryPage(run.Pages(), run.game, 1);
    ADD_FAILURE() << "no file error";
  } catch (const RunStop& stop) {
    // 30 is the value of EROFS on Linux; the same number is expected as the exit code.
    EXPECT_EQ(stop.lines(), std::vector<std::string>{"Runtime error 30: create " +
                                                     SitePath("LOGS/00000001.LOG")});
    EXPECT_EQ(stop.exit_code(), EROFS);
  }
  // A folder that is there already is no error.
  std::filesystem::create_directories("LOGS/00000001.LOG");
  // Uses the fixture's own context, which the fault does not touch. isNew is false for a directory
  // found in place, and the page is still created in it.
  EXPECT_FALSE(BeginSummaryPage(ctx().Pages(), ctx().game, 1).isNew);
  WritePageFoot(ctx().page);
  EXPECT_TRUE(std::filesystem::exists("LOGS/00000001.LOG/GLOBALS.HTM"));
}

// The parameter is what flavor() returns in the tests, and FlavorName makes the readable ending of
// each test's name.
INSTANTIATE_TEST_SUITE_P(BothBuilds, SummaryPageTest, ::testing::ValuesIn(testing::kBothFlavors),
                         FlavorName);

}  // namespace
}  // namespace zrp
