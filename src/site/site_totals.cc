/*
 * Sums up the folded games per map and for the whole server, and turns the sums into what the
 * pages show. Load takes the sums from two cache records, Add grows them by one game and Save
 * writes them back. Load overwrites the running totals with what it reads, so it has to come
 * before the first Add. MapRows and Totals build their results anew on each call and leave the
 * sums as they are.
 */
#include "site/site_totals.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "site/cache_record.h"
#include "site/html_text.h"

namespace zrp::site {

namespace {

constexpr std::string_view kMapsRecord = "maps";
constexpr std::string_view kTotalsRecord = "totals";

}  // namespace

// The records carry no field names, so the reads must follow the order of Save's writes exactly; a
// field added to one belongs at the same place in the other. A record the cache lacks leaves its
// part untouched.
void SiteTotals::Load(SiteCache& cache) {
  if (std::optional<std::string> bytes = cache.Get(kMapsRecord)) {
    Decoder d(*bytes);
    for (std::size_t n = d.Count(); n > 0; --n) {
      Map map;
      map.row.map = d.Text();
      map.row.games = d.Small();
      map.row.kills = d.Small();
      map.row.seconds = d.Small();
      GetTexts(d, map.winners);
      for (std::size_t k = d.Count(); k > 0; --k) {
        // The key is read in a statement of its own because an assignment evaluates its right side
        // first: with both reads in one line, the shown name would become the key.
        std::string plain = d.Text();
        map.shown[std::move(plain)] = d.Text();
      }
      std::string name = map.row.map;
      maps_[std::move(name)] = std::move(map);
    }
  }
  if (std::optional<std::string> bytes = cache.Get(kTotalsRecord)) {
    Decoder d(*bytes);
    totals_.games = d.Int();
    totals_.kills = d.Int();
    totals_.suicides = d.Int();
    totals_.seconds = d.Int();
    GetMedals(d, totals_.medals);
    GetTexts(d, weaponTotals_);
    GetTexts(d, itemTotals_);
    practiceGames_ = d.Int();
  }
}

void SiteTotals::Save(SiteCache& cache) const {
  Encoder maps;
  maps.Int(static_cast<std::int64_t>(maps_.size()));
  for (const auto& [name, map] : maps_) {
    maps.Text(map.row.map).Int(map.row.games).Int(map.row.kills).Int(map.row.seconds);
    PutTexts(maps, map.winners);
    maps.Int(static_cast<std::int64_t>(map.shown.size()));
    for (const auto& [plain, shown] : map.shown) maps.Text(plain).Text(shown);
  }
  cache.Put(kMapsRecord, maps.bytes());
  Encoder totals;
  totals.Int(totals_.games).Int(totals_.kills).Int(totals_.suicides).Int(totals_.seconds);
  PutMedals(totals, totals_.medals);
  PutTexts(totals, weaponTotals_);
  PutTexts(totals, itemTotals_);
  totals.Int(practiceGames_);
  cache.Put(kTotalsRecord, totals.bytes());
}

void SiteTotals::Add(const GameView& game, const std::vector<bool>& won) {
  Map& map = maps_[game.summary.map];
  map.row.map = game.summary.map;
  ++map.row.games;
  map.row.seconds += game.summary.durationSeconds;
  for (const WeaponCount& w : game.weapons) {
    // One count feeds the map, the server and the weapon, so the server's kills stay equal to the
    // sum over its weapons.
    map.row.kills += w.kills;
    totals_.kills += w.kills;
    weaponTotals_[w.weapon] += w.kills;
  }
  for (std::size_t i = 0; i < game.players.size(); ++i) {
    if (!won[i]) continue;
    const std::string plain = PlainName(game.players[i].name);
    // Winners whose names have the same plain form share one count, and the name drawn is that of
    // the win folded last. `won` needs an entry for each player of the game.
    ++map.winners[plain];
    map.shown[plain] = game.players[i].name;
  }
  for (const CountRow& item : game.items) itemTotals_[item.label] += item.count;
  ++totals_.games;
  totals_.seconds += game.summary.durationSeconds;
  for (const GamePlayer& p : game.players) {
    totals_.suicides += p.suicides;
    for (int m = 0; m < kMedalCount; ++m) totals_.medals[m] += p.medals[m];
  }
}

std::vector<MapRow> SiteTotals::MapRows() const {
  std::vector<MapRow> maps;
  for (const auto& [name, map] : maps_) {
    MapRow row = map.row;
    std::vector<std::pair<std::string, std::int64_t>> winners(map.winners.begin(),
                                                              map.winners.end());
    // The winners start in the order of their plain names, and the stable sort keeps that order
    // among equals: A 1, B 3, C 3 becomes B, C, A.
    std::stable_sort(winners.begin(), winners.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (auto& [plain, count] : winners) {
      const auto shown = map.shown.find(plain);
      row.winners.push_back(
          {shown != map.shown.end() ? shown->second : std::string(), static_cast<int>(count)});
    }
    maps.push_back(std::move(row));
  }
  return maps;
}

TotalsView SiteTotals::Totals(std::int64_t players) const {
  // The weapons and items are appended to a copy, so a second call does not list them twice.
  TotalsView totals = totals_;
  totals.players = players;
  for (const auto& [weapon, count] : weaponTotals_) totals.weapons.push_back({weapon, count});
  for (const auto& [item, count] : itemTotals_) totals.items.push_back({item, count});
  return totals;
}

}  // namespace zrp::site
