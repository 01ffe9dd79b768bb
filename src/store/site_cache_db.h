// The modern site's cache (site/site_cache.h) in an SQLite file of its own
// ("DB/SITE.DB"). It is derived from the store and can always be made
// again, but a commit reaches the disk before it is taken for done (a crash
// of the system cannot leave it half written); a run killed before its
// commit leaves the state of the run before. Any fault of the
// file (damaged, of another version, unreadable) is thrown as a
// SiteCacheFault, so that the caller can remove it and build afresh.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "site/site_cache.h"
#include "store/store.h"

namespace zrp::store {

class SiteCacheFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SqliteSiteCache : public site::SiteCache {
 public:
  // Opens (creating when missing) the file `path` of `fs`, which must
  // outlive the cache; every file of it goes through `fs` (`turn`: as for
  // SqliteDb).
  SqliteSiteCache(FileSystem& fs, const std::string& path, std::recursive_mutex* turn = nullptr);
  // The same at the host path `path`, by SQLite's own file access (tests).
  explicit SqliteSiteCache(const std::string& path);
  ~SqliteSiteCache() override;

  std::optional<site::CacheHeader> Header() override;
  void Start(bool fresh) override;
  void Commit(const site::CacheHeader& header) override;
  void PutGame(std::int64_t number, std::string_view row) override;
  void ForEachGame(const std::function<void(std::int64_t, std::string_view)>& each) override;
  void ForEachNewestGame(std::int64_t count,
                         const std::function<bool(std::int64_t, std::string_view)>& each) override;
  bool GetPlayer(std::int64_t id, bool withDetail, site::CachedPlayer& player) override;
  void PutPlayer(const site::CachedPlayer& player) override;
  std::int64_t PlayerCount() override;
  void ForEachPlayer(bool withDetail,
                     const std::function<void(const site::CachedPlayer&)>& each) override;
  std::vector<std::int64_t> PlayersNaming(std::int64_t id) override;
  void ForEachListedPlayer(std::int64_t first, std::int64_t count,
                           const std::function<void(const site::CachedPlayer&)>& each) override;
  void ForEachListedDigest(const std::function<void(std::uint64_t)>& each) override;
  void ForEachRankedPlayer(const std::function<void(const site::CachedPlayer&)>& each) override;
  std::int64_t ModeListed(int mode) override;
  void ForEachModeDigest(int mode, const std::function<void(std::uint64_t)>& each) override;
  void ForEachModePlayer(int mode, std::int64_t first, std::int64_t count,
                         const std::function<void(const site::CachedPlayer&)>& each) override;
  void AddKills(std::int64_t killer, std::int64_t victim, int kills) override;
  void UpdateRivals(std::int64_t id) override;
  void UpdateAllRivals() override;
  void AddPairGame(const site::PairCounts& delta, std::int64_t game, std::string_view row) override;
  std::vector<site::PairCounts> PairsOf(std::int64_t id) override;
  void RemovePair(std::int64_t a, std::int64_t b) override;
  void SetPairShown(std::int64_t a, std::int64_t b, std::int64_t shownGames) override;
  void ForEachPairGame(
      std::int64_t a, std::int64_t b,
      const std::function<bool(std::int64_t, std::string_view, std::string_view)>& each) override;
  std::optional<std::string> Get(std::string_view name) override;
  void Put(std::string_view name, std::string_view bytes) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The store's merges of players (what the aliases made of them), as bytes
// that change whenever a merge does: the site's pages depend on them.
std::string PlayerMerges(Store& store);
// The players merged into another by the aliases, by number.
std::vector<std::int64_t> MergedPlayers(Store& store);

}  // namespace zrp::store
