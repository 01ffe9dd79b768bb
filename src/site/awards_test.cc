#include "site/awards.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "site/help_page.h"
#include "site/record_view.h"
#include "site/site_builder.h"

namespace zrp::site {
namespace {

bool Has(const std::string& text, std::string_view piece) {
  return text.find(piece) != std::string::npos;
}

int Award(std::string_view id) {
  for (std::size_t i = 0; i < AwardTable().size(); ++i) {
    if (AwardTable()[i].id == id) return static_cast<int>(i);
  }
  ADD_FAILURE() << "no award " << id;
  return 0;
}

GamePlayer Player(std::int64_t id, std::string name, int frags) {
  GamePlayer p;
  p.slot = static_cast<int>(id);
  p.key.id = id;
  p.name = std::move(name);
  p.score = p.frags = frags;
  p.deaths = 1;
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
  if (g.players.size() > 1) g.kills[0][1] = 1;
  return g;
}

// Each record and tally reads its one fact of a game, and a game without
// that fact gives none.
TEST(Awards, EachRecordAndTallyReadsItsFact) {
  struct Case {
    const char* award;
    std::function<void(GameView&, GamePlayer&)> set;
    std::int64_t value;  // 0: not given
  };
  const Case cases[] = {
      {"streak", [](GameView&, GamePlayer& p) { p.bestStreak = 4; }, 4},
      {"frags", [](GameView&, GamePlayer& p) { p.frags = 7; }, 7},
      {"frags", [](GameView&, GamePlayer& p) { p.frags = -2; }, 0},
      {"flawless",
       [](GameView&, GamePlayer& p) {
         p.frags = 5;
         p.deaths = 0;
       },
       5},
      {"flawless", [](GameView&, GamePlayer& p) { p.frags = 5; }, 0},  // died once
      {"flawless",
       [](GameView&, GamePlayer& p) {
         p.frags = 5;
         p.deaths = 0;
         p.suicides = 1;
       },
       0},
      {"rail",
       [](GameView&, GamePlayer& p) {
         p.weapons = {{"Rail gun", 3, 9}};
       },
       3},
      {"rocket",
       [](GameView&, GamePlayer& p) {
         p.weapons = {{"Rocket launcher", 2, 0}, {"Rail gun", 5, 0}, {"Rocket splash", 1, 0}};
       },
       3},
      {"gauntlet",
       [](GameView&, GamePlayer& p) {
         p.weapons = {{"Gauntlet", 1, 0}};
       },
       1},
      {"captures",
       [](GameView& g, GamePlayer& p) {
         g.ctf = true;
         p.flagCaptures = 2;
       },
       2},
      {"captures", [](GameView&, GamePlayer& p) { p.flagCaptures = 2; }, 0},  // no CTF game
      {"fastcap", [](GameView&, GamePlayer& p) { p.bestCaptureMs = 12345; }, 12345},
      {"firstblood", [](GameView& g, GamePlayer& p) { g.firstBlood = p.slot; }, 1},
      {"firstblood", [](GameView& g, GamePlayer& p) { g.firstBlood = p.slot + 1; }, 0},
  };
  for (const Case& c : cases) {
    GameView game = Game(1, {});
    GamePlayer p = Player(1, "A", 0);
    c.set(game, p);
    CareerAwards career;
    career.Add(game, p, false, {});
    const CareerAward* line = career.Of(Award(c.award));
    EXPECT_EQ(line ? line->value : 0, c.value) << c.award << " " << c.value;
    if (line && AwardTable()[Award(c.award)].kind == AwardKind::kRecord) {
      EXPECT_EQ(line->game.number, 1) << c.award;
    }
  }
}

// A career keeps the best of each record (the smaller time for a capture)
// with its game, counts its tallies, and reaches each milestone once, in
// the game that brought it; a win run ends with any game not won. What it
// keeps reads back the same.
TEST(Awards, ACareerKeepsItsBestsAndReachesEachMilestoneOnce) {
  CareerAwards career;
  AwardProgress progress;
  std::map<std::string, int> changes;
  // Nine wins, a loss, then wins: ten in a row on game 20.
  for (int n = 1; n <= 120; ++n) {
    GameView game = Game(n, {});
    GamePlayer p = Player(1, "A", n == 3 ? 8 : n == 2 ? 12 : 1);
    p.bestCaptureMs = n == 1 ? 20000 : n == 2 ? 25000 : n == 3 ? 15000 : 0;
    game.firstBlood = n % 2 ? 1 : -1;
    const bool won = n != 10;
    progress.frags += p.frags;
    ++progress.games;
    progress.wins += won;
    for (int award : career.Add(game, p, won, progress))
      ++changes[std::string(AwardTable()[award].id)];
  }
  struct Case {
    const char* award;
    std::int64_t value, game;
  };
  for (const Case c : {Case{"frags", 12, 2}, Case{"fastcap", 15000, 3}, Case{"winrun10", 10, 20},
                       Case{"games100", 100, 100}, Case{"wins100", 100, 101},
                       Case{"frags100", 100, 82}, Case{"firstblood", 60, 0}}) {
    const CareerAward* line = career.Of(Award(c.award));
    ASSERT_TRUE(line) << c.award;
    EXPECT_EQ(line->value, c.value) << c.award;
    EXPECT_EQ(line->game.number, c.game) << c.award;
  }
  EXPECT_FALSE(career.Of(Award("frags1000")));
  for (const char* once : {"winrun10", "games100", "wins100", "frags100"}) {
    EXPECT_EQ(changes[once], 1) << once;
  }
  EXPECT_EQ(changes["frags"], 2);    // games 1 and 2
  EXPECT_EQ(changes["fastcap"], 2);  // games 1 and 3
  EXPECT_EQ(career.winRun(), 110);

  std::string bytes;
  career.Put(bytes);
  CareerAwards back;
  back.Read(bytes);
  std::string again;
  back.Put(again);
  EXPECT_EQ(again, bytes);
  EXPECT_EQ(back.Lines().size(), career.Lines().size());
}

// The site's part: a record's best five (equal values in the order reached,
// one line a player), a milestone's count with its first and latest holders,
// a tally's leaders as their counts grow; and the same after the cache.
TEST(Awards, TheBookKeepsTheBestFewAndCountsEveryHolder) {
  AwardBook book;
  const int frags = Award("frags"), fast = Award("fastcap"), games = Award("games100"),
            blood = Award("firstblood");
  auto take = [&](int award, std::int64_t player, std::int64_t value, std::int64_t game = 1) {
    CareerAward line{award, value, {}};
    line.game.number = game;
    book.Take(award, {player}, "P" + std::to_string(player), false, line);
  };
  const int values[] = {3, 5, 5, 1, 9, 5, 2};
  for (int i = 0; i < 7; ++i) take(frags, i + 1, values[i]);
  take(frags, 4, 6);  // player 4 betters his own
  for (int i = 0; i < 3; ++i) take(fast, i + 1, 30000 - i * 1000);
  for (int i = 1; i <= 30; ++i) take(games, i, 100, i);
  take(blood, 1, 2);
  take(blood, 2, 3);
  take(blood, 1, 3);  // equal to player 2's, later

  auto players = [](const std::vector<AwardBook::Holder>& list) {
    std::vector<std::int64_t> ids;
    for (const AwardBook::Holder& h : list) ids.push_back(h.player);
    return ids;
  };
  auto check = [&](const AwardBook& b) {
    EXPECT_EQ(players(b.Holders(frags)), (std::vector<std::int64_t>{5, 4, 2, 3, 6}));
    EXPECT_EQ(players(b.Holders(fast)), (std::vector<std::int64_t>{3, 2, 1}));
    EXPECT_EQ(b.HolderCount(games), 30);
    EXPECT_EQ(players(b.Holders(games)), (std::vector<std::int64_t>{1, 2, 3, 4, 5}));
    ASSERT_EQ(b.Latest(games).size(), AwardBook::kLatestHolders);
    EXPECT_EQ(b.Latest(games).front().player, 30);
    EXPECT_EQ(b.Latest(games).back().player, 11);
    EXPECT_EQ(players(b.Holders(blood)), (std::vector<std::int64_t>{2, 1}));
  };
  check(book);
  MemorySiteCache cache;
  book.Save(cache);
  AwardBook back;
  back.Load(cache);
  check(back);
  EXPECT_EQ(BuildAwardsPage(back), BuildAwardsPage(book));
}

// Through the builder: the awards page names the holder and his game, his
// career lists his awards, the help page gives every rule; a practice game
// and a bot win nothing.
TEST(Awards, ThePageTheCareerAndTheHelp) {
  class Writer : public SiteWriter {
   public:
    void Write(std::string_view path, std::string_view bytes) override {
      files[std::string(path)] = bytes;
    }
    std::map<std::string, std::string> files;
  } out;
  SiteOptions options;
  options.minHumans = 2;
  SiteBuilder site(out, options);
  GameView game = Game(1, {Player(1, "Ann", 3), Player(2, "Bob", 1), Player(3, "Bot", 20)});
  game.players[0].weapons = {{"Rail gun", 3, 0}};
  game.players[2].bot = true;
  game.players[2].weapons = {{"Rail gun", 20, 0}};
  site.AddGame(game);
  GameView practice = Game(2, {Player(1, "Ann", 30)});
  practice.players[0].weapons = {{"Rail gun", 30, 0}};
  site.AddGame(practice);
  site.Finish();

  const std::string& page = out.files[std::string(kAwardsPage)];
  const std::string rail =
      page.substr(page.find("id=\"rail\""), page.find("id=\"rocket\"") - page.find("id=\"rail\""));
  EXPECT_TRUE(Has(rail, "<a href=\"PLAYERS/P0000001.HTM\">")) << rail;
  EXPECT_TRUE(Has(rail,
                  "<td class=\"n\">3</td><td class=\"n\"><a "
                  "href=\"00000001.LOG/GLOBALS.HTM\">1</a></td>"))
      << rail;
  EXPECT_FALSE(Has(rail, "P0000003")) << rail;  // the bot
  EXPECT_FALSE(Has(rail, ">30<")) << rail;      // the practice game
  EXPECT_TRUE(Has(page, "id=\"frags10000\"") && Has(page, "Nobody yet."));

  const std::string& ann = out.files["PLAYERS/P0000001.HTM"];
  EXPECT_TRUE(Has(ann, "<h2>Awards</h2>"));
  EXPECT_TRUE(Has(ann, "<a href=\"../AWARDS.HTM#rail\">Rail master</a></td><td class=\"n\">3</td>"))
      << ann;
  EXPECT_FALSE(Has(out.files["PLAYERS/P0000003.HTM"], "<h2>Awards</h2>"));

  const std::string help = BuildHelpPage(options);
  for (const AwardEntry& entry : AwardTable()) {
    EXPECT_TRUE(Has(help, std::string(entry.name) + "</b>")) << entry.name;
    EXPECT_TRUE(Has(help, entry.rule)) << entry.name;
  }
}

}  // namespace
}  // namespace zrp::site
