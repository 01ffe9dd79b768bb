/*
 * Keeps the site's games, players, kill counts, pair tallies and named records in in-memory maps
 * and answers ordered queries over them. Writes come in one player or one pair's game at a time.
 * The rival fields are derived from the kill counts in a separate pass, so a change to those
 * counts shows only after UpdateRivals or UpdateAllRivals runs. List and mode pages are sorted
 * afresh from the player map on each call, and the digest walks use the same orders, so digests
 * and players line up by position.
 */
#include "site/site_cache.h"

#include <algorithm>

namespace zrp::site {

// 64-bit FNV-1a: XOR the byte in, then multiply, with unsigned wraparound. The loop variable is
// unsigned so that bytes above 127 are not sign-extended into the high bits. An empty summary
// yields the starting value.
std::uint64_t SummaryDigest(std::string_view summary) {
  std::uint64_t digest = 14695981039346656037ull;
  for (unsigned char c : summary) digest = (digest ^ c) * 1099511628211ull;
  return digest;
}

void MemorySiteCache::Start(bool fresh) {
  if (!fresh) return;
  header_.reset();
  games_.clear();
  players_.clear();
  kills_.clear();
  // The three pair maps have to be emptied together: PairsOf looks up each key from pairsOf_ with
  // at(), which throws if pairs_ lacks it.
  pairs_.clear();
  pairGames_.clear();
  pairsOf_.clear();
  records_.clear();
}

void MemorySiteCache::PutPlayer(const CachedPlayer& player) {
  CachedPlayer& kept = players_[player.id];
  // Copied before the assignment below overwrites the entry. The rivals come from kills_, not from
  // the caller, so whatever the incoming player holds in those four fields is dropped.
  const CachedPlayer was = kept;
  kept = player;
  kept.shown = SummaryDigest(player.summary);
  kept.nemesis = was.nemesis;
  kept.victim = was.victim;
  kept.nemesisKills = was.nemesisKills;
  kept.victimKills = was.victimKills;
}

void MemorySiteCache::UpdateRivals(std::int64_t id) {
  auto it = players_.find(id);
  if (it == players_.end()) return;
  CachedPlayer& p = it->second;
  // Zero means no rival. Because the comparisons are strict and start from zero, a pair with zero
  // kills is never chosen. With kills (2,9)=4 and (5,9)=4, player 9 gets nemesis 2.
  p.nemesis = p.victim = 0;
  p.nemesisKills = p.victimKills = 0;
  // In (killer, victim) order: the first of equal kills has the smaller number.
  for (const auto& [pair, k] : kills_) {
    if (pair.second == id && k > p.nemesisKills) {
      p.nemesis = pair.first;
      p.nemesisKills = k;
    }
    if (pair.first == id && k > p.victimKills) {
      p.victim = pair.second;
      p.victimKills = k;
    }
  }
}

// Adds the delta to the running totals but stores one row per game number. A second call for the
// same game replaces the row and still counts the delta again. The order of a and b is part of the
// key, so later lookups must use the same order.
void MemorySiteCache::AddPairGame(const PairCounts& delta, std::int64_t game,
                                  std::string_view row) {
  PairCounts& kept = pairs_[{delta.a, delta.b}];
  kept.a = delta.a;
  kept.b = delta.b;
  kept.games += delta.games;
  kept.killsAB += delta.killsAB;
  kept.killsBA += delta.killsBA;
  kept.winsA += delta.winsA;
  kept.winsB += delta.winsB;
  // This is the game of the latest call, not the highest number seen; PairsOf uses it to break
  // ties.
  kept.lastGame = game;
  pairGames_[{delta.a, delta.b}][game] = row;
  pairsOf_[delta.a].insert({delta.a, delta.b});
  pairsOf_[delta.b].insert({delta.a, delta.b});
}

std::vector<PairCounts> MemorySiteCache::PairsOf(std::int64_t id) {
  std::vector<PairCounts> pairs;
  auto of = pairsOf_.find(id);
  if (of == pairsOf_.end()) return pairs;
  for (const auto& key : of->second) pairs.push_back(pairs_.at(key));
  // Most games first, then the higher last game, then the smaller numbers. Pairs with (games,
  // lastGame) of (5,90), (8,10) and (5,120) come out as (8,10), (5,120), (5,90).
  std::sort(pairs.begin(), pairs.end(), [](const PairCounts& x, const PairCounts& y) {
    if (x.games != y.games) return x.games > y.games;
    if (x.lastGame != y.lastGame) return x.lastGame > y.lastGame;
    return std::pair(x.a, x.b) < std::pair(y.a, y.b);
  });
  return pairs;
}

void MemorySiteCache::RemovePair(std::int64_t a, std::int64_t b) {
  pairs_.erase({a, b});
  pairGames_.erase({a, b});
  // The key was filed under both players, so it must leave both sets, or PairsOf would throw for
  // the one still holding it.
  pairsOf_[a].erase({a, b});
  pairsOf_[b].erase({a, b});
}

void MemorySiteCache::SetPairShown(std::int64_t a, std::int64_t b, std::int64_t shownGames) {
  // Uses find rather than indexing, so an unknown pair is ignored instead of being created with
  // empty counts.
  auto it = pairs_.find({a, b});
  if (it != pairs_.end()) it->second.shownGames = shownGames;
}

void MemorySiteCache::ForEachPairGame(
    std::int64_t a, std::int64_t b,
    const std::function<bool(std::int64_t, std::string_view, std::string_view)>& each) {
  auto it = pairGames_.find({a, b});
  if (it == pairGames_.end()) return;
  // Walks from the highest game number down until the callback returns false. A game without an
  // entry in games_ is still reported, with an empty last argument. The callback must not remove
  // this pair, as the loop holds iterators into its rows.
  for (auto g = it->second.rbegin(); g != it->second.rend(); ++g) {
    auto game = games_.find(g->first);
    if (!each(g->first, g->second, game == games_.end() ? std::string_view() : game->second)) {
      return;
    }
  }
}

void MemorySiteCache::UpdateAllRivals() {
  for (auto& [id, player] : players_) UpdateRivals(id);
}

void MemorySiteCache::ForEachGame(const std::function<void(std::int64_t, std::string_view)>& each) {
  for (auto it = games_.rbegin(); it != games_.rend(); ++it) each(it->first, it->second);
}

void MemorySiteCache::ForEachNewestGame(
    std::int64_t count, const std::function<bool(std::int64_t, std::string_view)>& each) {
  // The count is tested against zero, not for being positive, so a negative count visits all games
  // unless the callback stops the walk.
  for (auto it = games_.rbegin(); it != games_.rend() && count != 0; ++it, --count) {
    if (!each(it->first, it->second)) break;
  }
}

// When the id is unknown, the output player is left untouched.
bool MemorySiteCache::GetPlayer(std::int64_t id, bool withDetail, CachedPlayer& player) {
  auto it = players_.find(id);
  if (it == players_.end()) return false;
  player = it->second;
  if (!withDetail) player.detail.clear();
  return true;
}

void MemorySiteCache::ForEachPlayer(bool withDetail,
                                    const std::function<void(const CachedPlayer&)>& each) {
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

namespace {

// A player as the list and the rankings read him: his id, name and summary.
CachedPlayer Short(const CachedPlayer& player) {
  CachedPlayer copy;
  copy.id = player.id;
  copy.name = player.name;
  copy.summary = player.summary;
  copy.shown = player.shown;
  return copy;
}

}  // namespace

// The pointers refer into players_, so they must not outlive a removal or a Start(true). Equal
// frags fall back to the smaller id, which keeps page boundaries stable between calls.
std::vector<const CachedPlayer*> MemorySiteCache::ListOrder() const {
  std::vector<const CachedPlayer*> order;
  for (const auto& [id, player] : players_) {
    if (!player.hidden) order.push_back(&player);
  }
  std::stable_sort(order.begin(), order.end(), [](const CachedPlayer* a, const CachedPlayer* b) {
    return a->frags != b->frags ? a->frags > b->frags : a->id < b->id;
  });
  return order;
}

void MemorySiteCache::ForEachListedDigest(const std::function<void(std::uint64_t)>& each) {
  for (const CachedPlayer* p : ListOrder()) each(p->shown);
}

void MemorySiteCache::ForEachListedPlayer(std::int64_t first, std::int64_t count,
                                          const std::function<void(const CachedPlayer&)>& each) {
  const std::vector<const CachedPlayer*> order = ListOrder();
  // The window is clipped at both ends without shifting it: first -2 with count 5 visits positions
  // 0 to 2, and first 8 with count 5 in a list of 10 visits 8 and 9.
  for (std::int64_t i = std::max<std::int64_t>(first, 0);
       i < first + count && i < static_cast<std::int64_t>(order.size()); ++i) {
    each(Short(*order[static_cast<std::size_t>(i)]));
  }
}

void MemorySiteCache::ForEachRankedPlayer(const std::function<void(const CachedPlayer&)>& each) {
  for (const auto& [id, player] : players_) {
    if (player.ranked) each(Short(player));
  }
}

// Pairs each player with the matching row, since the sort needs the row's value and the digest
// walk needs the row's own digest rather than the player's. Hidden players are not filtered out
// here, unlike in ListOrder.
std::vector<std::pair<const CachedPlayer*, const ModeListing*>> MemorySiteCache::ModeOrder(
    int mode) const {
  std::vector<std::pair<const CachedPlayer*, const ModeListing*>> order;
  for (const auto& [id, player] : players_) {
    for (const ModeListing& m : player.modes) {
      if (m.mode == mode) order.emplace_back(&player, &m);
    }
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a.second->value != b.second->value ? a.second->value > b.second->value
                                              : a.first->id < b.first->id;
  });
  return order;
}

std::int64_t MemorySiteCache::ModeListed(int mode) {
  return static_cast<std::int64_t>(ModeOrder(mode).size());
}

void MemorySiteCache::ForEachModeDigest(int mode, const std::function<void(std::uint64_t)>& each) {
  for (const auto& [player, row] : ModeOrder(mode)) each(row->shown);
}

void MemorySiteCache::ForEachModePlayer(int mode, std::int64_t first, std::int64_t count,
                                        const std::function<void(const CachedPlayer&)>& each) {
  const auto order = ModeOrder(mode);
  for (std::int64_t i = std::max<std::int64_t>(first, 0);
       i < first + count && i < static_cast<std::int64_t>(order.size()); ++i) {
    each(Short(*order[static_cast<std::size_t>(i)].first));
  }
}

// Finds the players whose stored rivals point at this id. As zero marks no rival, passing 0 would
// return those lacking a nemesis or a victim.
std::vector<std::int64_t> MemorySiteCache::PlayersNaming(std::int64_t id) {
  std::vector<std::int64_t> ids;
  for (const auto& [other, player] : players_) {
    if (player.nemesis == id || player.victim == id) ids.push_back(other);
  }
  return ids;
}

// Returns nullopt for an unknown name, which callers can tell apart from a record that exists but
// is empty.
std::optional<std::string> MemorySiteCache::Get(std::string_view name) {
  auto it = records_.find(name);
  if (it == records_.end()) return std::nullopt;
  return it->second;
}

}  // namespace zrp::site
