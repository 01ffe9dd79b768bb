// The site after the games database has its games: the classic pages, or
// (SITESTYLE=MODERN) the modern site.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/context.h"
#include "store/store.h"

namespace zrp {

// SITESTYLE=CLASSIC: RegenerateFromDatabase. SITESTYLE=MODERN: the modern
// site from every stored game, in game order ("Writing the site from GDB...").
void WriteSiteFromDatabase(RunContext& ctx);

// The modern site of a community from its shared `store`: the store's rows
// 1 to `last`, whose games are of the servers `servers`. A site of several
// servers names each game's server on its pages and has the servers' pages
// and feeds (site/community_site.h); one of a single server is as that
// server's own.
void WriteCommunitySite(RunContext& ctx, store::Store& store, std::uint32_t last,
                        const std::vector<std::string>& servers);

}  // namespace zrp
