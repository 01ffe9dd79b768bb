#include "site/modes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "model/tables.h"
#include "site/html_text.h"
#include "site/pages.h"
#include "site/rating.h"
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

GamePlayer Player(std::int64_t id, int score, int team = 0) {
  GamePlayer p;
  p.slot = static_cast<int>(id % 64);
  p.key.id = id;
  p.name = "P" + std::to_string(id);
  p.score = p.frags = score;
  p.team = team;
  p.seconds = 300;
  return p;
}

// A game of the type `type` of the game table, flagged as the record's view
// flags it.
GameView Game(std::int64_t number, const GameTypeEntry& type, std::vector<GamePlayer> players) {
  GameView g;
  g.summary.number = number;
  g.summary.dir = GameFolderName(number);
  g.summary.map = "q3dm17";
  g.summary.gameType = type.name;
  g.summary.players = static_cast<int>(players.size());
  g.summary.teamGame = g.teamGame = type.isTeamGame || type.isCTF;
  g.ctf = type.isCTF;
  g.tournament = type.isTournament;
  g.hasScores = true;
  for (const GamePlayer& p : players) {
    if (p.team == 1) g.summary.redScore += p.score;
    if (p.team == 2) g.summary.blueScore += p.score;
  }
  g.players = std::move(players);
  return g;
}

const GameTypeEntry& Ffa() { return GameType('0'); }
const GameTypeEntry& Duel() { return GameType('1'); }
const GameTypeEntry& Ctf() { return GameType('4'); }

TEST(ModesTest, ModeOfEachGameType) {
  struct Case {
    const GameTypeEntry& type;
    std::optional<RatingMode> mode;
  };
  const Case cases[] = {
      {GameType('0'), RatingMode::kFreeForAll},
      {GameType('1'), RatingMode::kDuel},
      {GameType('3'), RatingMode::kTeam},
      {GameType('4'), RatingMode::kTeam},
      {GameType('5'), RatingMode::kTeam},  // one flag
      {GameType('6'), std::nullopt},       // overload
      {GameType('x'), std::nullopt},
      {UrbanTerrorGameType(0), RatingMode::kFreeForAll},
      {UrbanTerrorGameType(1), std::nullopt},  // last man standing: no duel
      {UrbanTerrorGameType(3), RatingMode::kTeam},
      {UrbanTerrorGameType(4), RatingMode::kTeam},  // team survivor
      {UrbanTerrorGameType(6), RatingMode::kTeam},  // capture and hold
      {UrbanTerrorGameType(7), RatingMode::kTeam},
      {UrbanTerrorGameType(8), RatingMode::kTeam},   // bomb
      {UrbanTerrorGameType(9), std::nullopt},        // jump
      {UrbanTerrorGameType(10), RatingMode::kTeam},  // freeze tag
      {UrbanTerrorGameType(11), std::nullopt},       // gun game
  };
  for (const Case& c : cases) EXPECT_EQ(ModeOfGame(Game(1, c.type, {})), c.mode) << c.type.name;
}

// Games of several modes between the same players: each mode's rating is
// what its games alone make (a duel moves neither the team nor the
// free-for-all rating), a game of no mode moves none, and the overall one
// all of them. A whole build and one game a run give the same pages.
TEST(ModesTest, EachGameMovesItsModeAlone) {
  const std::vector<GameView> games = {
      Game(1, Ctf(), {Player(1, 3, 1), Player(2, 0, 2), Player(3, 1, 2)}),
      Game(2, Duel(), {Player(1, 1), Player(2, 9)}),
      Game(3, Ffa(), {Player(1, 9), Player(2, 5), Player(3, 7)}),
      Game(4, Duel(), {Player(1, 2), Player(2, 8)}),
      Game(5, UrbanTerrorGameType(11), {Player(3, 4), Player(1, 2)}),  // gun game
      Game(6, UrbanTerrorGameType(4), {Player(3, 5, 1), Player(2, 1, 2)}),
      Game(7, Ffa(), {Player(1, 9), Player(2, 5), Player(3, 7)}),
  };
  // What each mode's games alone make, and the overall rating.
  std::map<std::int64_t, std::array<Rating, kRatingModes>> want;
  std::map<std::int64_t, Rating> overall;
  std::map<std::int64_t, std::array<int, kRatingModes>> counts;
  for (const GameView& g : games) {
    const std::vector<RatedSide> sides = SidesOfGame(g, false);
    const std::optional<RatingMode> mode = ModeOfGame(g);
    for (bool inMode : {false, true}) {
      if (inMode && !mode) continue;
      std::vector<Side> rated;
      for (const RatedSide& s : sides) {
        Side& side = rated.emplace_back();
        side.rank = s.rank;
        for (PlayerKey k : s.members) {
          side.members.push_back(inMode ? &want[k.id][static_cast<std::size_t>(*mode)]
                                        : &overall[k.id]);
          if (inMode) ++counts[k.id][static_cast<std::size_t>(*mode)];
        }
      }
      RateGame(rated);
    }
  }
  // Player 3 played no duel; every one played a free-for-all and a team game.
  EXPECT_EQ(counts[3][static_cast<std::size_t>(RatingMode::kDuel)], 0);

  SiteOptions options;
  options.minimumGames = 2;
  MemoryWriter whole, runs;
  {
    SiteBuilder site(whole, options);
    for (const GameView& g : games) site.AddGame(g);
    site.Finish();
  }
  MemorySiteCache cache;
  for (std::size_t i = 0; i < games.size(); ++i) {
    SiteBuilder site(runs, options, cache, i == 0);
    site.AddGame(games[i]);
    site.Finish();
  }
  for (const auto& [path, bytes] : whole.files) EXPECT_EQ(runs.files[path], bytes) << path;

  auto row = [](RatingMode mode, int count, const Rating& r) {
    return "<tr><td><a href=\"../" + ModePageName(mode, 1) + "\">" + std::string(ModeName(mode)) +
           "</a></td><td class=\"n\">" + std::to_string(count) + "</td><td class=\"n\">" +
           Fixed(r.Conservative(), 2) + "</td><td class=\"n\">" + Fixed(r.mu, 2) +
           "</td><td class=\"n\">" + Fixed(r.sigma, 2) + "</td></tr>";
  };
  for (std::int64_t id = 1; id <= 3; ++id) {
    const std::string& career = whole.files.at(CareerPath({id}));
    EXPECT_TRUE(Has(career, "mu " + Fixed(overall[id].mu, 2))) << id;
    for (RatingMode mode : kAllModes) {
      const auto m = static_cast<std::size_t>(mode);
      const std::string name(ModeName(mode));
      if (counts[id][m] == 0) {
        EXPECT_FALSE(Has(career, ">" + name + "</a>")) << id << name;
        EXPECT_FALSE(Has(career, name + ": rating over time")) << id << name;
        continue;
      }
      EXPECT_TRUE(Has(career, row(mode, counts[id][m], want[id][m]))) << id << name;
      EXPECT_TRUE(Has(career, "<h3>" + name + ": rating over time</h3>")) << id << name;
    }
    // No place in a mode on the career: the rankings hold it.
    EXPECT_FALSE(Has(career, "#Rank")) << id;
  }
}

// A mode's rankings: its players by their rating of that mode, a page of
// `playersPerPage` at a time, ranked across the pages; bots left out; the
// overall rankings link to each mode's, and a mode nobody played says so.
TEST(ModesTest, ModePagesListTheirRowsAcrossPages) {
  std::vector<GamePlayer> players;
  for (std::int64_t id = 1; id <= 5; ++id) players.push_back(Player(id, static_cast<int>(10 * id)));
  players.back().bot = true;
  SiteOptions options;
  options.minimumGames = 1;
  options.playersPerPage = 2;
  MemoryWriter out;
  SiteBuilder site(out, options);
  site.AddGame(Game(1, Ffa(), players));
  site.AddGame(Game(2, Ffa(), {Player(1, 1), Player(2, 3)}));
  site.Finish();
  // The order a rating of free-for-all alone gives, best first.
  std::vector<std::int64_t> order;
  for (std::int64_t id = 1; id <= 4; ++id) order.push_back(id);
  auto value = [&](std::int64_t id) {
    const std::string& career = out.files.at(CareerPath({id}));
    const std::string cell = ">Free for all</a></td><td class=\"n\">";
    const std::size_t at = career.find(cell);
    EXPECT_NE(at, std::string::npos) << id;
    const std::size_t from = career.find("<td class=\"n\">", at + cell.size()) + 14;
    return std::stod(career.substr(from, career.find('<', from) - from));
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::int64_t a, std::int64_t b) { return value(a) > value(b); });
  const std::vector<std::string> pages = {"RANKFFA.HTM", "RF000002.HTM"};
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::string& page = out.files.at(pages[i / 2]);
    EXPECT_TRUE(Has(page, "<tr><td class=\"n\">" + std::to_string(i + 1) +
                              "</td><td><a href=\"PLAYERS/P000000" + std::to_string(order[i]) +
                              ".HTM\">"))
        << i;
  }
  EXPECT_FALSE(out.files.count("RF000003.HTM"));
  EXPECT_FALSE(Has(out.files.at("RANKFFA.HTM"), "P0000005.HTM"));  // the bot
  EXPECT_TRUE(Has(out.files.at("RANKFFA.HTM"), "Page 1 of 2"));
  EXPECT_TRUE(Has(out.files.at("RANKFFA.HTM"), "href=\"RF000002.HTM\" rel=\"next\""));
  EXPECT_TRUE(Has(out.files.at("RF000002.HTM"), "href=\"RANKFFA.HTM\" rel=\"prev\""));
  EXPECT_TRUE(Has(out.files.at("RANKDUEL.HTM"), "Nobody has played enough games of this mode"));
  for (RatingMode mode : kAllModes) {
    EXPECT_TRUE(Has(out.files.at("RANKINGS.HTM"), "<a href=\"" + ModePageName(mode, 1) + "\">"))
        << ModeName(mode);
  }
  EXPECT_TRUE(Has(out.files.at("RF000002.HTM"), "<a href=\"RANKFFA.HTM\" aria-current=\"page\">"));
}

// One-game runs over sites of more and more players: a run writes the
// careers of the game's players alone, and of the rankings per mode only
// the pages of the game's mode whose rows changed, however many players the
// site holds. The pages equal a whole build's.
TEST(ModesTest, AOneGameRunWritesTheModePagesItChanges) {
  std::vector<std::set<std::string>> seen;
  for (int many : {24, 240}) {
    SiteOptions options;
    options.minimumGames = 1;
    options.playersPerPage = 10;
    std::vector<GameView> games;
    auto add = [&](const GameTypeEntry& type, std::vector<GamePlayer> players) {
      games.push_back(Game(static_cast<std::int64_t>(games.size()) + 1, type, std::move(players)));
    };
    // 1 and 2 lead every free-for-all; the others play one each.
    for (int i = 0; i < many; i += 4) {
      std::vector<GamePlayer> players{Player(1, 50), Player(2, 40)};
      for (int j = 0; j < 4; ++j) players.push_back(Player(3 + i + j, 10 - j));
      add(Ffa(), players);
    }
    for (int i = 0; i < 3; ++i) add(Duel(), {Player(1, 5), Player(2, 3)});
    add(Duel(), {Player(3, 5), Player(4, 3)});
    MemorySiteCache cache;
    MemoryWriter site;
    {
      SiteBuilder first(site, options, cache, true);
      for (const GameView& g : games) first.AddGame(g);
      first.Finish();
    }
    std::set<std::string> written;
    for (const GameTypeEntry* type : {&Duel(), &Ffa()}) {
      add(*type, {Player(1, 5), Player(2, 3)});
      site.written.clear();
      {
        SiteBuilder more(site, options, cache, false);
        more.AddGame(games.back());
        more.Finish();
      }
      for (const std::string& path : site.written) {
        const bool modePage = path.starts_with("RANK") && path != "RANKINGS.HTM";
        const bool laterPage = path.starts_with("R") && path != "RANKINGS.HTM" && path.size() == 12;
        if (modePage || laterPage || path.starts_with("PLAYERS/P")) {
          written.insert(std::string(type->name) + ": " + path);
        }
      }
    }
    MemoryWriter whole;
    {
      SiteBuilder full(whole, options);
      for (const GameView& g : games) full.AddGame(g);
      full.Finish();
    }
    for (const auto& [path, bytes] : whole.files) EXPECT_EQ(site.files[path], bytes) << path;
    EXPECT_TRUE(whole.files.count(many > 100 ? "RF000024.HTM" : "RF000003.HTM")) << many;
    seen.push_back(written);
  }
  const std::set<std::string> want = {
      "Tournament Deathmatch: PLAYERS/P0000001.HTM", "Tournament Deathmatch: PLAYERS/P0000002.HTM",
      "Tournament Deathmatch: RANKDUEL.HTM",         "FFA / Deathmatch: PLAYERS/P0000001.HTM",
      "FFA / Deathmatch: PLAYERS/P0000002.HTM",      "FFA / Deathmatch: RANKFFA.HTM"};
  EXPECT_EQ(seen[0], want);
  EXPECT_EQ(seen[1], want);
}

}  // namespace
}  // namespace zrp::site
