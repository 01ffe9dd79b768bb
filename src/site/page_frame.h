// The frame of every modern page: an HTML5 document in standards mode and
// UTF-8 with a viewport, the site's style sheet and icon, the navigation bar
// and the breadcrumbs; and the pieces pages share (paging, scrolling tables).
// Pages are built in memory and handed to the site writer whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zrp::site {

// The navigation bar's sections, in its order.
enum class Section { kGames, kPlayers, kRankings, kMaps, kTotals, kHelp, kNone };

// The site's own files, below LOGS.
inline constexpr std::string_view kStyleSheetName = "SITE.CSS";
inline constexpr std::string_view kIconName = "SITE.SVG";
inline constexpr std::string_view kPlayersPage = "PLAYERS.HTM";
inline constexpr std::string_view kRankingsPage = "RANKINGS.HTM";
inline constexpr std::string_view kMapsPage = "MAPS.HTM";
inline constexpr std::string_view kTotalsPage = "OVERALL.HTM";
inline constexpr std::string_view kHelpPage = "HELP.HTM";

struct Crumb {
  std::string label;  // text from the log (colour codes are dropped)
  std::string href;   // relative to the page; empty for the page itself
};

struct PageHead {
  PageHead(std::string pageTitle, std::string pageRoot, Section pageSection,
           std::vector<Crumb> pageCrumbs, std::string pageDescription = {})
      : title(std::move(pageTitle)),
        root(std::move(pageRoot)),
        section(pageSection),
        crumbs(std::move(pageCrumbs)),
        description(std::move(pageDescription)) {}

  std::string title;  // text from the log (colour codes are dropped)
  std::string root;   // from the page to LOGS: "", "../" or "../../"
  Section section = Section::kNone;
  std::vector<Crumb> crumbs;  // after "Games"; the last is the page itself
  // What the page holds, in a sentence (plain text); empty: one made of the
  // title.
  std::string description;
};

// Appends the document's start up to the opening of <main>.
void BeginPage(std::string& out, const PageHead& head);
// Closes <main>, writes the foot and ends the document.
void EndPage(std::string& out);

// A wide table's box, which scrolls sideways on its own on a narrow screen.
// `label` names the region (plain ASCII).
void BeginScrollBox(std::string& out, std::string_view label);
void EndScrollBox(std::string& out);

// The style sheet (light and dark) and the icon, written once per site.
std::string_view StyleSheet();
std::string_view Icon();

// Paging of the games index: `perPage` games a page, newest first. Page 1 is
// INDEX.HTM, page n > 1 is INDEXn.HTM. There is always at least one page.
struct IndexPaging {
  std::size_t games = 0;
  std::size_t perPage = 100;

  std::size_t Pages() const;
  // The games of page `page` (from 1), as positions in the newest-first
  // order: [first, first + count).
  std::size_t First(std::size_t page) const;
  std::size_t Count(std::size_t page) const;
  // The page on which the game at newest-first position `position` is listed.
  std::size_t PageOf(std::size_t position) const;
};
std::string IndexPageName(std::size_t page);
// "Newer" and "Older" links (and the page count) for page `page`.
void AppendPager(std::string& out, const IndexPaging& paging, std::size_t page);

// The players list, paged as the index: page 1 is PLAYERS.HTM, page n > 1
// is PLnnnnnn.HTM (six digits, so the names stay 8.3), all below LOGS.
std::string PlayersPageName(std::size_t page);
// "Previous" and "Next" links (and the page count) for page `page` of the
// players list.
void AppendPlayersPager(std::string& out, const IndexPaging& paging, std::size_t page);

}  // namespace zrp::site
