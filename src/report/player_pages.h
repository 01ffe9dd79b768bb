// The player pages of a game: "<slot>D.HTM" in the game's directory.
#pragma once

#include <string_view>

#include "model/game_record.h"
#include "report/page_context.h"

namespace zrp {

// Writes the page of every slot 0..48 of `game` in use into `dir`, which the
// game's summary page made. ctx.page is closed before and after.
void WritePlayerPages(const PageContext& ctx, const GameRecord& game, const GameDirectory& dir);

}  // namespace zrp
