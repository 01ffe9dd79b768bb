// The site's entry page "LOGS\INDEX.HTM".
#pragma once

#include "platform/text.h"
#include "run/context.h"

namespace zrp {

// "Dec 05. 2002 -- 14:07" from ctx.clock, with the birthday notice on its day.
Text FormatStamp(RunContext& ctx);
// The index page: one row per game 1..gameNumber, from the game list or,
// with the database, from the control file (which it then deletes).
void WriteGameIndex(RunContext& ctx);

}  // namespace zrp
