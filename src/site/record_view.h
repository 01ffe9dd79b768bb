// A game record as a game view: what the record holds and nothing more (no
// date, no kill times, no chat lines, no bot flag, no player across games).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/game_record.h"
#include "site/views.h"

namespace zrp::site {

// The view of `game`, stored as game `number`, with its players' keys left
// 0 for the caller. The team score of a team game is its flag captures in
// capture the flag, its frags otherwise.
GameView ViewOfRecord(const GameRecord& game, std::int64_t number);

// The folder of game `number` below LOGS: its number in eight digits, ".LOG".
std::string GameFolderName(std::int64_t number);

// Adds `w` to the row of its weapon in `into`, or as a new row.
void AddWeapon(std::vector<WeaponCount>& into, const WeaponCount& w);

// The team score of a team game from its players: flag captures in capture
// the flag, frags otherwise.
void SetTeamScoresOfPlayers(GameView& view);

// The two players of a tournament, as indexes of its players (-1 for none):
// those the server scored (the two it scored best), else, and to fill up,
// the two who played longest of those not queued as spectators; and the
// winner, the one scored higher (by the server's scores when it scored both,
// else by score or frags), -1 on a tie.
struct Duel {
  int first = -1, second = -1;
  int winner = -1;
};
Duel DuelOf(const GameView& view);

// Marks the winner of a game that is no team game: the best player by score
// (frags when the game keeps no scores), none when the best are tied.
void SetWinner(GameView& view);

}  // namespace zrp::site
