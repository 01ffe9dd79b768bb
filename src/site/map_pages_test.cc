/*
 * Builds small sites in memory with SiteBuilder and checks the map pages by the text and the set
 * of files that come out. Player and Game make the input, Writer catches the output, and Has and
 * Between look into the HTML. The first two tests build a site in one go and read its pages. The
 * last keeps one cache and one Writer over several runs, and after each run compares the result
 * with a whole build of the same games.
 */
#include "site/map_pages.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "site/record_view.h"
#include "site/site_cache.h"

namespace zrp::site {
namespace {

bool Has(const std::string& text, std::string_view piece) {
  return text.find(piece) != std::string::npos;
}

// Keeps the site in memory: `files` holds the latest bytes of each path over all runs, `written`
// the paths written since a test last cleared it, so a rewrite with equal bytes still shows there.
class Writer : public SiteWriter {
 public:
  void Write(std::string_view path, std::string_view bytes) override {
    files[std::string(path)] = bytes;
    written.insert(std::string(path));
  }
  bool Has(std::string_view path) override { return files.count(std::string(path)) != 0; }
  std::map<std::string, std::string> files;
  std::set<std::string> written;
};

GamePlayer Player(std::int64_t id, int frags, int deaths, int streak = 0) {
  GamePlayer p;
  p.slot = static_cast<int>(id);
  p.key.id = id;
  p.name = "P" + std::to_string(id);
  p.score = p.frags = frags;
  p.deaths = deaths;
  p.bestStreak = streak;
  p.seconds = 300;
  return p;
}

GameView Game(std::int64_t number, std::string map, std::vector<GamePlayer> players,
              int seconds = 300) {
  GameView g;
  g.summary.number = number;
  g.summary.dir = GameFolderName(number);
  g.summary.map = std::move(map);
  g.summary.durationSeconds = seconds;
  g.summary.players = static_cast<int>(players.size());
  g.hasScores = true;
  g.players = std::move(players);
  g.kills.assign(g.players.size(), std::vector<int>(g.players.size(), 0));
  if (g.players.size() > 1) g.kills[0][1] = 1;
  return g;
}

// The text of a page between two pieces of it.
std::string Between(const std::string& text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos) return {};
  // When `to` is missing the length comes out larger than what is left, and substr then stops at
  // the end of the text.
  return text.substr(at, text.find(to, at) - at);
}

// One map whatever the letter case of its name, shown as first played; its
// games paged from the oldest, newest first on each page, the newest page
// its own INDEX.HTM.
TEST(MapPages, OneMapWhateverItsCaseWithItsGamesPagedFromTheOldest) {
  Writer out;
  SiteOptions options;
  options.gamesPerPage = 2;
  SiteBuilder site(out, options);
  // Odd games say Q3DM6 and even ones q3dm6. At two games a page the pages hold games 1 and 2, 3
  // and 4, and 5 alone, so the newest page shows game 5 but not game 4.
  for (int n = 1; n <= 5; ++n) {
    site.AddGame(Game(n, n % 2 ? "Q3DM6" : "q3dm6", {Player(1, 2, 1), Player(2, 1, 2)}));
  }
  site.AddGame(Game(6, "q3tourney2", {Player(1, 2, 1), Player(2, 1, 2)}));
  site.Finish();
  EXPECT_EQ(MapPagePath(1), "MAPS/M0000001/INDEX.HTM");
  const std::string& newest = out.files["MAPS/M0000001/INDEX.HTM"];
  EXPECT_TRUE(Has(newest, "<h1>Q3DM6</h1>"));
  EXPECT_TRUE(Has(newest, "<li>Games<b>5</b></li>"));
  EXPECT_TRUE(Has(newest, "Page 3 of 3"));
  EXPECT_TRUE(Has(newest, "../../00000005.LOG/GLOBALS.HTM"));
  EXPECT_FALSE(Has(newest, "../../00000004.LOG/GLOBALS.HTM"));
  const std::string& middle = out.files["MAPS/M0000001/G0000002.HTM"];
  EXPECT_LT(middle.find("00000004.LOG"), middle.find("00000003.LOG"));
  EXPECT_TRUE(Has(middle, "href=\"INDEX.HTM\" rel=\"prev\""));
  EXPECT_TRUE(Has(middle, "href=\"G0000001.HTM\" rel=\"next\""));
  EXPECT_TRUE(Has(out.files["MAPS/M0000001/G0000001.HTM"], "00000001.LOG"));
  // Page 3 is the newest and has the name INDEX.HTM, so its number must not appear as a file too.
  EXPECT_FALSE(out.files.count("MAPS/M0000001/G0000003.HTM"));
  EXPECT_TRUE(Has(out.files["MAPS/M0000002/INDEX.HTM"], "<h1>q3tourney2</h1>"));
  // The maps list links each of its rows to the map's page.
  const std::string& maps = out.files["MAPS.HTM"];
  // The list has a row per spelling, unlike the map pages, and both spellings must lead to the one
  // page.
  EXPECT_TRUE(Has(maps, "<a href=\"MAPS/M0000001/INDEX.HTM\">Q3DM6</a>"));
  EXPECT_TRUE(Has(maps, "<a href=\"MAPS/M0000001/INDEX.HTM\">q3dm6</a>"));
  EXPECT_TRUE(Has(maps, "<a href=\"MAPS/M0000002/INDEX.HTM\">q3tourney2</a>"));
}

// Leaders by frags, by wins and by K/D (only players of the minimum of games
// there) and the records of the map, each with its game.
TEST(MapPages, LeadersAndRecords) {
  Writer out;
  SiteOptions options;
  options.minimumGames = 2;
  SiteBuilder site(out, options);
  // Player 1: three games, two won, 13 frags, 2 deaths; player 2: one game
  // won, 6 frags, no death; player 3: three games, 4 frags, 5 deaths.
  site.AddGame(Game(1, "dm6", {Player(1, 6, 1, 4), Player(3, 2, 2)}, 600));
  // Player 2's only game: his 6 frags win it and tie player 1's 6 of game 1, and his streak of 6
  // beats player 1's 4.
  site.AddGame(Game(2, "dm6", {Player(1, 4, 1), Player(2, 6, 0, 6), Player(3, 2, 2)}, 200));
  site.AddGame(Game(3, "DM6", {Player(1, 3, 0), Player(3, 0, 1)}));
  site.Finish();
  const std::string& page = out.files["MAPS/M0000001/INDEX.HTM"];
  auto order = [&](std::string_view title) {
    std::string ids;
    const std::string part = Between(page, title, "</table>");
    // Reads the players' order from their career links: in P0000001 the character after "P000000"
    // is the last digit of the id. This holds for ids below 10 and one link a row.
    for (std::size_t at = part.find("P000000"); at != std::string::npos;
         at = part.find("P000000", at + 1)) {
      ids += part[at + 7];
    }
    return ids;
  };
  // Totals of 13, 6 and 4 frags.
  EXPECT_EQ(order("<h3>Most frags"), "123");
  // Two wins against one; player 3 won nothing and has no row.
  EXPECT_EQ(order("<h3>Most wins"), "12");
  // Player 2 never died but has one game of the two needed, so he is left out. Player 1 has 13 / 2
  // = 6.50, player 3 has 4 / 5.
  EXPECT_EQ(order("<h3>Best K/D"), "13");
  EXPECT_TRUE(Has(Between(page, "<h3>Best K/D", "</table>"), "<td class=\"n\">6.50</td>"));
  const std::string records = Between(page, "<h2>Records", "</table>");
  EXPECT_TRUE(Has(records, "<td>Best kill streak</td><td><a href=\"../../PLAYERS/P0000002.HTM\">"));
  // The longest game belongs to no player, hence the dash in his place; 600 seconds show as 10:00.
  EXPECT_TRUE(Has(records,
                  "<td>Longest game</td><td><span class=\"muted\">-</span></td><td "
                  "class=\"n\">10:00</td><td class=\"n\"><a "
                  "href=\"../../00000001.LOG/GLOBALS.HTM\">1</a></td>"))
      << records;
  // Players 1 and 2 both reached 6 frags in one game, and the earlier game keeps the first place.
  EXPECT_TRUE(Has(records,
                  "<td>Most frags in one game</td><td><a "
                  "href=\"../../PLAYERS/P0000001.HTM\"><span class=\"pn\" "
                  "title=\"P1\">P1</span></a></td><td class=\"n\">6</td>"));
  EXPECT_TRUE(Has(page, "<li>Players<b>3</b></li>"));
  // 600 + 200 + 300 = 1100 seconds, which is 18 whole minutes.
  EXPECT_TRUE(Has(page, "<li>Time played<b>18 min</b></li>"));
}

// A run of one game writes its map's pages alone, as a whole build would
// make them: the newest page, and when it starts a page the two before it.
TEST(MapPages, AOneGameRunWritesOnlyItsMapsChangedPages) {
  SiteOptions options;
  options.gamesPerPage = 2;
  MemorySiteCache cache;
  Writer out;
  std::vector<GameView> games;
  for (int n = 1; n <= 4; ++n) {
    games.push_back(Game(n, n <= 2 ? "a" : "b", {Player(n, 2, 1), Player(9, 1, 2)}));
  }
  {
    // The block ends this builder before the next one starts on the same cache.
    SiteBuilder first(out, options, cache, true);
    for (const GameView& g : games) first.AddGame(g);
    first.Finish();
  }
  struct Case {
    const char* map;
    std::set<std::string> pages;
  };
  // Both maps begin with one full page of two games. A third game on b starts page 2, so the old
  // INDEX.HTM becomes G0000001.HTM; the same happens on a. The fourth game on b only fills its
  // newest page. The fifth, named "B" to test the letter case as well, starts page 3: page 2 gets
  // its numbered name, and page 1, which linked to it as INDEX.HTM, must be written again.
  for (const Case& c : {Case{"b", {"MAPS/M0000002/G0000001.HTM", "MAPS/M0000002/INDEX.HTM"}},
                        Case{"a", {"MAPS/M0000001/G0000001.HTM", "MAPS/M0000001/INDEX.HTM"}},
                        Case{"b", {"MAPS/M0000002/INDEX.HTM"}},
                        Case{"B",
                             {"MAPS/M0000002/G0000001.HTM", "MAPS/M0000002/G0000002.HTM",
                              "MAPS/M0000002/INDEX.HTM"}}}) {
    games.push_back(Game(static_cast<std::int64_t>(games.size()) + 1, c.map,
                         {Player(1, 2, 1), Player(9, 1, 2)}));
    // Forgets the earlier runs, so that the set below holds this run's writes alone; `files`
    // stays, as the site on disk would.
    out.written.clear();
    {
      SiteBuilder more(out, options, cache, false);
      more.AddGame(games.back());
      more.Finish();
    }
    std::set<std::string> maps;
    for (const std::string& path : out.written) {
      // The slash leaves out MAPS.HTM, the list of maps, which is no map's page.
      if (path.starts_with("MAPS/")) maps.insert(path);
    }
    EXPECT_EQ(maps, c.pages) << "game " << games.size();
    Writer whole;
    SiteBuilder full(whole, options);
    for (const GameView& g : games) full.AddGame(g);
    full.Finish();
    for (const auto& [path, bytes] : whole.files) {
      // Without the slash, so that MAPS.HTM is compared too.
      if (path.starts_with("MAPS")) {
        EXPECT_EQ(out.files[path], bytes) << path;
      }
    }
  }
}

}  // namespace
}  // namespace zrp::site
