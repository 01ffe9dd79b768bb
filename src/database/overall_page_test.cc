/*
 * Checks the overall page byte by byte in both builds, by writing it into a test folder and
 * comparing the whole file with text put together here. TotalsText turns an Expected into the full
 * page, and InLineEnds is applied to it before the compare. The cases cover the notice without a
 * database, an empty database, two games with known sums, and a sum too large for the totals. The
 * databases come either from raw bytes or from AppendGame followed by CommitGamesDatabase.
 */
#include "database/overall_page.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "database/games_database.h"
#include "database/games_format.h"
#include "model/tables.h"
#include "page_test_support.h"
#include "platform/run_stop.h"

namespace zrp {
namespace {

using testing::ReadHostFile;
using testing::TestPlatform;
using testing::WriteHostFile;

const std::string kHead =
    "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n"
    "<link REL=\"stylesheet\" HREF=\"../DATA/DEFAULTS.DAT\" TYPE=\"text/css\">\n"
    "<title> Q3A Quick Tallix by Mortvane - nJoy/it </title>\n"
    "</head><body background=\"\" class=bck><center>\n"
    "<img src=\"../DATA/ZRPLOGO.JPG\">\n"
    "<p>\n"
    "--== OVERALL STATISTICS ==--<p>\n";
const std::string kFoot = "</center></body></html>\n";

// The arrays have one element more than there are items or medals, so that the numbers from 1 up
// index them directly; element 0 stays unused.
struct Expected {
  int kills = 0, suicides = 0, takes = 0, captures = 0, saves = 0;
  std::array<int, kItemCount + 1> items{};
  std::array<int, kMedalCount + 1> medals{};
};

// The markup is spelled out again rather than shared with the page code, so a changed tag, blank
// or line break there fails the compare.
std::string TotalsText(const Expected& e) {
  std::string s = kHead;
  s += "<table border=0 cellpadding=1>\n";
  s += "<tr><td class=r>TOTAL KILLS</td><td class=r>TOTAL SUICIDES</td></tr>\n";
  s += "<tr><td class=w>" + std::to_string(e.kills) + "</td><td class=w>" +
       std::to_string(e.suicides) + "</td></tr>\n";
  s += "</table>\n<p>\nCTF Summary:<br>\n<table border=0 cellpadding=1>\n";
  s += "<tr><td class=r>Takes</td><td class=r>Captures</td><td class=r>Saves</td></tr>\n";
  s += "<tr><td class=w>" + std::to_string(e.takes) + "</td><td class=w>" +
       std::to_string(e.captures) + "</td><td class=w>" + std::to_string(e.saves) + "</td></tr>\n";
  s += "</table><p>\nTotal Items picked up:<br>\n<table border=0 cellpadding=1>\n";
  s += "<tr><td class=r>Item type</td><td class=r>Picks</td><td class=r>Item type</td><td "
       "class=r>Picks</td>"
       "<td class=r>Item type</td><td class=r>Picks</td></tr>\n";
  s += "<tr>\n";
  for (int k = 1; k <= kItemCount; ++k) {
    s += "<td class=w>" + std::string(ItemTable(k).displayName) + "</td><td class=w>" +
         std::to_string(e.items[k]) + "</td>\n";
    if (k % 3 == 0) s += "</tr><tr>\n";
  }
  s += "</tr></table> <p>\n<p>\nTotal Medals collected:<br>\n";
  // The icon names are literals in medal order, so a wrong icon or a swapped pair shows up. Item
  // names come from ItemTable on both sides and are not checked here. Entry 0 only fills the place
  // before medal 1.
  const char* icons[] = {"",           "IC_CTF.JPG",  "IC_EFF.JPG", "IC_BFG.JPG",
                         "IC_GAU.JPG", "IC_RAIL.JPG", "IC_GOD.JPG"};
  for (int k = 1; k <= kMedalCount; ++k) {
    s += std::string("<IMG src=\"../DATA/") + icons[k] + "\">" + std::to_string(e.medals[k]) +
         "<br>\n";
  }
  s += "<p>\n" + kFoot;
  return s;
}

class OverallPageTest : public testing::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    // The tests that store games put DB/GAMES.QDB here, so the folder has to exist first.
    std::filesystem::create_directory("DB");
  }
  // One host path serves both builds, although the DOS build names the page with a backslash and a
  // lower-case folder.
  static std::string Page() { return ReadHostFile("LOGS/OVERALL.HTM"); }
};

INSTANTIATE_TEST_SUITE_P(BothBuilds, OverallPageTest, ::testing::ValuesIn(testing::kBothFlavors),
                         testing::FlavorName);

TEST_P(OverallPageTest, WithoutTheDatabaseOnlyTheNotice) {
  WriteOverallPage(ctx().Database());
  EXPECT_EQ(Page(), InLineEnds(kHead +
                               "NO TOTALS AVAILABLE IN DYNAMIC MODE - USE LOG TO LOCAL DATABASE TO "
                               "ENABLE OVERALL STATISTICS\n" +
                               kFoot));
}

TEST_P(OverallPageTest, AnEmptyDatabaseGivesZeroTotals) {
  // The length is given because the zero bytes would otherwise end the string early. The third
  // byte holds the number of games, here 0.
  WriteHostFile("DB/GAMES.QDB", std::string("\xD2\x00\x00\x00", 4));
  ctx().settings.localDatabase = true;
  WriteOverallPage(ctx().Database());
  EXPECT_EQ(Page(), InLineEnds(TotalsText(Expected{})));
}

TEST_P(OverallPageTest, TotalsAddUpEveryStoredPlayer) {
  RunContext& c = ctx();
  GameRecord& g = c.game;
  // Game 1, no CTF: kills 10, 5 and 0.
  ResetGame(g);
  Player(0, "A").killsByMod[12] = 10;
  g.players[0].deathsByMod[12] = 2;
  g.players[0].itemPickups[1] = 1;
  Player(3, "B").killsByMod[8] = 5;  // the gauntlet medal
  g.players[3].deathsByMod[12] = 4;
  Player(5, "C").suicidesByMod[3] = 2;
  g.players[5].medals[kMedalCtf] = 7;  // a stored flag that is not 0 counts
  g.players[5].flagTakes = 1;
  AppendGame(c.Database(), c.game);
  // Game 2, CTF: kills 7 and 1.
  ResetGame(g);
  g.isCTF = true;
  PlayerRecord& d = Player(1, "D", 60, 1000);  // never died: the GOD medal
  d.killsByMod[14] = 7;                        // all by rail gun
  d.flagTakes = 3;
  d.flagCaptures = 2;
  d.flagSaves = 1;
  d.flagLosses = 9;  // not on the page
  d.itemPickups[1] = 4;
  d.itemPickups[48] = 2;
  PlayerRecord& e = Player(2, "E");
  e.killsByMod[9] = 1;
  e.deathsByMod[14] = 7;
  e.flagSaves = 4;  // the best flag score: the CTF medal
  AppendGame(c.Database(), c.game);
  CommitGamesDatabase(c.Database());

  // Appending and committing above do not need this setting; the page does, or it would show only
  // the notice.
  c.settings.localDatabase = true;
  WriteOverallPage(c.Database());
  Expected x;
  // Kills are 10 + 5 from game 1 and 7 + 1 from game 2. Takes are 1 + 3, saves 1 + 4, and item 1
  // was picked up 1 + 4 times.
  x.kills = 23;
  x.suicides = 2;
  x.takes = 4;
  x.captures = 2;
  x.saves = 5;
  x.items[1] = 5;
  x.items[48] = 2;
  // C's stored flag of 7 adds one medal, not seven.
  x.medals[kMedalCtf] = 2;   // C (stored), E
  x.medals[kMedalEff] = 2;   // A, D
  x.medals[kMedalGau] = 1;   // B
  x.medals[kMedalRail] = 1;  // D
  x.medals[kMedalGod] = 1;   // D
  EXPECT_EQ(Page(), InLineEnds(TotalsText(x)));
}

TEST_P(OverallPageTest, ATotalBeyond32BitsIsTheOverflowStop) {
  // 56 full games of 49 players with every kill counter at its top exceed
  // 2^31 - 1 kills.
  PlayerRecord full;
  // Over 56 games of 49 players each kill counter adds 2744 * 32767 = 89912648, so 24 counters
  // give 2157903552, just past 2147483647. With fewer games the sum might fit and the run would
  // not stop.
  for (int mod = 1; mod <= kModCount; ++mod) full.killsByMod[mod] = 32767;
  full.inUse = 1;
  std::string block(kMaxGameBlockSize, 0);
  // The block's first byte is its number of players; header bytes not set here stay 0.
  block[0] = static_cast<char>(kMaxStoredPlayers);
  for (unsigned i = 0; i < kMaxStoredPlayers; ++i) {
    // Each record gets its own slot, 0 to 48, so that no player replaces another when the game is
    // loaded.
    full.slotNumber = static_cast<std::uint8_t>(i);
    EncodePlayerRecord(full, std::span<std::uint8_t, kPlayerRecordSize>(
                                 reinterpret_cast<std::uint8_t*>(block.data()) + kGameHeaderSize +
                                     i * kPlayerRecordSize,
                                 kPlayerRecordSize));
  }
  const int games = 56;
  std::string file{'\xD2', '\x00', static_cast<char>(games), '\x00'};
  for (int k = 0; k < games; ++k) file += block;
  WriteHostFile("DB/GAMES.QDB", file);
  ctx().settings.localDatabase = true;
  try {
    WriteOverallPage(ctx().Database());
    // Reached only if the page was written without a stop, which would mean that the sum had
    // wrapped or been cut.
    ADD_FAILURE() << "the run did not stop";
  } catch (const RunStop& stop) {
    // Another kind of stop, such as one for a file error, must not pass for the overflow.
    EXPECT_EQ(stop.exit_code(), RunStop::kOverflowExit);
  }
}

}  // namespace
}  // namespace zrp
