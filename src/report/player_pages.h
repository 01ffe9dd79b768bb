// The player pages of a game: "<slot>D.HTM" in the game's directory.
#pragma once

#include <string_view>

#include "run/context.h"

namespace zrp {

// Writes the page of every slot 0..48 in use. `prefix` is gameDirName followed
// by the build's path separator. ctx.page is closed before and after.
void WritePlayerPages(RunContext& ctx, std::string_view prefix);

}  // namespace zrp
