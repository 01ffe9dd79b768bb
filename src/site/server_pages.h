// The pages of a community site, one site of several servers' games: a page
// per server (its newest games, maps, top players, the players of its last
// 30 days and when its games are played), its games index in pages that do
// not move (numbered from the oldest, as the site's index), and the list of
// the servers. The store's queries fill the views; nothing here reads it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "site/views.h"

namespace zrp::site {

// The folder of the servers' pages below LOGS, and the list of the servers.
inline constexpr std::string_view kServersFolder = "SERVERS";
inline constexpr std::string_view kServersPage = "SERVERS.HTM";

// The page of server `key` below LOGS ("SERVERS/ffa.HTM"): its newest games
// and what it is; page `page` of its games index while a later one is there
// is "SERVERS/ffa-3.HTM".
std::string ServerPagePath(std::string_view key);
std::string OlderServerPagePath(std::string_view key, std::size_t page);

// Appends a link to the page of server `key` and a space, where `root` leads
// from the page to LOGS; nothing when `key` is empty (one server's site).
void AppendServerLink(std::string& out, std::string_view key, std::string_view root);

struct ServerPlayer {
  PlayerKey key;
  std::string name;  // as the store names him
  bool bot = false;
  std::int64_t games = 0, frags = 0, seconds = 0;
  // Whether he has a career page to link (a player of practice games only
  // has none).
  bool career = true;
};

// One server as its page shows it.
struct ServerView {
  std::string key;   // its SERVERKEY
  std::string host;  // the server's name in the log of its newest game
  std::int64_t games = 0;
  // The games of the page being made, newest first.
  std::vector<GameSummary> pageGames;
  std::vector<CountRow> maps;           // its games per map, most first
  std::vector<ServerPlayer> top;        // by frags over its games, best first
  std::string recentSince, recentLast;  // the 30 days' first and last day; empty: no real date
  std::vector<ServerPlayer> recent;     // the players of those days, most games first
  // Its games of a real date (not the run's clock) by weekday (0 Monday) and
  // hour of their start.
  std::array<std::array<int, 24>, 7> hours{};
};

// How many games a server's page and each page of its index lists.
inline constexpr std::size_t kServerGamesPerPage = 100;

// Page `page` of the server's games index (GamePaging's positions); the last
// page is the server's own page, with everything besides the games.
std::string BuildServerPage(const ServerView& server, std::size_t page);

// A line of the list of servers.
struct ServerLine {
  std::string key, host;
  std::int64_t games = 0;
  std::string lastStarted;  // its newest game's start, empty when not dated
};
std::string BuildServersPage(const std::vector<ServerLine>& servers);

// The weekday (0 Monday .. 6 Sunday) of "YYYY-MM-DD...", -1 when it is none.
int WeekdayOf(std::string_view date);
// "YYYY-MM-DD" `days` days before the day of `date` ("YYYY-MM-DD..."); empty
// when it is no date.
std::string DaysBefore(std::string_view date, int days);

}  // namespace zrp::site
