// Rebuilding the whole site from the games database.
#pragma once

#include <string_view>

#include "run/context.h"

namespace zrp {

// The control file through which the regeneration hands each game's server
// and map name to the index page, in the working directory in both builds.
inline constexpr std::string_view kControlFile = "zrp_ctrl.tmp";

// "Writing STATS from GDB...", the pages of every stored game in database
// order, the control file "zrp_ctrl.tmp", then the game index and the overall page.
void RegenerateFromDatabase(RunContext& ctx);

}  // namespace zrp
