/*
 * Runs WritePlayerPages on hand-filled player records and compares the files it leaves on disk
 * with the expected HTML. Each test fills slots of the game record, calls WritePages and reads the
 * result back by slot number. Whole pages are compared for deathmatch, capture the flag and
 * tournament games, which pins the order of the sections and which of them are left out. The last
 * two tests put several small cases through one game record, resetting it in between, and look
 * only for the line or the stop in question.
 */
#include "report/player_pages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "page_test_support.h"
#include "platform/run_stop.h"

namespace zrp {
namespace {

using testing::FlavorName;
using testing::PageHead;
using testing::ReadHostFile;

class PlayerPagesTest : public testing::PageTest {
 protected:
  // WritePlayerPages creates files only; the game's directory is the summary page's work, so it
  // has to be made here.
  void SetUp() override {
    PageTest::SetUp();
    std::filesystem::create_directory("LOGS/00000003.LOG");
  }
  // isNew is false, which fits the tests that write the same page more than once. The page must be
  // closed on return, as the next run uses the same ctx.page.
  void WritePages() {
    WritePlayerPages(ctx().Pages(), ctx().game, GameDirectory{Text("00000003.LOG"), false});
    EXPECT_FALSE(ctx().page.IsOpen());
  }
  static std::string Page(int slot) {
    return ReadHostFile("LOGS/00000003.LOG/" + std::to_string(slot) + "D.HTM");
  }
  // Takes `name` already escaped, because title and heading both show the escaped form.
  static std::string Head(std::string_view name) {
    return PageHead("Individual stats for [" + std::string(name) + "]  --- by mortvane") +
           "<img src=\"../../DATA/ZRPLOGO.JPG\">\n"
           "<p><p>Individual Tallix for: " +
           std::string(name) + "<br>\n";
  }
};

// Four players show what brings a section onto the page: one has nearly everything, one nothing,
// one only kills and one only deaths.
TEST_P(PlayerPagesTest, DeathmatchPages) {
  PlayerRecord& ann = Player(0, "Ann<b>", 10, 900);
  ann.model = "sarge/<red>";
  ann.killsByMod[8] = 1;
  ann.killsByMod[12] = 2;
  ann.killsByMod[14] = 2;  // as many as the rockets: the lower index names the weapon
  ann.deathsByMod[2] = 1;
  ann.deathsByMod[14] = 1;
  ann.suicidesByMod[3] = 1;
  ann.suicidesByMod[7] = 2;
  ann.killsByPlayer[0] = 9;  // her own slot is never an enemy
  ann.killsByPlayer[2] = 3;
  ann.killsByPlayer[7] = 2;
  ann.deathsByPlayer[kWorldSlot] = 4;  // nor is the world
  // Above the signed 16-bit range, but these counters are unsigned and must print as 50000.
  ann.deathsByPlayer[5] = 50000;
  ann.deathsByPlayer[7] = 1;
  ann.itemPickups[2] = 1;
  ann.itemPickups[16] = 40000;
  ann.itemPickups[kItemNeutralFlag] = 1;
  // The red and blue flags lie beyond the end of the item loop, so these three pickups must not
  // appear in the table, while the neutral flag does.
  ann.itemPickups[kItemRedFlag] = 2;
  ann.itemPickups[kItemBlueFlag] = 1;
  ann.medals[2] = 1;
  ann.medals[6] = 1;
  PlayerRecord& bo = Player(2, "Bo", 10, 900);  // did nothing
  bo.model = "visor";
  bo.team = 2;
  PlayerRecord& gone = Player(5, "Gone", 0, 300);  // never began
  gone.killsByMod[9] = 3;
  gone.killsByPlayer[0] = 3;
  PlayerRecord& di = Player(7, "Di", 10, 900);  // deaths but no kills: no enemy table
  di.deathsByMod[12] = 2;
  di.deathsByPlayer[0] = 2;
  ctx().game.players[3].killsByMod[8] = 1;  // not in use: no page

  WritePages();

  // 5 kills in all, 2 of them with the rocket launcher, give 40.00%. The enemies come in slot
  // order, 2, 5 and 7: the first two share a row and the third leaves a single cell, whose row
  // Finish closes.
  EXPECT_EQ(
      Page(0),
      InLineEnds(
          Head("Ann&lt;b&gt;") +
          R"html(<table border=0> <tr><td class=r>Model/Team:</td><td class=w>sarge/&lt;red&gt;/n/a</td></tr></table><br>
Most kills with a Weapon: Rocket launcher (40.00%)<p>
<table border=0 cellpadding=1>
<tr> <td class=i>Player Weapon events</td></tr></table>
<table border=0 cellpadding=1>
<tr><td class=r>MOD type</td> <td class=r>Kills</td> <td class=r>Deaths</td></tr>
<tr><td class=w>Trigger Kill</td> <td class=w>0</td> <td class=w>1</td> </tr>
<tr><td class=w>Gauntlet</td> <td class=w>1</td> <td class=w>0</td> </tr>
<tr><td class=w>Rocket launcher</td> <td class=w>2</td> <td class=w>0</td> </tr>
<tr><td class=w>Rail gun</td> <td class=w>2</td> <td class=w>1</td> </tr>
</table>
<table border=0 cellpadding=1>
<tr> <td class=i>Player Suicides by type:</td></tr></table>
<table border=0 cellpadding=1>
<tr><td class=r>Suicide Reason</td> <td class=r>Counter</td></tr>
<tr><td class=w>Cratered</td> <td class=w>1</td> </tr>
<tr><td class=w>Suicide</td> <td class=w>2</td> </tr>
</table>
<p> <table border=0><tr>
<td class="r">Enemy</td><td class="r">Kills</td><td class="r">Deaths</td><td class="r">Enemy</td><td class="r">Kills</td><td class="r">Deaths</td></tr>
<tr><td class=w>Bo</td><td class=w>3</td><td class=w>0</td><td class=w>Gone</td><td class=w>0</td><td class=w>50000</td></tr>
<tr><td class=w>Di</td><td class=w>2</td><td class=w>1</td></tr>
<p>
<table border=0 cellpadding=1>
<tr> <td class=i>Player item pickups by type:</td></tr></table>
<table border=0 cellpadding=1>
<tr><td class=r>Item/Object</td> <td class=r>No.</td><td class=r>Item/Object</td> <td class=r>No.</td></tr>
<tr><td class=w>Rocket launcher</td> <td class=w>1</td><td class=w>Small health</td> <td class=w>40000</td></tr>
<tr><td class=w>Neutral flag</td> <td class=w>1</td></tr>
</table>
EARNED MEDALS IN THIS GAME:<br>
<img src="../../DATA/IC_EFF.JPG">
<img src="../../DATA/IC_GOD.JPG">
</center></body></html>
)html"));

  EXPECT_EQ(
      Page(2),
      InLineEnds(
          Head("Bo") +
          R"html(<table border=0> <tr><td class=r>Model/Team:</td><td class=w>visor/blue</td></tr></table><br>
</center></body></html>
)html"));

  EXPECT_EQ(
      Page(5),
      InLineEnds(
          Head("Gone") +
          R"html(<table border=0> <tr><td class=r>Model/Team:</td><td class=w>/n/a</td></tr></table><br>
Most kills with a Weapon: Shotgun (100.00%)<p>
<table border=0 cellpadding=1>
<tr> <td class=i>Player Weapon events</td></tr></table>
<table border=0 cellpadding=1>
<tr><td class=r>MOD type</td> <td class=r>Kills</td> <td class=r>Deaths</td></tr>
<tr><td class=w>Shotgun</td> <td class=w>3</td> <td class=w>0</td> </tr>
</table>
<p> <table border=0><tr>
<td class="r">Enemy</td><td class="r">Kills</td><td class="r">Deaths</td><td class="r">Enemy</td><td class="r">Kills</td><td class="r">Deaths</td></tr>
<tr><td class=w>Ann&lt;b&gt;</td><td class=w>3</td><td class=w>0</td></tr>
<p>
</center></body></html>
)html"));

  // Weapon events count deaths too, so that table appears, while the share and the enemies need
  // kills.
  EXPECT_EQ(
      Page(7),
      InLineEnds(
          Head("Di") +
          R"html(<table border=0> <tr><td class=r>Model/Team:</td><td class=w>/n/a</td></tr></table><br>
<table border=0 cellpadding=1>
<tr> <td class=i>Player Weapon events</td></tr></table>
<table border=0 cellpadding=1>
<tr><td class=r>MOD type</td> <td class=r>Kills</td> <td class=r>Deaths</td></tr>
<tr><td class=w>Rocket launcher</td> <td class=w>0</td> <td class=w>2</td> </tr>
</table>
</center></body></html>
)html"));

  // Slot 3 has a kill but is not in use, and slot 1 was never filled.
  EXPECT_FALSE(std::filesystem::exists("LOGS/00000003.LOG/3D.HTM"));
  EXPECT_FALSE(std::filesystem::exists("LOGS/00000003.LOG/1D.HTM"));
}

// The flag counters hang on two conditions, a capture the flag game and a pickup tally above zero;
// the two players differ in the second.
TEST_P(PlayerPagesTest, CaptureTheFlagPages) {
  ctx().game.isCTF = true;
  PlayerRecord& red = Player(1, "Red", 10, 900);
  red.model = "doom";
  red.team = 3;                       // a foreign database's byte: shown and kept as no team
  red.itemPickups[kItemRedFlag] = 1;  // the only pickup is not listed
  red.flagTakes = 1;
  red.flagCaptures = 1;
  red.flagLosses = 2;
  PlayerRecord& blu = Player(2, "Blu", 10, 900);
  blu.team = 2;
  blu.flagCaptures = 5;  // no pickups: no flag counters

  WritePages();

  EXPECT_EQ(
      Page(1),
      InLineEnds(
          Head("Red") +
          R"html(<table border=0> <tr><td class=r>Model/Team:</td><td class=w>doom/n/a</td></tr></table><br>
<table border=0 cellpadding=1>
<tr> <td class=i>Player item pickups by type:</td></tr></table>
<table border=0 cellpadding=1>
<tr><td class=r>Item/Object</td> <td class=r>No.</td><td class=r>Item/Object</td> <td class=r>No.</td></tr>
</table>
<table border=1>
<tr> <td class="r"> Enemy flag takes </td><td class="w"> 1</td></tr>
<tr> <td class="r"> Flag captures </td><td class="w"> 1</td></tr>
<tr> <td class="r"> Own Flag saves </td><td class="w"> 0</td></tr>
<tr> <td class="r"> Flag losses </td><td class="w"> 2</td></tr>
</table><p>
</center></body></html>
)html"));
  // The page shows no team for the foreign byte; the record keeps it.
  EXPECT_EQ(ctx().game.players[1].team, 3);
  EXPECT_EQ(
      Page(2),
      InLineEnds(
          Head("Blu") +
          R"html(<table border=0> <tr><td class=r>Model/Team:</td><td class=w>/blue</td></tr></table><br>
</center></body></html>
)html"));
}

TEST_P(PlayerPagesTest, TournamentPages) {
  ctx().game.isTournament = true;
  PlayerRecord& ann = Player(0, "Ann", 10, 900);
  ann.model = "sarge";
  ann.tournamentGames[1] = 2;
  ann.tournamentGames[0] = 5;  // her own slot and the world do not count
  ann.tournamentGames[kWorldSlot] = 7;
  ann.tournamentWins[1] = 1;
  ann.tournamentWins[0] = 3;
  Player(1, "Bob", 10, 900);

  WritePages();

  // %G and %W stand for the two counts; `record` below fills them in on a copy of the text.
  const char* tournament = R"html(<table border=1>
<tr><td class=r> Tournament games </td><td class=w>%G</td></tr>
<tr><td class=r> Tournaments WON </td><td class=w>%W</td></tr>
</table><p>
</center></body></html>
)html";
  auto record = [&](std::string_view games, std::string_view wins) {
    std::string text(tournament);
    text.replace(text.find("%G"), 2, games);
    text.replace(text.find("%W"), 2, wins);
    return text;
  };
  // Only slot 1 counts for her: 2 games and 1 win, not 14 games and 4 wins.
  EXPECT_EQ(Page(0), InLineEnds(Head("Ann") +
                                "<table border=0> <tr><td class=r>Model/Team:</td><td "
                                "class=w>sarge/n/a</td></tr></table><br>\n" +
                                record("2", "1")));
  EXPECT_EQ(Page(1), InLineEnds(Head("Bob") +
                                "<table border=0> <tr><td class=r>Model/Team:</td><td "
                                "class=w>/n/a</td></tr></table><br>\n" +
                                record("0", "0")));
}

TEST_P(PlayerPagesTest, ShareOfTheWeaponWithMostKills) {
  struct Case {
    std::initializer_list<std::pair<int, std::int16_t>> kills;
    const char* line;
  };
  // The shares are 2 of 3, then 1 of 3 with the lowest index winning the tie, 7 of 7, and 994 of
  // 1000, where the trailing zero of 99.40 must stay.
  const Case cases[] = {
      {{{8, 1}, {9, 2}}, "Most kills with a Weapon: Shotgun (66.67%)<p>"},
      {{{8, 1}, {9, 1}, {10, 1}}, "Most kills with a Weapon: Gauntlet (33.33%)<p>"},
      {{{24, 7}}, "Most kills with a Weapon: Grenade splash (100.00%)<p>"},
      {{{11, 1}, {12, 2}, {13, 3}, {10, 994}}, "Most kills with a Weapon: Machinegun (99.40%)<p>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ResetGame(ctx().game);
    PlayerRecord& p = Player(0, "p", 1, 2);
    for (auto [mod, count] : c.kills) p.killsByMod[mod] = count;
    WritePages();
    // The line end in front ties the share to its place right after the model table.
    EXPECT_NE(Page(0).find(InLineEnds(std::string("<br>\n") + c.line + "\n")), std::string::npos)
        << Page(0);
  }
}

// Sums that go through Checked must end in RunStop with the overflow exit code; the tallies must
// wrap without a stop.
TEST_P(PlayerPagesTest, CheckedSumsStopTheRunAndCountersWrap) {
  struct Case {
    const char* what;
    void (*set)(PlayerRecord&);
    bool overflows;
  };
  const Case cases[] = {
      {"weapon events",
       [](PlayerRecord& p) {
         // The weapon events come to 20000 + 20000 = 40000, above 32767, and the stop comes before
         // the page is created.
         p.killsByMod[8] = 20000;
         p.deathsByMod[9] = 20000;
       },
       true},
      {"weapon row",
       [](PlayerRecord& p) {
         // The deaths sum to -10000, so the total of 10000 passes; only the row of weapon 8, with
         // 40000, stops the run.
         p.killsByMod[8] = 20000;
         p.deathsByMod[8] = 20000;
         p.deathsByMod[9] = -30000;
       },
       true},
      {"enemy row",
       [](PlayerRecord& p) {
         // One kill is needed to reach the enemy table, where 80000 exceeds the unsigned 65535.
         p.killsByMod[8] = 1;
         p.killsByPlayer[1] = 40000;
         p.deathsByPlayer[1] = 40000;
       },
       true},
      {"kills wrap",
       [](PlayerRecord& p) {
         // The sum is kept as -5536; the weapon event total is then -5536 as well, which is in
         // range.
         p.killsByMod[8] = 30000;
         p.killsByMod[9] = 30000;
       },
       false},
      {"pickups wrap",
       [](PlayerRecord& p) {
         p.itemPickups[1] = 65535;
         p.itemPickups[2] = 1;
       },
       false},
      {"enemy row of a player without kills",
       [](PlayerRecord& p) {
         // The same 80000 as above, but with no kills the enemy table and its check are never
         // reached.
         p.killsByPlayer[1] = 40000;
         p.deathsByPlayer[1] = 40000;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ResetGame(ctx().game);
    c.set(Player(0, "p", 1, 2));
    if (c.overflows) {
      try {
        WritePages();
        ADD_FAILURE() << "no overflow stop";
      } catch (const RunStop& stop) {
        EXPECT_EQ(stop.exit_code(), RunStop::kOverflowExit);
      }
      // A stop inside a section leaves the shared page open; it has to be closed before the next
      // case creates it.
      ctx().page.Close();
    } else {
      EXPECT_NO_THROW(WritePages());
    }
  }
  // The wrapped sums hide what they sum to zero or below.
  std::string page = Page(0);
  EXPECT_EQ(page.find("Enemy"), std::string::npos);
  // The pickup case is run again because the last case has written over its page.
  ResetGame(ctx().game);
  Player(0, "p", 1, 2).itemPickups[1] = 65535;
  ctx().game.players[0].itemPickups[2] = 1;
  WritePages();
  EXPECT_EQ(Page(0).find("item pickups"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, PlayerPagesTest, ::testing::ValuesIn(testing::kBothFlavors),
                         FlavorName);

}  // namespace
}  // namespace zrp
