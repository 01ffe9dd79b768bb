// The end of a game: times, the length rule, medals, the chat page, then the
// game's pages or its block in the games database.
#pragma once

#include <string_view>

#include "run/context.h"

namespace zrp {

void FinishGame(RunContext& ctx, std::string_view line);

}  // namespace zrp
