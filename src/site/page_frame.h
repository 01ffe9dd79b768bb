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
enum class Section { kGames, kPlayers, kRankings, kMaps, kAwards, kTotals, kHelp, kNone };

// The site's own files, below LOGS.
inline constexpr std::string_view kStyleSheetName = "SITE.CSS";
inline constexpr std::string_view kIconName = "SITE.SVG";
inline constexpr std::string_view kPlayersPage = "PLAYERS.HTM";
inline constexpr std::string_view kRankingsPage = "RANKINGS.HTM";
inline constexpr std::string_view kMapsPage = "MAPS.HTM";
inline constexpr std::string_view kAwardsPage = "AWARDS.HTM";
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

// The games index, in pages that do not move: numbered from the oldest game,
// page k (from 1) holds the games at oldest-first positions
// [(k - 1) * perPage, k * perPage), shown newest first, so that only the last
// page grows and a new game changes that page alone (and, once per page, the
// page before it, whose "Newer" link moves). The last page is INDEX.HTM and
// links to every other; page k before it is INDEXk.HTM. There is always at
// least one page.
struct GamePaging {
  std::size_t games = 0;
  std::size_t perPage = 100;

  std::size_t Pages() const;
  // The oldest-first position of the oldest game of page `page` (from 1);
  // `games` for a page that is not there.
  std::size_t First(std::size_t page) const;
  std::size_t Count(std::size_t page) const;
  // The page on which the game at oldest-first position `position` is listed.
  std::size_t PageOf(std::size_t position) const;
};
// INDEX.HTM for the last page of `paging`, else OlderGamePageName(page).
std::string GamePageName(const GamePaging& paging, std::size_t page);
// The name of page `page` while a later one is there: INDEXk.HTM.
std::string OlderGamePageName(std::size_t page);
// "Newer" and "Older" links for page `page`. A page before the last shows
// nothing that the games after it change but its "Newer" link while the
// page after it is the last.
void AppendPager(std::string& out, const GamePaging& paging, std::size_t page);
// The links to every page before the last, oldest first (for INDEX.HTM).
void AppendOlderPageLinks(std::string& out, const GamePaging& paging);

// The players list, paged as the index: page 1 is PLAYERS.HTM, page n > 1
// is PLnnnnnn.HTM (six digits, so the names stay 8.3), all below LOGS.
std::string PlayersPageName(std::size_t page);
// "Previous" and "Next" links (and the page count) for page `page` of the
// players list.
void AppendPlayersPager(std::string& out, const IndexPaging& paging, std::size_t page);
// The same links for another list paged so, its pages named by `name`.
void AppendListPager(std::string& out, const IndexPaging& paging, std::size_t page,
                     std::string (*name)(std::size_t));

}  // namespace zrp::site
