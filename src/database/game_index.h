// The site's entry page "LOGS\INDEX.HTM".
#pragma once

#include <string_view>

#include "database/database_context.h"
#include "platform/text.h"

namespace zrp {

// The day of the birthday notice on the index page, and the address it
// links to.
inline constexpr int kBirthdayMonth = 7;
inline constexpr int kBirthdayDay = 14;
inline constexpr std::string_view kContactAddress = "stats@localhost";

// "Dec 05. 2002 -- 14:07" from ctx.clock, with the birthday notice on its day.
Text FormatStamp(const DatabaseContext& ctx);
// The index page: one row per game 1..gameNumber, from the game list or,
// with the database, from the control file (which it then deletes). Stops the
// run with a file error when the page cannot be created or, with the
// database, the control file cannot be opened or erased.
void WriteGameIndex(const DatabaseContext& ctx);

}  // namespace zrp
