#include "site/rivals.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "site/record_view.h"
#include "site/site_builder.h"

namespace zrp::site {
namespace {

bool Has(const std::string& text, std::string_view piece) {
  return text.find(piece) != std::string::npos;
}

class MemoryWriter : public SiteWriter {
 public:
  void Write(std::string_view path, std::string_view bytes) override {
    files[std::string(path)] = std::string(bytes);
    written.insert(std::string(path));
  }
  bool Has(std::string_view path) override { return files.count(std::string(path)) != 0; }
  void Remove(std::string_view path) override { files.erase(std::string(path)); }
  std::map<std::string, std::string> files;
  std::set<std::string> written;  // since it was last cleared
};

GamePlayer Player(std::int64_t id, std::string name, int score, int team = 0) {
  GamePlayer p;
  p.slot = static_cast<int>(id);
  p.key.id = id;
  p.name = std::move(name);
  p.score = score;
  p.frags = score;
  p.team = team;
  p.seconds = 300;
  return p;
}

GameView Game(std::int64_t number, std::vector<GamePlayer> players) {
  GameView g;
  g.summary.number = number;
  g.summary.dir = GameFolderName(number);
  g.summary.map = "q3dm17";
  g.summary.players = static_cast<int>(players.size());
  g.hasScores = true;
  g.players = std::move(players);
  g.kills.assign(g.players.size(), std::vector<int>(g.players.size(), 0));
  return g;
}

// The head-to-head pages of a pair that a writer holds or was given.
std::set<std::string> PairPages(const std::set<std::string>& paths) {
  std::set<std::string> pages;
  for (const std::string& p : paths) {
    if (p.starts_with("PLAYERS/V")) pages.insert(p);
  }
  return pages;
}

TEST(RivalsTest, MeetingsCountKillsEachWayAndWinsByTheGamesKind) {
  struct Case {
    const char* what;
    bool teamGame;
    int red, blue;
    std::vector<GamePlayer> players;
    // Of the pair (1, 2): games, wins of 1, wins of 2.
    int games, winsA, winsB;
  };
  GamePlayer idle = Player(2, "B", 0);
  idle.seconds = 0;
  const std::vector<Case> cases{
      {"placed above", false, 0, 0, {Player(1, "A", 3), Player(2, "B", 7)}, 1, 0, 1},
      {"level", false, 0, 0, {Player(1, "A", 4), Player(2, "B", 4)}, 1, 0, 0},
      {"his better slot",
       false,
       0,
       0,
       {Player(1, "A", 3), Player(2, "B", 2), Player(1, "A", 1)},
       1,
       1,
       0},
      {"winning team", true, 5, 2, {Player(1, "A", 1, 1), Player(2, "B", 9, 2)}, 1, 1, 0},
      {"same team", true, 5, 2, {Player(1, "A", 1, 1), Player(2, "B", 9, 1)}, 1, 0, 0},
      {"drawn teams", true, 3, 3, {Player(1, "A", 1, 1), Player(2, "B", 9, 2)}, 1, 0, 0},
      {"took no part", false, 0, 0, {Player(1, "A", 3), idle}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    GameView g = Game(1, c.players);
    g.teamGame = g.summary.teamGame = c.teamGame;
    g.summary.redScore = c.red;
    g.summary.blueScore = c.blue;
    const std::vector<Meeting> meetings = MeetingsOf(g);
    ASSERT_EQ(meetings.size(), static_cast<std::size_t>(c.games)) << c.what;
    if (c.games == 0) continue;
    EXPECT_EQ(meetings[0].counts.a, 1) << c.what;
    EXPECT_EQ(meetings[0].counts.winsA, c.winsA) << c.what;
    EXPECT_EQ(meetings[0].counts.winsB, c.winsB) << c.what;
  }
  // Kills each way, the slots of one player summed, and the pair's record.
  GameView g = Game(9, {Player(2, "B", 1), Player(1, "A", 5), Player(2, "B", 2)});
  g.kills = {{0, 1, 0}, {4, 0, 2}, {0, 3, 0}};
  const std::vector<Meeting> meetings = MeetingsOf(g);
  ASSERT_EQ(meetings.size(), 1u);
  EXPECT_EQ(meetings[0].counts.killsAB, 6);
  EXPECT_EQ(meetings[0].counts.killsBA, 4);
  EXPECT_EQ(meetings[0].counts.lastGame, 9);
  PairGame read;
  ReadPairGame(meetings[0].row, read);
  EXPECT_EQ(read.valueA, 5);
  EXPECT_EQ(read.valueB, 2);
  EXPECT_EQ(read.killsAB, 6);
  EXPECT_EQ(read.killsBA, 4);
  EXPECT_EQ(read.winner, 1);
}

// Three games of Ann, Bob and Cid: Ann's career lists Bob with the kills each
// way, the games and the wins, and links their page, which lists the games.
TEST(RivalsTest, CareerListsRivalsAndTheirHeadToHeadPage) {
  MemoryWriter out;
  SiteOptions options;
  options.minHumans = 2;
  SiteBuilder site(out, options);
  for (int n = 1; n <= 3; ++n) {
    // Bob is above Ann in game 2 alone; Cid is in the first two.
    std::vector<GamePlayer> players{Player(1, "^1Ann", n == 2 ? 1 : 5), Player(2, "Bob", 3)};
    if (n < 3) players.push_back(Player(3, "Cid", 0));
    GameView g = Game(n, players);
    g.kills[0][1] = 2;  // Ann kills Bob twice a game
    g.kills[1][0] = n;  // Bob kills her 1, 2, 3 times
    if (n < 3) g.kills[0][2] = 1;
    site.AddGame(g);
  }
  // A practice game (one human) counts for no pair.
  GameView practice = Game(4, {Player(1, "^1Ann", 9), Player(2, "Bob", 0)});
  practice.players[1].bot = true;
  practice.kills[0][1] = 9;
  site.AddGame(practice);
  site.Finish();

  const std::string& ann = out.files["PLAYERS/P0000001.HTM"];
  const std::string bob =
      "<a href=\"P0000002.HTM\"><span class=\"pn\" title=\"Bob\">Bob</span></a></td>"
      "<td class=\"n\">3</td><td class=\"n\">6</td><td class=\"n\">6</td><td class=\"n\">2</td>"
      "<td class=\"n\">1</td><td><a href=\"V0000001/W0000002.HTM\"";
  EXPECT_TRUE(Has(ann, bob)) << ann;
  // Bob first (three games), then Cid (two).
  EXPECT_LT(ann.find("P0000002.HTM\">"), ann.find("P0000003.HTM\">"));
  const std::string& bobs = out.files["PLAYERS/P0000002.HTM"];
  EXPECT_TRUE(Has(bobs,
                  "<td class=\"n\">3</td><td class=\"n\">6</td><td class=\"n\">6</td>"
                  "<td class=\"n\">1</td><td class=\"n\">2</td>"));

  const std::string& page = out.files["PLAYERS/V0000001/W0000002.HTM"];
  EXPECT_TRUE(Has(page, "<li>Games together<b>3</b></li>"));
  EXPECT_TRUE(Has(page, "<li>Kills by Ann<b>6</b></li>"));
  EXPECT_TRUE(Has(page, "<li>Wins of Bob<b>1</b></li>"));
  EXPECT_TRUE(Has(page, "href=\"../../PLAYERS/P0000002.HTM\""));
  // Newest first; game 2's row: Ann 1, Bob 3, kills 2 and 2, Bob won.
  EXPECT_LT(page.find(">3</a>"), page.find(">1</a>"));
  EXPECT_TRUE(Has(page,
                  "../../00000002.LOG/GLOBALS.HTM\">2</a></td><td><span class=\"muted\">-"
                  "</span></td><td>q3dm17</td><td></td><td class=\"n\">1</td><td class=\"n\">3"
                  "</td><td class=\"n\">2</td><td class=\"n\">2</td><td><span class=\"pn\" "
                  "title=\"Bob\">Bob</span>"));
  EXPECT_FALSE(Has(page, "00000004.LOG"));
  EXPECT_TRUE(out.files.count("PLAYERS/V0000002/W0000003.HTM"));
}

// A run of one game writes the head-to-head pages of the pairs of that game
// alone, and of a long pair only its newest pages, numbered from the oldest.
TEST(RivalsTest, AOneGameRunWritesOnlyThePagesOfItsPairs) {
  MemorySiteCache cache;
  MemoryWriter out;
  SiteOptions options;
  options.gamesPerPage = 2;
  {
    SiteBuilder site(out, options, cache, true);
    for (int n = 1; n <= 5; ++n) {
      site.AddGame(Game(n, {Player(1, "A", 3), Player(2, "B", 1), Player(3, "C", 2)}));
    }
    site.AddGame(Game(6, {Player(3, "C", 1), Player(4, "D", 0)}));
    site.Finish();
  }
  // A pair's newest page, and its older pages' folder.
  const std::string ab = "PLAYERS/V0000001/W0000002", newest = ab + ".HTM";
  const std::string ac = "PLAYERS/V0000001/W0000003", bc = "PLAYERS/V0000002/W0000003";
  EXPECT_EQ(PairPages(out.written),
            (std::set<std::string>{newest, ab + "/INDEX1.HTM", ab + "/INDEX2.HTM", ac + ".HTM",
                                   ac + "/INDEX1.HTM", ac + "/INDEX2.HTM", bc + ".HTM",
                                   bc + "/INDEX1.HTM", bc + "/INDEX2.HTM",
                                   "PLAYERS/V0000003/W0000004.HTM"}));
  // Each page links the next newer and older: from the older pages' folder,
  // the newest is beside it.
  EXPECT_TRUE(Has(out.files[newest], "href=\"W0000002/INDEX2.HTM\" rel=\"next\""));
  EXPECT_TRUE(Has(out.files[ab + "/INDEX2.HTM"], "href=\"../W0000002.HTM\" rel=\"prev\""));
  EXPECT_TRUE(Has(out.files[ab + "/INDEX2.HTM"], "href=\"INDEX1.HTM\" rel=\"next\""));
  EXPECT_TRUE(Has(out.files[ab + "/INDEX1.HTM"], "href=\"INDEX2.HTM\" rel=\"prev\""));
  EXPECT_TRUE(Has(out.files[ab + "/INDEX1.HTM"], "href=\"../../../00000001.LOG/GLOBALS.HTM\""));
  EXPECT_TRUE(Has(out.files[ab + "/INDEX1.HTM"], ">2</a>"));
  EXPECT_TRUE(Has(out.files[newest], ">5</a>"));

  struct Step {
    std::int64_t game;
    std::set<std::string> written;
  };
  // Game 6 of the pair fills its last page; game 7 starts a page, and the
  // page that was last gets its "Newer" link.
  for (const Step& step :
       {Step{7, {newest}}, Step{8, {newest, ab + "/INDEX2.HTM", ab + "/INDEX3.HTM"}}}) {
    out.written.clear();
    SiteBuilder site(out, options, cache, false);
    site.AddGame(Game(step.game, {Player(1, "A", 3), Player(2, "B", 1)}));
    site.Finish();
    EXPECT_EQ(PairPages(out.written), step.written) << step.game;
  }
  EXPECT_TRUE(Has(out.files[ab + "/INDEX3.HTM"], ">7</a>"));
  EXPECT_TRUE(Has(out.files[newest], ">8</a>"));
  EXPECT_TRUE(Has(out.files[newest], "<li>Games together<b>7</b></li>"));
}

// A player keeps the counts of his kOpponentsKept opponents met most (the
// latest of equals); one who falls out loses his page and his row.
TEST(RivalsTest, OpponentsKeptAreBounded) {
  MemorySiteCache cache;
  MemoryWriter out;
  const int first = static_cast<int>(kOpponentsKept);
  auto duel = [](int n) { return Game(n, {Player(1, "A", 1), Player(100 + n, "O", 0)}); };
  {
    SiteBuilder site(out, {}, cache, true);
    for (int n = 1; n <= first; ++n) site.AddGame(duel(n));
    site.Finish();
  }
  EXPECT_EQ(PairPages(out.written).size(), kOpponentsKept);  // each opponent lists his one
  {
    SiteBuilder site(out, {}, cache, false);
    for (int n = first + 1; n <= first + 3; ++n) site.AddGame(duel(n));
    site.Finish();
  }
  EXPECT_EQ(cache.PairsOf(1).size(), kOpponentsKept);
  EXPECT_EQ(PairPages([&] {
              std::set<std::string> all;
              for (const auto& [path, bytes] : out.files) all.insert(path);
              return all;
            }())
                .size(),
            kOpponentsKept);
  EXPECT_FALSE(out.files.count("PLAYERS/V0000001/W0000101.HTM"));
  EXPECT_TRUE(out.files.count("PLAYERS/V0000001/W0000104.HTM"));
  // The dropped opponent's career lists him no more.
  EXPECT_FALSE(Has(out.files["PLAYERS/P0000101.HTM"], "Met most"));
  EXPECT_TRUE(Has(out.files["PLAYERS/P0000104.HTM"], "Met most"));
  // A's list: the ten met last.
  const std::string& a = out.files["PLAYERS/P0000001.HTM"];
  EXPECT_TRUE(Has(a, "P0000143.HTM") && Has(a, "P0000134.HTM"));
  EXPECT_FALSE(Has(a, "P0000133.HTM"));
}

}  // namespace
}  // namespace zrp::site
