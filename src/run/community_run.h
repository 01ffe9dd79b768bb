// The run of a community's site folder: no log and no database of its own,
// only the modern site of every server in the shared store (STORE=), each
// server's games as far as its own folder has committed them.
#pragma once

#include "run/context.h"

namespace zrp {

void CommunityRun(RunContext& ctx);

}  // namespace zrp
