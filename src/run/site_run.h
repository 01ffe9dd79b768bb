// The site after the games database has its games: the classic pages, or
// (SITESTYLE=MODERN) the modern site.
#pragma once

#include "run/context.h"

namespace zrp {

// SITESTYLE=CLASSIC: RegenerateFromDatabase. SITESTYLE=MODERN: the modern
// site from every stored game, in game order ("Writing the site from GDB...").
void WriteSiteFromDatabase(RunContext& ctx);

}  // namespace zrp
