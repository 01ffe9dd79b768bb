#include "site/site_cache.h"

namespace zrp::site {

void MemorySiteCache::Start(bool fresh) {
  if (!fresh) return;
  header_.reset();
  games_.clear();
  players_.clear();
  records_.clear();
}

void MemorySiteCache::ForEachGame(const std::function<void(std::int64_t, std::string_view)>& each) {
  for (auto it = games_.rbegin(); it != games_.rend(); ++it) each(it->first, it->second);
}

bool MemorySiteCache::GetPlayer(std::int64_t id, bool withDetail, CachedPlayer& player) {
  auto it = players_.find(id);
  if (it == players_.end()) return false;
  player = it->second;
  if (!withDetail) player.detail.clear();
  return true;
}

void MemorySiteCache::ForEachPlayer(bool withDetail, const std::function<void(const CachedPlayer&)>& each) {
  for (const auto& [id, player] : players_) {
    if (withDetail) {
      each(player);
    } else {
      CachedPlayer copy = player;
      copy.detail.clear();
      each(copy);
    }
  }
}

std::vector<std::int64_t> MemorySiteCache::PlayersNaming(std::int64_t id) {
  std::vector<std::int64_t> ids;
  for (const auto& [other, player] : players_) {
    if (player.nemesis == id || player.victim == id) ids.push_back(other);
  }
  return ids;
}

std::optional<std::string> MemorySiteCache::Get(std::string_view name) {
  auto it = records_.find(name);
  if (it == records_.end()) return std::nullopt;
  return it->second;
}

}  // namespace zrp::site
