// A page per map of the modern site: its games, paged as the index is
// (numbered from the oldest, so that a new game changes the newest page
// only, and once per page the one before it), its time played, its leaders
// (frags, wins, and K/D after a minimum of games there) and its records
// (the most frags in one game there, the best kill streak, the longest
// game). One map is one map whatever the letter case of its name; maps are
// numbered in the order first played ("MAPS/M0000001.HTM", its older games
// pages "MAPS/M0000001/G0000001.HTM").
//
// What the pages are made of is kept in the site cache: the maps' names, per
// map a small record (its counts, its leaders and records: bounded lists),
// a record per page of its games (the rows) and a record per player who
// played it (his counts there, which place him among the leaders). A run
// reads the records of the maps and players of its games alone. The leaders
// by frags and by wins only grow, so their bounded lists are exact; the K/D
// list keeps kLeadersKept players for the kLeadersShown it shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "site/site_builder.h"

namespace zrp::site {

class MapPages {
 public:
  static constexpr std::size_t kLeadersShown = 10;
  static constexpr std::size_t kLeadersKept = 50;
  static constexpr std::size_t kRecordPlaces = 3;
  // Maps in memory at once while games are folded; the others wait in the cache.
  static constexpr std::size_t kWorkingMaps = 64;

  // Over `cache`, which the builder started (emptied when `fresh`).
  MapPages(SiteCache& cache, const SiteOptions& options, bool fresh);
  ~MapPages();

  // Folds in a game that counts (no practice game); `won[i]`: its player i won.
  void Add(const GameView& game, const std::vector<bool>& won);
  // Writes the pages of the maps that the games given changed, and puts
  // their records into the cache (the caller commits it).
  void Finish(SiteWriter& out);
  // The page of the map named `map` below LOGS, empty for a map not folded.
  std::string PageOf(std::string_view map) const;

  struct Leader {
    std::int64_t player = 0;
    std::string name;
    bool bot = false;
    std::int64_t games = 0, wins = 0, frags = 0, deaths = 0;
  };
  struct Record {
    std::int64_t player = 0;  // 0: the game's, not a player's
    std::string name;
    bool bot = false;
    std::int64_t value = 0;
    GameSummary game;  // number, dir, started, type
  };
  struct Map;

 private:
  Map& Load(int number);
  void Save(int number, Map& map);

  SiteCache& cache_;
  SiteOptions options_;
  const bool fresh_;
  std::vector<std::string> folded_;                 // by number - 1
  std::map<std::string, int, std::less<>> byName_;  // folded name -> number
  bool namesChanged_ = false;
  std::map<int, std::unique_ptr<Map>> working_;
  // The maps the games given changed, with the first of their games pages due.
  std::map<int, std::size_t> due_;
};

// The page of map number `number` below LOGS ("MAPS/M0000001.HTM").
std::string MapPagePath(int number);

}  // namespace zrp::site
