// The maps' rows and the server's totals over the games folded so far: what
// the maps page and the totals page show. They are kept between runs as two
// records of the site cache, so that a run folds only the games it adds.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "site/site_cache.h"
#include "site/views.h"

namespace zrp::site {

class SiteTotals {
 public:
  // Reads what `cache` keeps (nothing when it keeps none).
  void Load(SiteCache& cache);
  // Puts them into `cache` (the caller commits it).
  void Save(SiteCache& cache) const;
  // Folds in `game`; `won[i]` tells whether its player i won.
  void Add(const GameView& game, const std::vector<bool>& won);

  std::int64_t games() const { return totals_.games; }
  // Counts a practice game: it is folded into nothing else.
  void AddPractice() { ++practiceGames_; }
  std::int64_t practiceGames() const { return practiceGames_; }
  // Each map, by name, with its winners, most wins first.
  std::vector<MapRow> MapRows() const;
  // The server's totals, of `players` players.
  TotalsView Totals(std::int64_t players) const;

 private:
  struct Map {
    MapRow row;
    std::map<std::string, std::int64_t> winners;  // by plain name
    std::map<std::string, std::string> shown;     // plain name -> the name as drawn
  };

  std::map<std::string, Map> maps_;
  TotalsView totals_;
  std::map<std::string, std::int64_t> weaponTotals_, itemTotals_;
  std::int64_t practiceGames_ = 0;
};

}  // namespace zrp::site
