// The end of a game: times, the length rule, medals, the chat page, then the
// finished game handed to each sink of the run (model/game_sink.h): the games
// database and the store, or the classic pages.
#pragma once

#include <cstdint>

#include "run/context.h"

namespace zrp {

// endTime: the time of the end line in seconds.
void FinishGame(RunContext& ctx, std::uint16_t endTime);

}  // namespace zrp
