// The modern site's own help page (kHelpPage, HELP.HTM below LOGS): what its pages
// show, what a game is, the rating and its numbers, the trend arrows, the
// medals, approximate dates and what the site never shows.
#pragma once

#include <string>
#include <string_view>

#include "site/site_builder.h"

namespace zrp::site {

// The page, with the numbers of `options` (the games a ranking needs, the
// games of a trend, whether bots are rated).
std::string BuildHelpPage(const SiteOptions& options);

}  // namespace zrp::site
