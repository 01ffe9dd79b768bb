// "LOGS\OVERALL.HTM": totals over every stored game, or the notice of a run
// without the database.
#pragma once

#include "run/context.h"

namespace zrp {

void WriteOverallPage(RunContext& ctx);

}  // namespace zrp
