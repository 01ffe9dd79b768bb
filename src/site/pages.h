// The modern site's pages, each built whole from plain views (see views.h).
// Paths are those below LOGS: the classic ones (INDEX.HTM, the game folders'
// GLOBALS.HTM, nD.HTM and CHATLOG.HTM, OVERALL.HTM) and the site's own
// (INDEXn.HTM, PLAYERS.HTM, PLAYERS/Pnnnnnnn.HTM, RANKINGS.HTM, MAPS.HTM;
// the directory and search in directory.h, the help in help_page.h).
#pragma once

#include <span>
#include <string>

#include "site/page_frame.h"
#include "site/views.h"

namespace zrp::site {

// The career page of a player, relative to LOGS ("PLAYERS/P0000042.HTM").
std::string CareerPath(PlayerKey key);

// Page `page` of the index; `games` are that page's games, newest first.
std::string BuildIndexPage(std::span<const GameSummary> games, const GamePaging& paging,
                           std::size_t page);
// The same page made of its rows, each as AppendIndexRow made it: a game's
// row is made once and kept, and a page is its rows put together.
// `practiceGames`: the practice games left out of the index, said on the
// newest page (INDEX.HTM) when there are any: the older pages do not change.
std::string BuildIndexPageOfRows(std::string_view rows, const GamePaging& paging, std::size_t page,
                                 std::int64_t practiceGames = 0);
void AppendIndexRow(std::string& out, const GameSummary& game);
// The game's GLOBALS.HTM.
std::string BuildGamePage(const GameView& game);
// The game's "nD.HTM" for players[index].
std::string BuildGamePlayerPage(const GameView& game, std::size_t index);
// The game's CHATLOG.HTM.
std::string BuildChatPage(const GameView& game);
// One page of the players list: `players` are the page's rows, in the list's
// order (frags descending, then player number).
std::string BuildPlayersPage(std::span<const PlayerSummary> players, const IndexPaging& paging = {},
                             std::size_t page = 1);
std::string BuildCareerPage(const CareerView& career);
// `rows` in any order: players with at least `minimumGames` games are listed
// by mu - 3 sigma, best first; bots only when `withBots`.
std::string BuildRankingsPage(std::span<const RankingRow> rows, int minimumGames, bool withBots);
std::string BuildMapsPage(std::span<const MapRow> maps);
std::string BuildTotalsPage(const TotalsView& totals);

// The scoreboard's order: score (frags when the game keeps no scores) from
// high to low, then frags, then fewer deaths, then the slot. Gives indexes
// into game.players.
std::vector<std::size_t> ScoreboardOrder(const GameView& game);

}  // namespace zrp::site
