// The modern site, built from a stream of game views in game-number order:
// each game's pages as it comes, then the index pages, players, careers,
// rankings, maps (and each map's pages, map_pages.h), awards (awards.h) and
// totals. What the pages are made of is folded into a SiteCache
// (site_cache.h) as the games come, so that the next run folds only the
// games after them and remakes only the pages they change: the new games',
// the careers of their players (and of those whose careers name a player
// who took a new name), the index pages, players, rankings (and the pages
// of each mode's rankings whose rows changed: site/modes.h), maps, the pages
// of their maps, the awards when they moved, and totals. In memory the
// builder keeps a bounded set of players (see kWorkingPlayers) and of maps,
// the maps' rows, the awards and the totals; the index, players and
// rankings pages are made from the cache at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "site/awards.h"
#include "site/rating.h"
#include "site/site_cache.h"
#include "site/site_totals.h"
#include "site/views.h"

namespace zrp::site {

// Where the pages go: `path` is below LOGS, with "/" between its parts
// ("00000007.LOG/GLOBALS.HTM"); `bytes` is the whole file.
class SiteWriter {
 public:
  virtual ~SiteWriter() = default;
  virtual void Write(std::string_view path, std::string_view bytes) = 0;
  // Whether a page of that path is there already (a writer that cannot
  // tell says no, and every page is made).
  virtual bool Has(std::string_view path) {
    (void)path;
    return false;
  }
  // Removes the page of that path, if there (a writer that cannot leaves it).
  virtual void Remove(std::string_view path) { (void)path; }
};

// The layout of the builder's cache records: a cache of another layout is
// made again from the games.
inline constexpr int kSiteCacheLayout = 7;

struct SiteOptions {
  std::size_t gamesPerPage = 100;
  std::size_t playersPerPage = 100;  // the players list
  int minimumGames = 10;             // to be listed in the rankings
  bool rankBots = false;             // bots are rated and listed too
  std::size_t lastGames = 20;        // per career page
  std::size_t ratingPoints = 500;    // the most recent steps of a career's chart
  std::size_t trendGames = 10;       // the trend: change over this many games
  // Games of fewer human players than this, or with no kill, are practice
  // games (IsPracticeGame); 0: no game is. The run sets it from MINHUMANS.
  int minHumans = 0;
  // Each page's data also as JSON beside it (json_pages.h); the run sets it
  // from SITEJSON.
  bool json = false;
  // The players hidden on their request, by number, sorted (site/forget.h).
  std::vector<std::int64_t> hidden;
};

// Whether `game` is a practice game under `minHumans` (0: none is): fewer
// human players who took part than `minHumans` (the slots of one player
// count once), or no kill of one player by
// another. A practice game has its pages, which name no winner, and counts
// nowhere else: not in the index (which says how many it leaves out), the
// careers, the ratings, the maps or the totals.
bool IsPracticeGame(const GameView& game, int minHumans);
// Sets `game.practice` by IsPracticeGame, and when it is one, clears its
// winner: the game as its pages show it. Returns `game.practice`.
bool MarkPracticeGame(GameView& game, int minHumans);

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

// The whole site from `source`, into a cache of its own in memory.
void BuildSite(GameSource& source, SiteWriter& out, const SiteOptions& options);

// A game's own pages: its GLOBALS.HTM, its players' nD.HTM and, when it has
// chat lines, its CHATLOG.HTM.
void WriteGamePages(SiteWriter& out, const GameView& game);

// Every game of `cache`'s index, newest first (the practice games too).
void ForEachCachedGame(SiteCache& cache, const std::function<void(const GameSummary&)>& each);
// The same, with whether the index lists it (a practice game it does not),
// as long as `each` returns true.
void ForEachNewestCachedGame(SiteCache& cache,
                             const std::function<bool(const GameSummary&, bool listed)>& each);

class MapPages;

class SiteBuilder {
 public:
  // At most this many players are kept in memory while games are folded;
  // the others wait in the cache.
  static constexpr std::size_t kWorkingPlayers = 1024;
  // ... and the kills of at most this many games. (A player in memory holds
  // at most his last rating steps and games: a few KB.)
  static constexpr std::size_t kGamesPerSave = 4096;

  // A builder over `cache`. `fresh`: the cache is emptied and the games
  // given are every game from the first; otherwise they are those after the
  // cache's last game, and only what they change is written.
  SiteBuilder(SiteWriter& out, const SiteOptions& options, SiteCache& cache, bool fresh);
  // A builder of a whole site over a cache in memory of its own.
  SiteBuilder(SiteWriter& out, const SiteOptions& options);
  ~SiteBuilder();

  // The next game, in game-number order: writes its pages (WriteGamePages)
  // and folds it into the cache.
  void AddGame(const GameView& game);
  // Writes the index pages, the players page, the careers due, the rankings,
  // maps and totals, the style sheet and the icon, and leaves the cache
  // ready to commit (the caller commits it, once the pages are written).
  void Finish();

  // A player's rating after the games given, none for one not rated.
  std::optional<Rating> RatingOf(PlayerKey key);

 private:
  struct Player;
  Player& Load(const GamePlayer& p);
  void Save(Player& player);
  // The pages of the games index that the games given change.
  void WriteIndexPages();
  // The pages of the players list that changed.
  void WritePlayersList();
  // Removes the pages of a paged list from page `from` on, as long as they
  // are there: what a longer list left.
  void RemovePagesFrom(std::string (*name)(std::size_t), std::size_t from);
  // Whether the rankings page lists him.
  bool Ranked(const PlayerSummary& player) const;
  void SaveAll();
  // Moves the ratings of `mode` by the game's sides (ModeOfGame, modes.h).
  void RateMode(const GameView& game, RatingMode mode, std::span<const RatedSide> sides);
  void WriteCareer(const CachedPlayer& cached);
  // The A to Z directory, the search indexes and the search page.
  void WriteDirectory();
  // Drops the pairs of player `id` beyond those kept (site/rivals.h), with
  // their pages.
  void TrimPairs(std::int64_t id);
  // The head-to-head pages the games given change (every one when fresh),
  // and removes those of pairs no longer listed.
  void WriteHeadToHeads();
  void RemoveHeadToHead(const PairCounts& pair);
  // Writes the pair's pages from page `from` on.
  void WriteHeadToHead(const PairCounts& pair, std::size_t from);
  // Writes the page unless the cache says it is there as it is.
  void WriteIfChanged(const std::string& path, std::string_view bytes);

  SiteWriter& out_;
  SiteOptions options_;
  std::unique_ptr<MemorySiteCache> ownCache_;
  SiteCache& cache_;
  const bool fresh_;
  // The working set of players, by number.
  std::unordered_map<std::int64_t, std::unique_ptr<Player>> players_;
  // Players of the games given (careers to write when not fresh), and those
  // of them whose name changed.
  std::unordered_set<std::int64_t> played_, renamed_;
  // The directory's letters whose pages the games given may change: those of
  // their players' names, old and new (every letter when fresh).
  std::unordered_set<std::size_t> letters_;
  // The pairs of the games given and the players whose rivals a trim
  // changed (when not fresh).
  std::unordered_set<std::int64_t> rivalsChanged_;
  std::set<std::pair<std::int64_t, std::int64_t>> pairsPlayed_;
  std::size_t gamesSinceSave_ = 0;
  // The games of the index before these (0 when fresh).
  std::size_t gamesBefore_ = 0;
  SiteTotals totals_;
  AwardBook awards_;
  std::unique_ptr<MapPages> maps_;
};

}  // namespace zrp::site
