// A receiver of the games that a run finishes: the classic pages, the games
// database, the store. The end of a game (the length rule, the leave times,
// the medals, the chat page's close) is done once, by the run; each sink then
// takes the finished game for its own purpose.
#pragma once

#include "model/game_record.h"

namespace zrp {

class GameSink {
 public:
  virtual ~GameSink() = default;

  // A game that the length rule kept: its leave times are set and its medals
  // awarded. `game` is valid for the call only; the run resets it afterwards.
  virtual void GameEnded(const GameRecord& game) = 0;
  // A game that the length rule dropped (too short): nothing of it is kept.
  virtual void GameDropped() {}
};

}  // namespace zrp
