// Rebuilding the whole site from the games database.
#pragma once

#include "run/context.h"

namespace zrp {

// "Writing STATS from GDB...", the pages of every stored game in database
// order, the control file "zrp_ctrl.tmp", then the game index and the overall page.
void RegenerateFromDatabase(RunContext& ctx);

}  // namespace zrp
