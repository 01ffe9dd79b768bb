// The end of a game: times, the length rule, medals, the chat page, then the
// finished game handed to each sink of the run (model/game_sink.h): the games
// database and the store, or the classic pages.
#pragma once

#include <cstdint>

#include "run/context.h"

namespace zrp {

// endTime: the time of the end line in seconds, held at 65,535;
// fullEndTime: the same in full.
void FinishGame(RunContext& ctx, std::uint16_t endTime, std::uint32_t fullEndTime);

}  // namespace zrp
