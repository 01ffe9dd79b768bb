#include "store/server_view.h"

#include <algorithm>

namespace zrp::store {

namespace {

// A player's line over a server's games: the player a slot's player is
// merged into, his games, frags and time.
constexpr const char* kPlayerLines = R"sql(
SELECT m.player_id AS id, m.name AS name, m.is_bot AS bot,
  count(DISTINCT gp.game_number) AS games, sum(gp.kills) AS frags,
  sum(coalesce(gp.seconds, 0)) AS seconds
FROM games g
JOIN game_players gp ON gp.game_number = g.game_number
JOIN players p ON p.player_id = gp.player_id
JOIN players m ON m.player_id = coalesce(p.merged_into, p.player_id)
WHERE g.server_key = ?1 AND g.game_number <= ?2)sql";

// The rows of `q` but those of the players in `hidden` (sorted), at most
// `count`.
std::vector<site::ServerPlayer> ReadPlayers(Statement& q, const std::vector<std::int64_t>& hidden,
                                            std::size_t count) {
  std::vector<site::ServerPlayer> players;
  while (players.size() < count && q.Step()) {
    if (std::binary_search(hidden.begin(), hidden.end(), q.Int("id"))) continue;
    site::ServerPlayer& p = players.emplace_back();
    p.key.id = q.Int("id");
    p.name = q.Text("name");
    p.bot = q.Int("bot") != 0;
    p.games = q.Int("games");
    p.frags = q.Int("frags");
    p.seconds = q.Int("seconds");
  }
  return players;
}

}  // namespace

std::vector<StoredServer> StoredServers(Store& store) {
  Statement q(store.db(),
              "SELECT k.server_key, coalesce(s.folder, '') FROM "
              "(SELECT DISTINCT coalesce(server_key, '') AS server_key FROM games) k "
              "LEFT JOIN servers s ON s.server_key = k.server_key ORDER BY k.server_key");
  std::vector<StoredServer> servers;
  while (q.Step()) servers.push_back({q.Text(0), q.Text(1)});
  return servers;
}

std::uint32_t CommittedRows(Store& store, const std::vector<StoredServer>& servers,
                            const std::vector<std::optional<std::uint32_t>>& committed) {
  Statement last(store.db(), "SELECT coalesce(max(game_number), 0) FROM games");
  std::int64_t rows = last.Step() ? last.Int(0) : 0;
  // A game its server's games database does not count yet may still go (its
  // run stopped between the two commits): the site stops before it.
  Statement above(store.db(),
                  "SELECT min(game_number) FROM games WHERE coalesce(server_key, '') = ?1 "
                  "AND server_game > ?2");
  for (std::size_t i = 0; i < servers.size() && i < committed.size(); ++i) {
    if (!committed[i]) continue;
    above.Bind(1, std::string_view(servers[i].key)).Bind(2, std::int64_t{*committed[i]});
    if (above.Step() && !above.IsNull(0)) rows = std::min(rows, above.Int(0) - 1);
    above.Reset();
  }
  return static_cast<std::uint32_t>(std::max<std::int64_t>(rows, 0));
}

std::vector<site::ServerPlayer> StoreServerPlayers::Top(std::string_view key, std::size_t count) {
  Statement q(store_.db(), std::string(kPlayerLines) +
                               " GROUP BY m.player_id, m.name, m.is_bot"
                               " ORDER BY frags DESC, m.player_id LIMIT ?3");
  q.Bind(1, key)
      .Bind(2, std::int64_t{last_})
      .Bind(3, static_cast<std::int64_t>(count + hidden_.size()));
  return ReadPlayers(q, hidden_, count);
}

std::vector<site::ServerPlayer> StoreServerPlayers::Recent(std::string_view key,
                                                           std::string_view since,
                                                           std::string_view until,
                                                           std::size_t count) {
  // Dated by the log itself: a date of the run's clock is no real one.
  Statement q(store_.db(), std::string(kPlayerLines) +
                               " AND g.date IS NOT NULL AND g.date_approximate = 0"
                               " AND g.date >= ?4 AND g.date <= ?5"
                               " GROUP BY m.player_id, m.name, m.is_bot"
                               " ORDER BY games DESC, frags DESC, m.player_id LIMIT ?3");
  const std::string last = std::string(until) + " 23:59:59";
  q.Bind(1, key)
      .Bind(2, std::int64_t{last_})
      .Bind(3, static_cast<std::int64_t>(count + hidden_.size()));
  q.Bind(4, since).Bind(5, std::string_view(last));
  return ReadPlayers(q, hidden_, count);
}

}  // namespace zrp::store
