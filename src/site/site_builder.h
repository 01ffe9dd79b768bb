// The modern site, built from a stream of game views in game-number order:
// each game's pages as it comes, then the index pages, players, careers,
// rankings, maps and totals. The builder keeps per player his totals, his
// last games and a bounded rating history; per game a few dozen bytes (the
// texts of the careers' game lists); of the index one page of rows at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "site/rating.h"
#include "site/views.h"

namespace zrp::site {

// Where the pages go: `path` is below LOGS, with "/" between its parts
// ("00000007.LOG/GLOBALS.HTM"); `bytes` is the whole file.
class SiteWriter {
 public:
  virtual ~SiteWriter() = default;
  virtual void Write(std::string_view path, std::string_view bytes) = 0;
};

struct SiteOptions {
  std::size_t gamesPerPage = 100;
  int minimumGames = 10;   // to be listed in the rankings
  bool rankBots = false;   // bots are rated and listed too
  std::size_t lastGames = 20;      // per career page
  std::size_t ratingPoints = 500;  // the most recent steps of a career's chart
  std::size_t trendGames = 10;     // the trend: change over this many games
};

// One side of a game for the rating: the players' keys (bots left out
// unless `rankBots`) and ranks. Free-for-all: every player by score (frags
// when the game keeps no scores), equal values sharing a rank; team games:
// the two teams by team score; a tournament: its two best players. Players
// who took no part at all (no time, kill, death or score) are left out.
struct RatedSide {
  std::vector<PlayerKey> members;
  int rank = 1;
};
std::vector<RatedSide> SidesOfGame(const GameView& game, bool rankBots);

// What the site is built from: every stored game, in game-number order, as
// views. The store's queries provide one; a site built from the games
// database alone provides another.
class GameSource {
 public:
  virtual ~GameSource() = default;
  // The number of games that Next will give.
  virtual std::size_t Count() = 0;
  // Fills `view` with the next game; false after the last.
  virtual bool Next(GameView& view) = 0;
};

class SiteBuilder;
// The whole site from `source`: a SiteBuilder given every game, finished.
void BuildSite(GameSource& source, SiteWriter& out, const SiteOptions& options);

class SiteBuilder {
 public:
  // `totalGames` is the number of games that AddGame will be given.
  SiteBuilder(SiteWriter& out, const SiteOptions& options, std::size_t totalGames);
  ~SiteBuilder();

  // The next game, in game-number order: writes its GLOBALS.HTM, its
  // players' nD.HTM and, when it has chat lines, its CHATLOG.HTM.
  void AddGame(const GameView& game);
  // Writes the index pages still due, the players page, every career page,
  // the rankings, maps and totals, the style sheet and the icon.
  void Finish();

  // The ratings so far, by player number (for tests and tools).
  const Rating* RatingOf(PlayerKey key) const;

 private:
  struct Player;
  struct Map;
  struct CareerEntry;
  struct GameBrief;
  void FlushIndexPage();
  std::uint32_t Intern(const std::string& text);

  SiteWriter& out_;
  SiteOptions options_;
  std::size_t totalGames_;
  std::size_t seen_ = 0;
  std::size_t indexPage_ = 0;               // the page being gathered
  std::vector<GameSummary> indexRows_;      // its rows, oldest first
  std::unordered_map<std::int64_t, std::unique_ptr<Player>> players_;
  std::map<std::string, Map> maps_;
  TotalsView totals_;
  std::map<std::string, std::int64_t> weaponTotals_, itemTotals_;
  // Every game's texts for the career pages (a few dozen bytes a game), and
  // the map and game type names they share.
  std::vector<GameBrief> briefs_;
  std::vector<std::string> texts_;
  std::map<std::string, std::uint32_t> textIds_;
};

}  // namespace zrp::site
