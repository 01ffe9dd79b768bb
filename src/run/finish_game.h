// The end of a game: times, the length rule, medals, the chat page, then the
// game's pages or its block in the games database.
#pragma once

#include <cstdint>

#include "run/context.h"

namespace zrp {

// endTime: the time of the end line in seconds.
void FinishGame(RunContext& ctx, std::uint16_t endTime);

}  // namespace zrp
