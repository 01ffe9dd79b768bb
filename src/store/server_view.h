// What a community site reads of a shared store beyond its games: the servers
// that wrote into it and their players, by plain SQL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "site/community_site.h"
#include "store/store.h"

namespace zrp::store {

struct StoredServer {
  std::string key;
  std::string folder;  // the folder that writes its games; empty when not noted
};

// Every server of the store's games, in the order of their keys.
std::vector<StoredServer> StoredServers(Store& store);

// The highest row of the store such that every game up to it is one that its
// server has committed: `committed` gives each server's count of committed
// games, none where it cannot be told (then every stored game of it counts).
// 0 for none.
std::uint32_t CommittedRows(Store& store, const std::vector<StoredServer>& servers,
                            const std::vector<std::optional<std::uint32_t>>& committed);

// The players of a server over the store's rows up to `last`.
class StoreServerPlayers : public site::ServerPlayersSource {
 public:
  // The players of the games up to row `last`, but those in `hidden`
  // (sorted numbers: players hidden on their request).
  StoreServerPlayers(Store& store, std::uint32_t last, std::vector<std::int64_t> hidden = {})
      : store_(store), last_(last), hidden_(std::move(hidden)) {}
  std::vector<site::ServerPlayer> Top(std::string_view key, std::size_t count) override;
  std::vector<site::ServerPlayer> Recent(std::string_view key, std::string_view since,
                                         std::string_view until, std::size_t count) override;

 private:
  Store& store_;
  std::uint32_t last_;
  std::vector<std::int64_t> hidden_;
};

}  // namespace zrp::store
