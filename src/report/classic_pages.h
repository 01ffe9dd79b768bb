// The classic pages as a sink of finished games (without the games database):
// each game gets the next number of the pages' own counter, its directory
// under LOGS, its summary page (which takes its chat file in) and its player
// pages.
#pragma once

#include <cstdint>

#include "model/game_sink.h"
#include "report/page_context.h"

namespace zrp {

class ClassicPagesSink : public GameSink {
 public:
  // `gameNumber` is the pages' counter: the number of the last game written.
  ClassicPagesSink(const PageContext& pages, std::uint32_t& gameNumber)
      : pages_(pages), gameNumber_(gameNumber) {}

  // Advances the counter and writes the game's pages.
  void GameEnded(const GameRecord& game) override;

 private:
  PageContext pages_;
  std::uint32_t& gameNumber_;
};

}  // namespace zrp
