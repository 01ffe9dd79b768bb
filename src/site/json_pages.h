// The data of the modern pages as JSON files beside them, for programs (a
// chat bot, a team balancer): "INDEX.HTM" has "INDEX.JSON", a game's
// "GLOBALS.HTM" its "GLOBALS.JSON", and so on. Every file is one object
// with "version" (kJsonVersion) and "kind"; its keys are described in
// doc/zrp-json.5 and doc/zrp-json.schema.json and change only with the
// version. Names are UTF-8 without colour codes. No file holds a player's
// address or GUID: the views hold neither.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "site/page_frame.h"
#include "site/server_pages.h"
#include "site/views.h"

namespace zrp::site {

inline constexpr int kJsonVersion = 1;

// The JSON file beside the page at `path` (below LOGS): its ".HTM" made ".JSON".
std::string JsonPath(std::string_view path);

// A game's pages' data (GLOBALS.JSON).
std::string GameJson(const GameView& game);
// Page `page` of the games index, of `games` (newest first).
std::string IndexJson(std::span<const GameSummary> games, const GamePaging& paging,
                      std::size_t page, std::int64_t practiceGames);
std::string CareerJson(const CareerView& career);
// The players the rankings page lists (any order: sorted as the page sorts).
std::string RankingsJson(std::span<const RankingRow> rows, int minimumGames);
std::string MapsJson(std::span<const MapRow> maps);
// Page `page` of a server's games index; the last has everything.
std::string ServerJson(const ServerView& server, std::size_t page);
std::string ServersJson(const std::vector<ServerLine>& servers);

}  // namespace zrp::site
