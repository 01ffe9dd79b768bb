// What the modern site's builder keeps between runs, so that a run that adds
// a few games folds only those and remakes only the pages they change: each
// game's row of the index, each player's totals (a small summary for the
// players page and rankings, and his details for his career page), the maps
// and the server's totals, and a header that says which games are folded
// and from what. The builder's records are opaque bytes here; the store
// keeps them in a file of their own (store/site_cache_db.h), the tests in
// memory. Nothing in it is the only copy of anything: a cache that is
// missing, damaged or of other settings is made again from the games.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zrp::site {

struct CacheHeader {
  std::string key;            // the program and settings the pages were made with
  std::int64_t lastGame = 0;  // games 1..lastGame are folded
  std::string fingerprint;    // of game lastGame as the store held it
};

// A player's row in the rankings of one mode (a number the cache does not
// read): the value they sort by, best first, and a digest of what his row
// shows.
struct ModeListing {
  int mode = 0;
  double value = 0;
  std::uint64_t shown = 0;
};

struct CachedPlayer {
  std::int64_t id = 0;
  std::string name;     // his name as shown now (for the careers that name him)
  std::string summary;  // small: the players page and the rankings read it
  std::string detail;   // his career's details
  // The players his career names as nemesis and favourite victim (0 none)
  // and their kills, as UpdateRivals worked them out last; PutPlayer leaves
  // them as they are.
  std::int64_t nemesis = 0, victim = 0;
  int nemesisKills = 0, victimKills = 0;
  std::int64_t frags = 0;  // the players list's order: frags descending, then id
  bool ranked = false;     // listed on the rankings page
  bool hidden = false;     // hidden on his request: in no list (site/forget.h)
  // The rankings per mode that list him; PutPlayer replaces them (the reads
  // of him need not give them).
  std::vector<ModeListing> modes;
  // SummaryDigest(summary), as the walks of the list and the rankings read
  // it back; PutPlayer works it out itself.
  std::uint64_t shown = 0;
};

// What the cache keeps of two players who met (a < b, by player number):
// the games they both took part in, the kills each way, the wins of each
// against the other, the last game they met in, and how many of their games
// their head-to-head pages were last written with (0: they have none).
struct PairCounts {
  std::int64_t a = 0, b = 0;
  int games = 0;
  int killsAB = 0, killsBA = 0;  // a's kills of b, b's kills of a
  int winsA = 0, winsB = 0;
  std::int64_t lastGame = 0;
  std::int64_t shownGames = 0;
};

// A digest of a player's summary (FNV-1a): what a page listing him shows of
// him changed when it changed.
std::uint64_t SummaryDigest(std::string_view summary);

class SiteCache {
 public:
  virtual ~SiteCache() = default;

  // The header of the last committed state; none when there is none.
  virtual std::optional<CacheHeader> Header() = 0;
  // Starts changing the cache; `fresh` empties it first.
  virtual void Start(bool fresh) = 0;
  // Makes everything since Start the committed state, under `header`.
  virtual void Commit(const CacheHeader& header) = 0;

  virtual void PutGame(std::int64_t number, std::string_view row) = 0;
  // Every game's row, newest first.
  virtual void ForEachGame(const std::function<void(std::int64_t, std::string_view)>& each) = 0;
  // The rows of the newest `count` games (every game when negative), newest
  // first: what a run reads of the index, which only grows at its newest end.
  // The walk stops early where `each` returns false.
  virtual void ForEachNewestGame(
      std::int64_t count, const std::function<bool(std::int64_t, std::string_view)>& each) = 0;

  // False when the player is not kept; `withDetail` false leaves it empty.
  virtual bool GetPlayer(std::int64_t id, bool withDetail, CachedPlayer& player) = 0;
  virtual void PutPlayer(const CachedPlayer& player) = 0;
  // The players not hidden.
  virtual std::int64_t PlayerCount() = 0;
  // Every player in the order of their numbers; `withDetail` as above.
  virtual void ForEachPlayer(bool withDetail,
                             const std::function<void(const CachedPlayer&)>& each) = 0;
  // The players whose careers name `id` as nemesis or victim.
  virtual std::vector<std::int64_t> PlayersNaming(std::int64_t id) = 0;
  // The players at positions [first, first + count) of the players list's
  // order (frags descending, then id; the hidden left out): their ids, names
  // and summaries alone.
  virtual void ForEachListedPlayer(std::int64_t first, std::int64_t count,
                                   const std::function<void(const CachedPlayer&)>& each) = 0;
  // The digests of the players' summaries (`shown`) in the list's order.
  virtual void ForEachListedDigest(const std::function<void(std::uint64_t)>& each) = 0;
  // The players put as ranked, in the order of their numbers, with what
  // ForEachListedPlayer gives of them.
  virtual void ForEachRankedPlayer(const std::function<void(const CachedPlayer&)>& each) = 0;
  // The rankings of mode `mode`, in their order (value descending, then id):
  // how many they list, the digests of their rows, and the players at
  // positions [first, first + count) with what ForEachListedPlayer gives.
  virtual std::int64_t ModeListed(int mode) = 0;
  virtual void ForEachModeDigest(int mode, const std::function<void(std::uint64_t)>& each) = 0;
  virtual void ForEachModePlayer(int mode, std::int64_t first, std::int64_t count,
                                 const std::function<void(const CachedPlayer&)>& each) = 0;

  // Who killed whom: adds `kills` to the kills of `killer` on `victim`.
  virtual void AddKills(std::int64_t killer, std::int64_t victim, int kills) = 0;
  // Works out player `id`'s nemesis (who killed him most) and favourite
  // victim (whom he killed most) from the kills: the most kills, the
  // smallest player number of those equal. UpdateAllRivals does it for
  // every player.
  virtual void UpdateRivals(std::int64_t id) = 0;
  virtual void UpdateAllRivals() = 0;

  // Two players who met: adds `delta`'s games, kills and wins to the pair
  // (a < b; made when not kept), sets its last game to `game` and keeps
  // `row` as the builder's record of that game of theirs.
  virtual void AddPairGame(const PairCounts& delta, std::int64_t game, std::string_view row) = 0;
  // Every pair kept of player `id`, in the order of his rivals: the most
  // games together, then the one met last, then the smaller pair.
  virtual std::vector<PairCounts> PairsOf(std::int64_t id) = 0;
  // Forgets the pair and its games.
  virtual void RemovePair(std::int64_t a, std::int64_t b) = 0;
  virtual void SetPairShown(std::int64_t a, std::int64_t b, std::int64_t shownGames) = 0;
  // The games of the pair, newest first: the game's number, the pair's
  // record of it and the game's record (as PutGame was given it). The walk
  // stops early where `each` returns false.
  virtual void ForEachPairGame(
      std::int64_t a, std::int64_t b,
      const std::function<bool(std::int64_t, std::string_view, std::string_view)>& each) = 0;

  // Small records by name (the maps, the totals).
  virtual std::optional<std::string> Get(std::string_view name) = 0;
  virtual void Put(std::string_view name, std::string_view bytes) = 0;
};

// A cache in memory, for tests and for a builder given none.
class MemorySiteCache : public SiteCache {
 public:
  std::optional<CacheHeader> Header() override { return header_; }
  void Start(bool fresh) override;
  void Commit(const CacheHeader& header) override { header_ = header; }
  void PutGame(std::int64_t number, std::string_view row) override { games_[number] = row; }
  void ForEachGame(const std::function<void(std::int64_t, std::string_view)>& each) override;
  void ForEachNewestGame(std::int64_t count,
                         const std::function<bool(std::int64_t, std::string_view)>& each) override;
  bool GetPlayer(std::int64_t id, bool withDetail, CachedPlayer& player) override;
  void PutPlayer(const CachedPlayer& player) override;
  std::int64_t PlayerCount() override { return static_cast<std::int64_t>(ListOrder().size()); }
  void ForEachPlayer(bool withDetail,
                     const std::function<void(const CachedPlayer&)>& each) override;
  std::vector<std::int64_t> PlayersNaming(std::int64_t id) override;
  void ForEachListedPlayer(std::int64_t first, std::int64_t count,
                           const std::function<void(const CachedPlayer&)>& each) override;
  void ForEachListedDigest(const std::function<void(std::uint64_t)>& each) override;
  void ForEachRankedPlayer(const std::function<void(const CachedPlayer&)>& each) override;
  std::int64_t ModeListed(int mode) override;
  void ForEachModeDigest(int mode, const std::function<void(std::uint64_t)>& each) override;
  void ForEachModePlayer(int mode, std::int64_t first, std::int64_t count,
                         const std::function<void(const CachedPlayer&)>& each) override;
  void AddKills(std::int64_t killer, std::int64_t victim, int kills) override {
    kills_[{killer, victim}] += kills;
  }
  void UpdateRivals(std::int64_t id) override;
  void UpdateAllRivals() override;
  void AddPairGame(const PairCounts& delta, std::int64_t game, std::string_view row) override;
  std::vector<PairCounts> PairsOf(std::int64_t id) override;
  void RemovePair(std::int64_t a, std::int64_t b) override;
  void SetPairShown(std::int64_t a, std::int64_t b, std::int64_t shownGames) override;
  void ForEachPairGame(
      std::int64_t a, std::int64_t b,
      const std::function<bool(std::int64_t, std::string_view, std::string_view)>& each) override;
  std::optional<std::string> Get(std::string_view name) override;
  void Put(std::string_view name, std::string_view bytes) override {
    records_[std::string(name)] = bytes;
  }

 private:
  std::vector<const CachedPlayer*> ListOrder() const;
  // The players of mode `mode`'s rankings in their order, with their rows.
  std::vector<std::pair<const CachedPlayer*, const ModeListing*>> ModeOrder(int mode) const;

  std::optional<CacheHeader> header_;
  std::map<std::int64_t, std::string> games_;
  std::map<std::int64_t, CachedPlayer> players_;
  std::map<std::pair<std::int64_t, std::int64_t>, int> kills_;  // (killer, victim)
  std::map<std::pair<std::int64_t, std::int64_t>, PairCounts> pairs_;
  std::map<std::pair<std::int64_t, std::int64_t>, std::map<std::int64_t, std::string>> pairGames_;
  // The pairs of each player.
  std::map<std::int64_t, std::set<std::pair<std::int64_t, std::int64_t>>> pairsOf_;
  std::map<std::string, std::string, std::less<>> records_;
};

}  // namespace zrp::site
