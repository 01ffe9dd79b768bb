// Rebuilding the whole site from the games database.
#pragma once

#include <cstdint>
#include <string_view>

#include "database/database_context.h"

namespace zrp {

// The control file through which the regeneration hands each game's server
// and map name to the index page, in the working directory in both builds.
inline constexpr std::string_view kControlFile = "zrp_ctrl.tmp";

// A digest of the settings that change a stored game's pages and of the
// program that makes them (the page record's key; the modern site's cache
// starts its key with it).
std::uint64_t SettingsKey(const Flavor& flavor, std::string_view program,
                          const PageSettings& settings);

// Takes the games database's stamp before the run changes it (for the page
// record, see page_manifest.h). Called at the start of the run.
void NoteDatabaseAtStart(const DatabaseContext& ctx);

// "Writing STATS from GDB...", the pages of every stored game in database
// order, the control file "zrp_ctrl.tmp", then the game index and the overall
// page. The site comes out as if every page were written again; a page whose
// bytes stay the same is not written, and a stored game that the page record
// shows unchanged is not made at all (unless ctx.rebuild). Ends with the
// page record "DB\PAGES.MAN" brought up to date.
void RegenerateFromDatabase(const DatabaseContext& ctx);

}  // namespace zrp
