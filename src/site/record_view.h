// A finished game record as a game view, for a site built from the games
// database alone (no store): what the record holds and nothing more (no
// date, no kill times, no chat lines, no bot flag).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "model/game_record.h"
#include "site/views.h"

namespace zrp::site {

// Numbers players by their name without colour codes, in the order first
// seen: the same database gives the same numbers on every run.
class NameKeys {
 public:
  PlayerKey KeyOf(std::string_view name);

 private:
  std::map<std::string, std::int64_t> ids_;
};

// The view of `game`, stored as game `number`. The team score of a team game
// is its flag captures in capture the flag, its frags otherwise.
GameView ViewOfRecord(const GameRecord& game, std::int64_t number, NameKeys& keys);

}  // namespace zrp::site
