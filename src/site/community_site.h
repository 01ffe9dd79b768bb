// A community site: the modern site of several servers' games, built from
// one store. Besides the site's pages (which then name each game's server),
// it has a page per server with its games index, the list of servers, and
// Atom feeds of the newest games (one per server, one for the community),
// which every page's head links.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "site/server_pages.h"
#include "site/site_builder.h"
#include "site/site_cache.h"

namespace zrp::site {

// What only the store can tell of a server's players, over the games of the
// site (its queries).
class ServerPlayersSource {
 public:
  virtual ~ServerPlayersSource() = default;
  // Its `count` players of the most frags, best first.
  virtual std::vector<ServerPlayer> Top(std::string_view key, std::size_t count) = 0;
  // Its players of the games of a real date from day `since` to day `until`
  // ("YYYY-MM-DD", both in), the most games first.
  virtual std::vector<ServerPlayer> Recent(std::string_view key, std::string_view since,
                                           std::string_view until, std::size_t count) = 0;
};

// A writer that gives every page the links of the feeds in its head: the
// community's, and on a server's own page the server's.
class FeedLinks : public SiteWriter {
 public:
  // `servers`: the keys of the servers, whose pages link their own feeds.
  FeedLinks(SiteWriter& inner, std::set<std::string> servers)
      : inner_(inner), servers_(std::move(servers)) {}
  void Write(std::string_view path, std::string_view bytes) override;
  bool Has(std::string_view path) override { return inner_.Has(path); }
  void Remove(std::string_view path) override { inner_.Remove(path); }

 private:
  SiteWriter& inner_;
  std::set<std::string> servers_;
  std::string page_;
};

class CommunitySite {
 public:
  // How many players a server's page lists of its best and of its last 30 days.
  static constexpr std::size_t kTopPlayers = 20;
  static constexpr std::size_t kRecentPlayers = 50;

  // Over the builder's `cache` (the same `fresh`); `minHumans` and `json` as
  // the builder's SiteOptions.
  CommunitySite(SiteWriter& out, SiteCache& cache, bool fresh, int minHumans, bool json = false);
  // Each game given to the builder, in the same order.
  void AddGame(const GameView& game);
  // After the builder's Finish: the pages and feeds of the servers whose
  // games came (every server's when fresh), the list of servers and the
  // community's feed.
  void Finish(ServerPlayersSource& players);

  // What the site keeps of a server.
  struct Server {
    std::int64_t games = 0;  // listed (practice games are not)
    std::string host;
    std::string lastStarted;  // its newest game's start
    std::string lastRealDay;  // the day of its newest game of a real date
    std::map<std::string, std::int64_t> maps;
    std::array<std::array<int, 24>, 7> hours{};
  };

 private:
  // The server pages due, read from the cache newest first.
  void WriteServerPages(ServerPlayersSource& players);
  void WriteFeeds();

  SiteWriter& out_;
  SiteCache& cache_;
  const bool fresh_;
  const int minHumans_;
  const bool json_;
  std::map<std::string, Server> servers_;
  std::map<std::string, std::int64_t> gamesBefore_;  // listed, as the run began
  std::set<std::string> changed_;
};

}  // namespace zrp::site
