/*
 * Checks the index page byte for byte, in both builds, against text put together from the
 * constants below. A test fills the game list or writes a control file, sets gameNumber, calls
 * WriteGameIndex and reads the page back from the scratch directory. Both name sources are held to
 * the same kRows, so the two modes must give identical rows. The expected text is kept with LF and
 * gets the build's line ends just before the comparison.
 */
#include "database/game_index.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "database/regenerate.h"
#include "platform/run_stop.h"
#include "test_support.h"

namespace zrp {
namespace {

using testing::ReadHostFile;
using testing::TestPlatform;
using testing::WriteHostFile;

// `lines` joined with LF, turned into the build's line ends.
std::string WithLineEnds(const std::string& lines, const Flavor& flavor) {
  std::string out;
  for (char c : lines) {
    if (c == '\n') {
      out += flavor.lineEnd;
    } else {
      out += c;
    }
  }
  return out;
}

// The stamp is fixed text, so the tests that use it rely on the default time of TestPlatform,
// 14:07 on 5 December 2002.
std::string PageHead(const Flavor& flavor) {
  return std::string(
             "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
             "charset=iso-8859-1\">\n"
             "<link REL=\"stylesheet\" HREF=\"../DATA/DEFAULTS.DAT\" TYPE=\"text/css\">\n"
             "<title>Q3A Quick Tallix by Mortvane - nJoy/it</title>\n"
             "</head><body background=\"\" class=bck><center>\n"
             "<img src=\"../DATA/ZRPLOGO.JPG\">\n"
             "<br>") +
         std::string(flavor.version) +
         "<br>\n"
         "Stats created @ Dec 05. 2002 -- 14:07<br><hr>\n"
         "<br><a href=\"OVERALL.HTM\" class=\"b\">tallix through all games</a>\n";
}

// Kept apart from the page head because the line is written only while linkDocs is set.
const std::string kDocsLine =
    "<br><a href=\"../DOCS/ZRP_STAT.HTM\" class=\"b\">--== how this stat system works "
    "(documentation) ==--</a>\n";
const std::string kTableStart = "<p>\nrecent games logged:<p>\n<table border=0 cellpadding=1>\n";
const std::string kTableEnd = "</table>\n</center></body></html>\n";

// The three rows both modes write for the same games: the second game's
// server name is escaped with its marks, the first's map name too; the
// third game has no names.
const std::string kRows =
    "<tr><td class=i>001</td><td class=i>\n"
    "<a href=\"00000001.LOG/GLOBALS.HTM\" class=\"b\">&gt; Arena &lt;</a></td><td "
    "class=i>q3&lt;dm17</td></tr>\n"
    "<tr><td class=i>002</td><td class=i>\n"
    "<a href=\"00000002.LOG/GLOBALS.HTM\" class=\"b\">&gt; My &lt;b&gt;Server&amp &lt;</a></td>"
    "<td class=i>ctf1</td></tr>\n"
    "<tr><td class=i>003</td><td class=i>\n"
    "<a href=\"00000003.LOG/GLOBALS.HTM\" class=\"b\">&gt;  &lt;</a></td><td class=i></td></tr>\n";

GameListEntry Entry(std::string_view server, std::string_view map) {
  GameListEntry entry;
  entry.serverName = server;
  entry.mapName = map;
  return entry;
}

class GameIndexTest : public testing::ScratchDir,
                      public ::testing::WithParamInterface<const Flavor*> {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    // WriteGameIndex creates the page but not its folder, so LOGS has to exist first.
    std::filesystem::create_directory("LOGS");
  }
  const Flavor& flavor() const { return *GetParam(); }
  // The DOS build asks for the page by a lower-case path with a backslash, yet the host file is
  // expected under this one name in both builds.
  static std::string Page() { return ReadHostFile("LOGS/INDEX.HTM"); }
  // Looks for both spellings, so that a file left in either case is noticed on a host that tells
  // them apart.
  static bool ControlFileLeft() {
    return std::filesystem::exists("zrp_ctrl.tmp") || std::filesystem::exists("ZRP_CTRL.TMP");
  }
};

INSTANTIATE_TEST_SUITE_P(BothBuilds, GameIndexTest, ::testing::ValuesIn(testing::kBothFlavors),
                         [](const auto& p) { return p.param->dos ? "Dos" : "Linux"; });

TEST_P(GameIndexTest, ListsThisRunsGamesFromTheGameList) {
  TestPlatform platform(flavor());
  RunContext ctx(platform.platform());
  ctx.game.gameList.Set(1, Entry("Arena", "q3<dm17"));
  // The angle brackets must come out escaped, while the ampersand is expected unchanged.
  ctx.game.gameList.Set(2, Entry("My <b>Server&amp", "ctf1"));
  ctx.gameNumber = 3;  // the third game's entry was never filled
  WriteGameIndex(ctx.Database());
  EXPECT_EQ(Page(), WithLineEnds(PageHead(flavor()) + kDocsLine + kTableStart + kRows + kTableEnd,
                                 flavor()));
  EXPECT_EQ(platform.output(), "Building game index...\n");
}

// Games 1 and 2 use up the four lines. For game 3 both reads meet the end of the file, and the
// names stay empty because Load clears them first.
TEST_P(GameIndexTest, ListsTheStoredGamesFromTheControlFileAndErasesIt) {
  // Two lines per game; the third game's lines are missing.
  WriteHostFile("zrp_ctrl.tmp", WithLineEnds("Arena\nq3<dm17\nMy <b>Server&amp\nctf1\n", flavor()));
  TestPlatform platform(flavor());
  RunContext ctx(platform.platform());
  ctx.settings.localDatabase = true;
  ctx.settings.linkDocs = false;
  ctx.gameNumber = 3;
  WriteGameIndex(ctx.Database());
  EXPECT_EQ(Page(), WithLineEnds(PageHead(flavor()) + kTableStart + kRows + kTableEnd, flavor()));
  EXPECT_FALSE(ControlFileLeft());
}

TEST_P(GameIndexTest, WithoutGamesTheTableIsEmpty) {
  // The file is opened before any row is written, so it must exist even when there is no game to
  // list.
  WriteHostFile("zrp_ctrl.tmp", "");
  TestPlatform platform(flavor());
  RunContext ctx(platform.platform());
  ctx.settings.localDatabase = true;
  WriteGameIndex(ctx.Database());
  EXPECT_EQ(Page(),
            WithLineEnds(PageHead(flavor()) + kDocsLine + kTableStart + kTableEnd, flavor()));
}

// RowSource opens the control file before the page is created, so the run stops with the open
// error. Code 2 is ENOENT, and it serves as the exit code too.
TEST_P(GameIndexTest, AMissingControlFileStopsTheRun) {
  TestPlatform platform(flavor());
  RunContext ctx(platform.platform());
  ctx.settings.localDatabase = true;
  try {
    WriteGameIndex(ctx.Database());
    // Reached only when nothing was thrown; without it a run that did not stop would pass.
    ADD_FAILURE() << "the run did not stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.lines(), std::vector<std::string>{"Runtime error 2: open zrp_ctrl.tmp"});
    EXPECT_EQ(stop.exit_code(), 2);
  }
}

// The shown number is n % 1000 while the link keeps the whole number in eight digits: game 1234
// shows 234 but links to 00001234.LOG, and game 1000 shows 000. Only entry 300 is filled, so the
// other rows checked have empty names.
TEST_P(GameIndexTest, RowNumbersKeepThreeDigitsAndTheListGrowsPast256) {
  TestPlatform platform(flavor());
  RunContext ctx(platform.platform());
  ctx.game.gameList.Set(300, Entry("Late", "dm300"));
  ctx.gameNumber = 1234;
  WriteGameIndex(ctx.Database());
  const std::string page = Page();
  const std::string end(flavor().lineEnd);
  // Spans the line end inside a row, so a match proves that number, link and names belong
  // together.
  auto row = [&](const char* number, const char* dir, const char* server, const char* map) {
    return std::string("<tr><td class=i>") + number + "</td><td class=i>" + end + "<a href=\"" +
           dir + "/GLOBALS.HTM\" class=\"b\">&gt; " + server + " &lt;</a></td><td class=i>" + map +
           "</td></tr>" + end;
  };
  EXPECT_NE(page.find(row("042", "00000042.LOG", "", "")), std::string::npos);
  EXPECT_NE(page.find(row("300", "00000300.LOG", "Late", "dm300")), std::string::npos);
  EXPECT_NE(page.find(row("000", "00001000.LOG", "", "")), std::string::npos);
  // The closing table tag directly behind the row proves that game 1234 is the last one listed.
  EXPECT_NE(page.find(row("234", "00001234.LOG", "", "") + "</table>"), std::string::npos);
}

// The cases cover zero padding of day, hour and minute, and the notice on 14 July against its
// absence a day later in the same month. The notice depends on month and day alone, so the year is
// free.
TEST(FormatStamp, DateTimeAndTheBirthdayNotice) {
  struct Case {
    LocalTime now;
    std::string stamp;
  };
  const Case cases[] = {
      {{2003, 1, 1, 9, 5}, "Jan 01. 2003 -- 09:05"},
      {{2002, 12, 5, 14, 7}, "Dec 05. 2002 -- 14:07"},
      {{2010, 7, 15, 0, 0}, "Jul 15. 2010 -- 00:00"},
      {{2010, 7, 14, 23, 59},
       "Jul 14. 2010 -- 23:59<br><a href=\"mailto:stats@localhost?ZRP - happy birthday, "
       "mortvane :-)\">Today: Mortvane's birthday</a>"},
  };
  for (const Case& c : cases) {
    // One build is enough here, as FormatStamp reads the clock and not the flavor.
    TestPlatform platform(Flavor::Native(), c.now);
    RunContext ctx(platform.platform());
    EXPECT_EQ(FormatStamp(ctx.Database()).view(), c.stamp);
  }
}

}  // namespace
}  // namespace zrp
