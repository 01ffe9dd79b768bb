#include "site/site_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "site/map_pages.h"
#include "site/page_frame.h"
#include "site/pages.h"
#include "site/record_view.h"
#include "site/site_cache.h"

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
    ++writes;
  }
  bool Has(std::string_view path) override { return files.count(std::string(path)) != 0; }
  void Remove(std::string_view path) override { files.erase(std::string(path)); }
  std::map<std::string, std::string> files;
  std::set<std::string> written;  // since it was last cleared
  int writes = 0;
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
  g.summary.map = number % 2 ? "q3dm17" : "q3dm6";
  g.summary.players = static_cast<int>(players.size());
  g.hasScores = true;
  g.players = std::move(players);
  return g;
}

TEST(SiteBuilderTest, IndexPagesNewestFirstAcrossPages) {
  MemoryWriter out;
  SiteBuilder site(out, {});
  for (int n = 1; n <= 250; ++n) site.AddGame(Game(n, {Player(1, "A", 1), Player(2, "B", 0)}));
  site.Finish();
  // Numbered from the oldest: 1-100, 101-200, and the newest 50 on INDEX.HTM.
  ASSERT_TRUE(out.files.count("INDEX.HTM") && out.files.count("INDEX1.HTM") &&
              out.files.count("INDEX2.HTM"));
  EXPECT_FALSE(out.files.count("INDEX3.HTM"));
  const std::string& newest = out.files["INDEX.HTM"];
  EXPECT_LT(newest.find(">250</a>"), newest.find(">201</a>"));
  EXPECT_FALSE(Has(newest, ">200</a>"));
  EXPECT_TRUE(Has(newest, "Page 3 of 3"));
  EXPECT_TRUE(Has(out.files["INDEX2.HTM"], ">200</a>") && Has(out.files["INDEX2.HTM"], ">101</a>"));
  EXPECT_FALSE(Has(out.files["INDEX2.HTM"], ">201</a>"));
  const std::string& oldest = out.files["INDEX1.HTM"];
  EXPECT_LT(oldest.find(">100</a>"), oldest.find(">1</a>"));
  EXPECT_TRUE(Has(out.files["00000250.LOG/GLOBALS.HTM"], "<h1>Game 250"));
  EXPECT_TRUE(Has(out.files["00000007.LOG/1D.HTM"], "../PLAYERS/P0000001.HTM"));
  for (const char* page : {"PLAYERS.HTM", "RANKINGS.HTM", "MAPS.HTM", "OVERALL.HTM", "SITE.CSS",
                           "SITE.SVG", "PLAYERS/P0000001.HTM", "PLAYERS/P0000002.HTM"}) {
    EXPECT_TRUE(out.files.count(page)) << page;
  }
  // A always wins: first in the rankings, with every win counted.
  const std::string& rankings = out.files["RANKINGS.HTM"];
  EXPECT_LT(rankings.find("P0000001"), rankings.find("P0000002"));
  EXPECT_TRUE(Has(out.files["PLAYERS/P0000001.HTM"], "<li>Wins<b>250</b></li>"));
  EXPECT_TRUE(
      Has(out.files["MAPS.HTM"],
          "<td><a href=\"MAPS/M0000001/INDEX.HTM\">q3dm17</a></td><td class=\"n\">125</td>"));
}

TEST(SiteBuilderTest, PlayersListPagedAtTheEdges) {
  // Players 1..n, player i with i frags: the list runs n, n-1, ..., 1.
  struct Case {
    int players;
    std::size_t pages;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 1}, Case{4, 2}, Case{7, 3}}) {
    MemoryWriter out;
    SiteOptions options;
    options.playersPerPage = 3;
    SiteBuilder site(out, options);
    if (c.players > 0) {
      std::vector<GamePlayer> players;
      for (int i = 1; i <= c.players; ++i) players.push_back(Player(i, "N" + std::to_string(i), i));
      site.AddGame(Game(1, std::move(players)));
    }
    site.Finish();
    const std::string& first = out.files["PLAYERS.HTM"];
    EXPECT_EQ(Has(first, "No player yet."), c.players == 0) << c.players;
    EXPECT_EQ(Has(first, "pager"), c.pages > 1) << c.players;
    EXPECT_FALSE(out.files.count("PL000001.HTM")) << c.players;
    for (std::size_t page = 2; page <= c.pages; ++page) {
      const std::string name = PlayersPageName(page);
      ASSERT_TRUE(out.files.count(name)) << c.players << " " << name;
      const std::string& text = out.files[name];
      EXPECT_TRUE(Has(text, "Page " + std::to_string(page) + " of " + std::to_string(c.pages)));
      EXPECT_TRUE(Has(text, page == 2 ? "href=\"PLAYERS.HTM\" rel=\"prev\"" : "rel=\"prev\""));
      EXPECT_EQ(Has(text, "rel=\"next\""), page < c.pages);
      // The page's first row follows the previous page's last.
      const int top = c.players - static_cast<int>((page - 1) * 3);
      char career[32];
      std::snprintf(career, sizeof career, "PLAYERS/P%07d.HTM", top);
      EXPECT_TRUE(Has(text, career)) << name;
      std::snprintf(career, sizeof career, "PLAYERS/P%07d.HTM", top + 1);
      EXPECT_FALSE(Has(text, career)) << name;
    }
    EXPECT_FALSE(out.files.count(PlayersPageName(c.pages + 1))) << c.players;
    if (c.pages > 1) {
      EXPECT_TRUE(Has(first, "<a href=\"PL000002.HTM\" rel=\"next\">Next \xE2\x80\xBA</a>"));
      EXPECT_TRUE(Has(first, "<span class=\"off\">\xE2\x80\xB9 Previous</span>"));
    }
  }
}

// Runs that fold a few games each into a kept cache leave the pages of a
// full build: the index (from the rows the cache keeps), the players list
// (pages found by their digests and read a stretch at a time, or in one read
// past the pages between when the stretches are many) and the rankings
// (players who cross the minimum on the way).
TEST(SiteBuilderTest, RunsOfNewGamesLeaveTheSiteOfAFullBuild) {
  SiteOptions options;
  options.gamesPerPage = 2;
  options.playersPerPage = 2;
  options.minimumGames = 2;
  std::vector<GameView> games;
  // Game 1: players 1..80, player i with i frags: 40 pages of the list.
  std::vector<GamePlayer> everyone;
  for (int i = 1; i <= 80; ++i) everyone.push_back(Player(i, "N" + std::to_string(i), i));
  games.push_back(Game(1, everyone));
  struct Run {
    std::vector<GamePlayer> players;
    std::size_t listPagesAtMost;  // the list pages such a run may make
  };
  // After the first run player i > 5 is at place 82 - i: players 80, 76, ..., 8
  // are on every other page from the first to the 37th.
  std::vector<GamePlayer> everyOtherPage;
  for (int i = 80; i >= 8; i -= 4) everyOtherPage.push_back(Player(i, "N" + std::to_string(i), 0));
  const std::vector<Run> runs = {
      {{Player(5, "N5", 100)}, 40},                     // 5 to the top: the pages above him shift
      {everyOtherPage, everyOtherPage.size()},          // 19 pages apart, each played on
      {{Player(20, "N20", 1), Player(3, "N3", 0)}, 3},  // 20 passes 21; 3 plays, unmoved
      {{Player(81, "New", 0)}, 41},                     // one more page: every page changes
      {{Player(7, "^1Seven", 0)}, 1},                   // a new name on his row only
  };
  MemorySiteCache cache;
  MemoryWriter site;
  {
    SiteBuilder first(site, options, cache, true);
    first.AddGame(games[0]);
    first.Finish();
  }
  for (const Run& run : runs) {
    games.push_back(Game(static_cast<std::int64_t>(games.size()) + 1, run.players));
    site.written.clear();
    {
      SiteBuilder next(site, options, cache, false);
      next.AddGame(games.back());
      next.Finish();
    }
    MemoryWriter whole;
    SiteBuilder full(whole, options);
    for (const GameView& g : games) full.AddGame(g);
    full.Finish();
    const std::string after = "after game " + std::to_string(games.size());
    for (const auto& [path, bytes] : whole.files) {
      ASSERT_TRUE(site.files.count(path)) << after << ": " << path;
      EXPECT_EQ(site.files[path], bytes) << after << ": " << path;
    }
    std::size_t listPages = 0;
    for (const std::string& path : site.written)
      listPages += path == "PLAYERS.HTM" || path.starts_with("PL0");
    EXPECT_LE(listPages, run.listPagesAtMost) << after;
    EXPECT_GE(listPages, 1u) << after;
  }
  // Players 5, 20 and 3 played twice: ranked, and only they.
  const std::string& rankings = site.files["RANKINGS.HTM"];
  for (const char* career : {"P0000005.HTM", "P0000020.HTM", "P0000003.HTM"})
    EXPECT_TRUE(Has(rankings, career));
  EXPECT_FALSE(Has(rankings, "P0000001.HTM"));
}

// Games with too few humans, or no kill, are practice games: their pages
// stay, without a winner, and they count nowhere else; MINHUMANS=0 counts
// them all. The count of those left out survives a run of new games.
TEST(SiteBuilderTest, PracticeGamesCountNowhere) {
  auto killing = [](GameView g) {
    g.kills.assign(g.players.size(), std::vector<int>(g.players.size(), 0));
    if (g.players.size() > 1) g.kills[0][1] = 1;
    return g;
  };
  GamePlayer bot = Player(3, "Bot", 0);
  bot.bot = true;
  GamePlayer idle = Player(4, "Idle", 0);  // connected, never played
  idle.seconds = 0;
  GamePlayer again = Player(5, "E", 1);  // E again, in another slot
  again.slot = 6;
  const std::vector<GameView> games = {
      killing(Game(1, {Player(1, "A", 5), Player(2, "B", 1)})),  // a real game
      killing(Game(2, {Player(1, "A", 7), idle})),               // one human alone
      killing(Game(3, {Player(1, "A", 9), bot})),                // one human and a bot
      Game(4, {Player(1, "A", 0), Player(2, "B", 0)}),           // two humans, no kill
      killing(Game(5, {Player(5, "E", 3), again})),              // one human in two slots
  };
  struct Case {
    int minHumans;
    std::vector<int> listed;  // the games the index lists
  };
  for (const Case& c :
       {Case{0, {1, 2, 3, 4, 5}}, Case{1, {1, 2, 3, 5}}, Case{2, {1}}, Case{3, {}}}) {
    SiteOptions options;
    options.minHumans = c.minHumans;
    MemoryWriter out;
    SiteBuilder site(out, options);
    for (const GameView& g : games) site.AddGame(g);
    site.Finish();
    const std::string at = "MINHUMANS=" + std::to_string(c.minHumans);
    const std::string& index = out.files["INDEX.HTM"];
    const std::size_t left = games.size() - c.listed.size();
    EXPECT_EQ(Has(index, std::to_string(left) + " practice game"), left > 0) << at;
    std::size_t aWins = 0, aGames = 0;
    for (const GameView& g : games) {
      const std::int64_t n = g.summary.number;
      const bool listed =
          std::find(c.listed.begin(), c.listed.end(), static_cast<int>(n)) != c.listed.end();
      EXPECT_EQ(Has(index, ">" + std::to_string(n) + "</a>"), listed) << at << " game " << n;
      const std::string& page = out.files[g.summary.dir + "/GLOBALS.HTM"];
      EXPECT_EQ(Has(page, "badge\">winner"), listed) << at << " game " << n;
      EXPECT_EQ(Has(page, "A practice game"), !listed) << at << " game " << n;
      const std::string first = std::to_string(g.players[0].slot) + "D.HTM";
      EXPECT_EQ(Has(out.files[g.summary.dir + "/" + first], "Career of this player"), listed) << at;
      aGames += listed && n != 5;
      aWins += listed && n != 4 && n != 5;
    }
    const std::string& career = out.files["PLAYERS/P0000001.HTM"];
    EXPECT_EQ(career.empty(), aGames == 0) << at;
    if (aGames > 0) {
      EXPECT_TRUE(Has(career, "<li>Games<b>" + std::to_string(aGames) + "</b>")) << at;
      EXPECT_TRUE(Has(career, "<li>Wins<b>" + std::to_string(aWins) + "</b>")) << at;
    }
    EXPECT_TRUE(
        Has(out.files["OVERALL.HTM"], "<li>Games<b>" + std::to_string(c.listed.size()) + "</b>"))
        << at;
    // Nobody who played only practice games has a career or a rating.
    EXPECT_EQ(out.files.count("PLAYERS/P0000004.HTM"), c.minHumans <= 1 ? 1u : 0u) << at;
    EXPECT_EQ(site.RatingOf({2}).has_value(), !c.listed.empty()) << at;
    if (c.minHumans == 2) {
      // Only game 1 is rated: B's rating is that of one loss.
      Rating a = InitialRating(), b = InitialRating();
      Side sides[2] = {{{&a}, 1}, {{&b}, 2}};
      RateGame(sides);
      EXPECT_DOUBLE_EQ(site.RatingOf({2})->mu, b.mu);
      EXPECT_DOUBLE_EQ(site.RatingOf({1})->mu, a.mu);
    }
  }

  // Built over two runs, the site is the one of a single run.
  SiteOptions options;
  options.minHumans = 2;
  MemorySiteCache cache;
  MemoryWriter twice;
  {
    SiteBuilder first(twice, options, cache, true);
    first.AddGame(games[0]);
    first.AddGame(games[1]);
    first.Finish();
  }
  {
    SiteBuilder next(twice, options, cache, false);
    for (std::size_t i = 2; i < games.size(); ++i) next.AddGame(games[i]);
    next.Finish();
  }
  MemoryWriter once;
  SiteBuilder whole(once, options);
  for (const GameView& g : games) whole.AddGame(g);
  whole.Finish();
  for (const auto& [path, bytes] : once.files) EXPECT_EQ(twice.files[path], bytes) << path;
  EXPECT_TRUE(Has(once.files["INDEX.HTM"], "4 practice games"));
}

// Runs of a few games over a kept site, each against a full build: the
// pages equal, and what a one-game run writes bounded by a constant however
// many games the site holds (the index's older pages stay as they are).
TEST(SiteBuilderTest, OneGameRunsWriteWhatTheGameChangesAtAnySize) {
  SiteOptions options;
  options.gamesPerPage = 3;
  MemorySiteCache cache;
  MemoryWriter site;
  std::vector<GameView> games;
  auto next = [&] {
    const auto n = static_cast<std::int64_t>(games.size()) + 1;
    games.push_back(Game(n, {Player(n % 5 + 1, "A", 2), Player(n % 3 + 10, "B", 1)}));
  };
  next();
  {
    SiteBuilder first(site, options, cache, true);
    first.AddGame(games[0]);
    first.Finish();
  }
  // Mostly one game a run; a run of several crosses pages at once.
  for (int run = 0; run < 40; ++run) {
    const std::size_t from = games.size();
    const int add = run == 10 ? 7 : run == 20 ? 3 : run == 30 ? 0 : 1;
    for (int i = 0; i < add; ++i) next();
    site.written.clear();
    site.writes = 0;
    {
      SiteBuilder more(site, options, cache, false);
      for (std::size_t g = from; g < games.size(); ++g) more.AddGame(games[g]);
      more.Finish();
    }
    MemoryWriter whole;
    SiteBuilder full(whole, options);
    for (const GameView& g : games) full.AddGame(g);
    full.Finish();
    const std::string after = "after game " + std::to_string(games.size());
    ASSERT_EQ(site.files.size(), whole.files.size()) << after;
    for (const auto& [path, bytes] : whole.files) {
      ASSERT_TRUE(site.files.count(path)) << after << ": " << path;
      EXPECT_EQ(site.files[path], bytes) << after << ": " << path;
    }
    if (add > 1) continue;
    std::size_t index = 0;
    for (const std::string& path : site.written) index += path.starts_with("INDEX");
    // INDEX.HTM; when the game starts a page, the page it fills up and the
    // one before it, whose "Newer" link named INDEX.HTM.
    EXPECT_LE(index, games.size() % options.gamesPerPage == 1 ? 3u : 1u) << after;
    // Of the maps' pages, those of the game's map alone: its newest page of
    // games; when the game starts a page, the two before it.
    const std::string folder = MapPagePath(games.size() % 2 ? 1 : 2).substr(0, 14);
    int maps = 0;
    for (const std::string& path : site.written) {
      if (!path.starts_with("MAPS/")) continue;
      ++maps;
      EXPECT_TRUE(path.starts_with(folder)) << after << ": " << path;
    }
    EXPECT_LE(maps, 3) << after;
    // The game's three pages, two careers, the index, the lists, the totals,
    // the style sheet and the icon; for each player his letter's page of the
    // directory and its search index; the awards page, when the game moved
    // an award, and its map's pages; and the head-to-head pages of its pair
    // of players, as the index's (at most three).
    std::size_t pairPages = 0;
    for (const std::string& path : site.written) pairPages += path.starts_with("PLAYERS/V");
    EXPECT_LE(pairPages, 3u) << after;
    EXPECT_LE(site.writes - static_cast<int>(pairPages), 19 + maps) << after;
  }
}

// An older page of the index removed by hand comes back within a few runs,
// though no game changes it.
TEST(SiteBuilderTest, AnOlderIndexPageGoneIsMadeAgain) {
  SiteOptions options;
  options.gamesPerPage = 1;
  MemorySiteCache cache;
  MemoryWriter site;
  std::int64_t games = 0;
  auto run = [&](bool fresh) {
    SiteBuilder b(site, options, cache, fresh);
    ++games;
    b.AddGame(Game(games, {Player(1, "A", 2), Player(2, "B", 1)}));
    b.Finish();
  };
  run(true);
  for (int i = 0; i < 40; ++i) run(false);
  const std::string kept = site.files.at("INDEX3.HTM");
  site.files.erase("INDEX3.HTM");
  for (int i = 0; i < 4 && !site.files.count("INDEX3.HTM"); ++i) run(false);
  ASSERT_TRUE(site.files.count("INDEX3.HTM"));
  EXPECT_EQ(site.files["INDEX3.HTM"], kept);
}

// A site made over that of a longer list (a store that holds fewer games,
// players merged by an alias) loses the pages beyond its last.
TEST(SiteBuilderTest, PagesBeyondTheLastAreRemoved) {
  SiteOptions options;
  options.gamesPerPage = 2;
  options.playersPerPage = 2;
  MemoryWriter out;
  for (const char* left :
       {"INDEX2.HTM", "INDEX3.HTM", "INDEX5.HTM", "PL000002.HTM", "PL000003.HTM"}) {
    out.files[left] = "left over";
  }
  SiteBuilder site(out, options);
  for (int n = 1; n <= 3; ++n) site.AddGame(Game(n, {Player(1, "A", 1)}));
  site.Finish();
  EXPECT_TRUE(out.files.count("INDEX1.HTM"));
  EXPECT_FALSE(out.files.count("INDEX2.HTM"));  // page 2 is INDEX.HTM
  EXPECT_FALSE(out.files.count("INDEX3.HTM"));
  EXPECT_TRUE(out.files.count("INDEX5.HTM"));  // after a gap: not looked for
  EXPECT_TRUE(out.files.count("PLAYERS.HTM"));
  EXPECT_FALSE(out.files.count("PL000002.HTM"));
  EXPECT_FALSE(out.files.count("PL000003.HTM"));
}

TEST(SiteBuilderTest, NoGamesStillMakesASite) {
  MemoryWriter out;
  SiteBuilder site(out, {});
  site.Finish();
  EXPECT_TRUE(Has(out.files["INDEX.HTM"], "No game has been played yet."));
  EXPECT_TRUE(Has(out.files["RANKINGS.HTM"], "Nobody has played enough games yet."));
}

// The builder's ratings are those of the rating model applied to each
// game's sides, in game order.
TEST(SiteBuilderTest, RatingsFollowTheGamesInOrder) {
  MemoryWriter out;
  SiteOptions options;
  options.minimumGames = 1;
  SiteBuilder site(out, options);
  GamePlayer bot = Player(4, "Sarge", 50);
  bot.bot = true;
  GamePlayer spectator = Player(5, "Spec", 0);
  spectator.seconds = 0;
  site.AddGame(
      Game(1, {Player(1, "A", 10), Player(2, "B", 20), Player(3, "C", 10), bot, spectator}));
  GameView team = Game(2, {Player(1, "A", 3, 1), Player(2, "B", 1, 2), Player(3, "C", 9, 2)});
  team.teamGame = true;
  team.summary.teamGame = true;
  team.summary.redScore = 5;
  team.summary.blueScore = 2;
  site.AddGame(team);
  GameView tourney = Game(3, {Player(3, "C", 1), Player(1, "A", 7), Player(2, "B", 0)});
  tourney.tournament = true;
  site.AddGame(tourney);
  site.Finish();

  Rating a = InitialRating(), b = a, c = a;
  std::vector<Side> g1{{{&b}, 1}, {{&a}, 2}, {{&c}, 2}};
  RateGame(g1);
  std::vector<Side> g2{{{&a}, 1}, {{&b, &c}, 2}};
  RateGame(g2);
  std::vector<Side> g3{{{&a}, 1}, {{&c}, 2}};  // B, third, sat the tournament out
  RateGame(g3);
  for (auto [id, want] : {std::pair{1, a}, std::pair{2, b}, std::pair{3, c}}) {
    const std::optional<Rating> got = site.RatingOf({id});
    ASSERT_TRUE(got) << id;
    EXPECT_NEAR(got->mu, want.mu, 1e-9) << id;
    EXPECT_NEAR(got->sigma, want.sigma, 1e-9) << id;
  }
  EXPECT_FALSE(site.RatingOf({4}));  // the bot is not rated
  EXPECT_FALSE(site.RatingOf({5}));  // nor who took no part
  EXPECT_FALSE(Has(out.files["RANKINGS.HTM"], "Sarge"));
  EXPECT_TRUE(Has(out.files["PLAYERS.HTM"], "Sarge</span></a> <span class=\"badge\">bot</span>"));
}

TEST(SiteBuilderTest, SidesOfGame) {
  GameView ffa = Game(1, {Player(1, "A", 5), Player(2, "B", 9), Player(3, "C", 5)});
  std::vector<RatedSide> sides = SidesOfGame(ffa, false);
  ASSERT_EQ(sides.size(), 3u);
  EXPECT_EQ(sides[0].members[0].id, 2);
  EXPECT_EQ(sides[0].rank, 1);
  EXPECT_EQ(sides[1].rank, 2);
  EXPECT_EQ(sides[2].rank, 2);
  ffa.hasScores = false;  // frags rank it then
  ffa.players[0].frags = 20;
  EXPECT_EQ(SidesOfGame(ffa, false)[0].members[0].id, 1);

  GameView draw = Game(2, {Player(1, "A", 0, 1), Player(2, "B", 0, 2)});
  draw.teamGame = true;
  draw.summary.redScore = draw.summary.blueScore = 4;
  sides = SidesOfGame(draw, false);
  ASSERT_EQ(sides.size(), 2u);
  EXPECT_EQ(sides[0].rank, 1);
  EXPECT_EQ(sides[1].rank, 1);

  GameView alone = Game(3, {Player(1, "A", 3, 1), Player(2, "B", 0, 0)});
  alone.teamGame = true;
  EXPECT_TRUE(SidesOfGame(alone, false).empty());  // no blue team
  EXPECT_TRUE(SidesOfGame(Game(4, {Player(1, "A", 3)}), false).empty());
}

TEST(SiteBuilderTest, ATournamentIsThePairTheServerScored) {
  struct Case {
    const char* what;
    std::vector<GamePlayer> players;
    std::vector<std::pair<std::int64_t, int>> sides;  // key, rank
    std::string winner;
  };
  auto scored = [](GamePlayer p, int serverScore) {
    p.serverScore = serverScore;
    return p;
  };
  auto queued = [](GamePlayer p, int seconds) {
    p.spectator = true;
    p.seconds = seconds;
    return p;
  };
  auto stayed = [](GamePlayer p, int seconds) {
    p.seconds = seconds;
    return p;
  };
  const Case cases[] = {
      {"the server's scores win over frags, and a queued spectator with more is no player",
       {scored(Player(1, "A", 9), 2), scored(Player(2, "B", 1), 5),
        queued(Player(3, "C", 20), 900)},
       {{1, 2}, {2, 1}},
       "B"},
      {"a tie of the server's scores names no winner",
       {scored(Player(1, "A", 9), 3), scored(Player(2, "B", 1), 3)},
       {{1, 1}, {2, 1}},
       ""},
      {"without scores: the two who played longest, by score",
       {stayed(Player(1, "A", 9), 10), stayed(Player(2, "B", 1), 300),
        stayed(Player(3, "C", 4), 200), queued(Player(4, "D", 0), 600)},
       {{2, 2}, {3, 1}},
       "C"},
  };
  for (const Case& c : cases) {
    GameView game = Game(1, c.players);
    game.tournament = true;
    std::vector<std::pair<std::int64_t, int>> sides;
    for (const RatedSide& side : SidesOfGame(game, false)) {
      ASSERT_EQ(side.members.size(), 1u) << c.what;
      sides.emplace_back(side.members[0].id, side.rank);
    }
    std::sort(sides.begin(), sides.end());
    EXPECT_EQ(sides, c.sides) << c.what;
    SetWinner(game);
    EXPECT_EQ(game.summary.winner, c.winner) << c.what;
  }
}

TEST(SiteBuilderTest, TwoPersonsOfOneKeyAreOneGameAndOneCompetitor) {
  // Two bots of one name: two lines of the game, one player of the site.
  GameView game = Game(1, {Player(1, "A", 5), Player(2, "Crash", 3), Player(2, "Crash", 1)});
  game.players[2].slot = 3;
  const std::vector<RatedSide> sides = SidesOfGame(game, false);
  ASSERT_EQ(sides.size(), 2u);
  EXPECT_EQ(sides[1].members[0].id, 2);
  MemoryWriter out;
  SiteOptions options;
  options.minimumGames = 1;
  SiteBuilder site(out, options);
  site.AddGame(game);
  site.Finish();
  const std::string career = out.files[CareerPath({2})];
  EXPECT_TRUE(Has(career, "<li>Games<b>1</b>")) << career;
  EXPECT_TRUE(Has(career, "<li>Frags<b>4</b>")) << career;
}

TEST(SiteBuilderTest, CareerRivalsAndLastGames) {
  MemoryWriter out;
  SiteOptions options;
  options.lastGames = 2;
  SiteBuilder site(out, options);
  for (int n = 1; n <= 3; ++n) {
    GameView g = Game(n, {Player(1, "^1Ann", 5), Player(2, "Bob", 3), Player(3, "Cid", 1)});
    g.kills = {{0, 1, 4}, {n, 0, 0}, {0, 0, 0}};
    g.players[0].weapons = {{"Rail gun", 5, 1}};
    g.players[0].medals[kMedalRail - 1] = 1;
    site.AddGame(g);
  }
  site.Finish();
  const std::string& ann = out.files["PLAYERS/P0000001.HTM"];
  // Bob killed her 1 + 2 + 3 times; she killed Cid 12 times.
  EXPECT_TRUE(
      Has(ann, "Nemesis (killed him most): <span class=\"pn\" title=\"Bob\">Bob</span>, 6 times"));
  EXPECT_TRUE(Has(ann, "Favourite victim: <span class=\"pn\" title=\"Cid\">Cid</span>, 12 times"));
  EXPECT_TRUE(Has(ann, "<td>Rail gun</td><td class=\"n\">15</td><td class=\"n\">3</td>"));
  EXPECT_TRUE(Has(ann, "<b>Rail gun</b> \xC3\x97 3"));
  EXPECT_LT(ann.find(">3</a>"), ann.find(">2</a>"));
  // Only the last two games (her awards name the game of each best).
  EXPECT_FALSE(Has(ann.substr(ann.find("<h2>Last games")), "00000001.LOG"));
}

// A career sums each game's facts of him, also across runs through the
// cache: accuracy per weapon, damage, flags of capture the flag games only,
// pickups, suicides by kind and the names he used.
TEST(SiteBuilderTest, CareerSumsTheFactsOfEveryGame) {
  auto game = [](std::int64_t number, const std::string& name, bool ctf) {
    GamePlayer a = Player(1, name, 5, 1);
    a.accuracy = {{"R.Launcher", 100, 40, 3, 1}};
    a.hasDamage = true;
    a.damageGiven = 1000;
    a.damageTaken = 500;
    a.flagTakes = 2;
    a.flagCaptures = 1;
    a.items = {{"Mega health", 3}};
    a.suicideKinds = {{"Falling", 1}};
    GameView g = Game(number, {a, Player(2, "B", 1, 2)});
    g.teamGame = g.summary.teamGame = g.ctf = ctf;
    return g;
  };
  MemorySiteCache cache;
  MemoryWriter out;
  {
    SiteBuilder first(out, {}, cache, true);
    first.AddGame(game(1, "Ann", true));
    first.Finish();
  }
  {
    SiteBuilder next(out, {}, cache, false);
    next.AddGame(game(2, "Annie", false));
    next.AddGame(game(3, "Annie", true));
    next.Finish();
  }
  const std::string& career = out.files["PLAYERS/P0000001.HTM"];
  EXPECT_TRUE(Has(career,
                  "<td>R.Launcher</td><td class=\"n\">300</td><td class=\"n\">120</td>"
                  "<td class=\"n\">40.0%</td><td class=\"n\">9</td><td class=\"n\">3</td>"));
  EXPECT_TRUE(Has(career, "<li>Given<b>3000</b></li><li>Taken<b>1500</b></li>"));
  // Flags of the two capture the flag games alone.
  EXPECT_TRUE(Has(career,
                  "<tr><td class=\"n\">4</td><td class=\"n\">2</td><td class=\"n\">0</td>"
                  "<td class=\"n\">0</td></tr>"));
  EXPECT_TRUE(Has(career, "Over 2 capture the flag games."));
  EXPECT_TRUE(Has(career, "<td>Mega health</td><td class=\"n\">9</td>"));
  EXPECT_TRUE(Has(career, "<td>Falling</td><td class=\"n\">3</td>"));
  EXPECT_LT(career.find("title=\"Annie\">Annie</span></td><td class=\"n\">2</td>"),
            career.find("title=\"Ann\">Ann</span></td><td class=\"n\">1</td>"));
  // A player of one name lists none.
  EXPECT_FALSE(Has(out.files["PLAYERS/P0000002.HTM"], "Names used"));
}

// An Urban Terror career sums his games read by its rules, across runs over
// the cache: kills, assists, hits by region, flags with the fastest capture,
// rounds won of the rounds played, and the best streak with its game. A game
// of another kind adds nothing, and a player of none shows no such section.
TEST(SiteBuilderTest, AnUrbanTerrorCareerSumsItsGamesAcrossRuns) {
  auto game = [](std::int64_t number, bool urt, int streak, int captureMs) {
    GamePlayer a = Player(1, "Ann", 5, 1);
    a.kills = 6;
    a.deaths = 2;
    a.assists = 3;
    a.hitRegions = {{"Head", 2}, {"Torso", 6}};
    a.flagEvents = {1, 1, 0, 1};
    a.bestCaptureMs = captureMs;
    a.bestStreak = streak;
    a.roundsWon = 1;
    GameView g = Game(number, {a, Player(2, "Bob", 1, 2)});
    g.urbanTerror = urt;
    if (urt) g.rounds.resize(2);
    return g;
  };
  MemorySiteCache cache;
  MemoryWriter out;
  {
    SiteBuilder first(out, {}, cache, true);
    first.AddGame(game(1, true, 4, 20000));
    first.Finish();
  }
  {
    SiteBuilder next(out, {}, cache, false);
    next.AddGame(game(2, false, 9, 1000));
    next.AddGame(game(3, true, 5, 15500));
    next.AddGame(game(4, true, 5, 0));
    next.Finish();
  }
  const std::string& career = out.files["PLAYERS/P0000001.HTM"];
  const std::string section = career.substr(career.find("<h2>Urban Terror</h2>"));
  for (const char* piece :
       {"<li>Games<b>3</b></li><li>Kills<b>18</b></li><li>Deaths<b>6</b></li>"
        "<li>Assists<b>9</b></li><li>Headshots<b>25.0%</b></li>",
        "<li>Best streak<b>5</b><span class=\"muted\"><a href=\"../00000003.LOG/GLOBALS.HTM\">"
        "game 3</a></span></li><li>Rounds won<b>3 of 6</b></li>",
        "<li>Flags taken<b>3</b></li><li>Flags dropped<b>3</b></li><li>Flags returned<b>0</b>"
        "</li><li>Flags captured<b>3</b></li><li>Best capture<b>15.50 s</b></li>",
        "<td>Torso</td><td class=\"n\">18</td><td class=\"n\">75.0%</td>", "<svg class=\"body\""})
    EXPECT_TRUE(Has(section, piece)) << piece;
  // A career of no such game has no section.
  MemoryWriter other;
  SiteBuilder whole(other, {});
  whole.AddGame(game(1, false, 4, 20000));
  whole.Finish();
  EXPECT_FALSE(Has(other.files["PLAYERS/P0000001.HTM"], "Urban Terror"));
}

TEST(SiteBuilderTest, FromAGameRecord) {
  GameRecord record;
  ResetGame(record);
  record.mapName = "q3dm17";
  record.gameType = "Free For All";
  record.hasScores = true;
  record.startTime = 100;
  record.endTime = 700;
  PlayerRecord& a = record.players[0];
  a.inUse = 1;
  a.name = "^1Ann";
  a.score = 4;
  a.beginTime = 100;
  a.leaveTime = 700;
  a.killsByMod[kModRailgun] = 4;
  a.killsByPlayer[1] = 4;
  a.itemPickups[1] = 2;
  PlayerRecord& b = record.players[1];
  b.inUse = 1;
  b.name = "Bob";
  b.score = 1;
  b.deathsByMod[kModRailgun] = 4;
  b.suicidesByMod[1] = 1;
  b.killsByMod[1] = 1;
  GameView view = ViewOfRecord(record, 12);
  EXPECT_EQ(view.summary.dir, "00000012.LOG");
  EXPECT_EQ(view.summary.durationSeconds, 600);
  EXPECT_EQ(view.summary.winner, "^1Ann");
  ASSERT_EQ(view.players.size(), 2u);
  EXPECT_EQ(view.players[0].frags, 4);
  EXPECT_EQ(view.players[1].frags, 0);  // one kill, one suicide
  EXPECT_EQ(view.players[1].deaths, 4);
  EXPECT_EQ(view.players[1].suicides, 1);
  EXPECT_EQ(view.kills[0][1], 4);
  ASSERT_EQ(view.weapons.size(), 1u);
  EXPECT_EQ(view.weapons[0].kills, 4);
  ASSERT_EQ(view.items.size(), 1u);
  EXPECT_EQ(view.items[0].count, 2);
  // A tie at the top has no winner.
  record.players[1].score = 4;
  EXPECT_EQ(ViewOfRecord(record, 12).summary.winner, "");
}

}  // namespace
}  // namespace zrp::site
