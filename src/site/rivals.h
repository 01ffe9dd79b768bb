// Rivals: what two players did to each other over the games they both took
// part in, the rivals' table of a career and the head-to-head pages of two
// players. A game counts for a pair when both took part in it (see
// TookPart) and it is no practice game. "Wins against" follows the game's
// kind: in a team game, the one on the winning team when the two played on
// opposite teams (a draw, or the same team, is no win); in any other game,
// the one placed above the other (by score, or frags where the game keeps no
// scores; equal is no win).
//
// The cache keeps the counts of a bounded set of opponents per player
// (kOpponentsKept): his opponents with the most games together, the one met
// last first among equals. An opponent who falls out of that set loses his
// counts, and starts from nothing when met again. A career lists the first
// kRivalsListed of them; each pair that either player lists has its
// head-to-head pages (so at most kRivalsListed per player's list).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "site/page_frame.h"
#include "site/site_cache.h"
#include "site/views.h"

namespace zrp::site {

inline constexpr std::size_t kRivalsListed = 10;
inline constexpr std::size_t kOpponentsKept = 40;

// Two players in one game, as the cache adds it up (counts of that game
// alone) and the pair's record of the game (`row`, for its pages).
struct Meeting {
  PairCounts counts;  // a < b, games 1
  std::string row;
};

// The meetings of every two players of `game`, which is no practice game (a
// player of several slots is one: his kills summed, his best place taken).
std::vector<Meeting> MeetingsOf(const GameView& game);

// One game of two players, as their head-to-head page shows it.
struct PairGame {
  GameSummary game;
  int valueA = 0, valueB = 0;  // their score (frags where the game keeps none)
  int killsAB = 0, killsBA = 0;
  int winner = 0;  // 1: a won against b, 2: b against a, 0: neither
};
// The pair's record of a game (Meeting::row) read back; `game` left as it is.
void ReadPairGame(std::string_view row, PairGame& game);

struct HeadToHeadView {
  PlayerSummary a, b;  // the names, numbers and bot marks are shown
  PairCounts counts;
  std::vector<PairGame> games;  // of this page, newest first
};

// The pair's pages (a < b), paged as the games index: the newest,
// "PLAYERS/Vaaaaaaa/Wbbbbbbb.HTM", in the folder of the first player's pairs
// (one folder a player keeps the folders few: most pairs have one page), and
// the older ones beside it, "PLAYERS/Vaaaaaaa/Wbbbbbbb/INDEXk.HTM".
std::string HeadToHeadNewest(std::int64_t a, std::int64_t b);
std::string HeadToHeadOlderFolder(std::int64_t a, std::int64_t b);
std::string HeadToHeadPath(std::int64_t a, std::int64_t b, const GamePaging& paging,
                           std::size_t page);

std::string BuildHeadToHeadPage(const HeadToHeadView& view, const GamePaging& paging,
                                std::size_t page);

// The rivals' table of a career (nothing when `rivals` is empty); the page
// is PLAYERS/Pnnnnnnn.HTM.
void AppendRivals(std::string& out, std::span<const RivalRow> rivals);

}  // namespace zrp::site
