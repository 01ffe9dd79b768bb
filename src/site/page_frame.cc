/*
 * Appends the shared parts of the site's HTML pages to a string the caller owns, and works out how
 * long lists are cut into pages. A page is made in one pass: BeginPage leaves the main element
 * open, the caller adds its content, and EndPage closes it, so the calls must come in that order;
 * the scroll box pair nests inside in the same way. The paging structs derive everything from two
 * numbers, and the pagers turn a page number into links through the naming functions. IndexPaging
 * numbers pages from the front of a list and GamePaging from the oldest game, so their pagers run
 * in opposite directions.
 */
#include "site/page_frame.h"

#include <cstdio>

#include "site/html_text.h"

namespace zrp::site {

namespace {

// One link of the navigation bar. The views point at literals and constants that live as long as
// the program, so the table needs no allocation.
struct NavEntry {
  Section section;
  std::string_view label;
  std::string_view href;  // relative to LOGS
};

// The order here is the order of the links on the page. Section::kNone has no row, so a page with
// that section marks no link as current. Labels and addresses are written without escaping, so
// they must hold no HTML special characters.
constexpr NavEntry kNav[] = {
    {Section::kGames, "Games", "INDEX.HTM"},
    {Section::kPlayers, "Players", kPlayersPage},
    {Section::kRankings, "Rankings", kRankingsPage},
    {Section::kMaps, "Maps", kMapsPage},
    {Section::kAwards, "Awards", kAwardsPage},
    {Section::kTotals, "Totals", kTotalsPage},
    {Section::kHelp, "Help", kHelpPage},
};

// Light by default, dark on request; contrast of at least 4.5:1 for every
// text colour, the eight name colours included, on both backgrounds.
constexpr std::string_view kStyleSheet =
    R"css(:root{color-scheme:light dark;--bg:#ffffff;--fg:#1b1f24;--muted:#4d5560;--line:#d6dbe1;--head:#eef1f5;--link:#0b5cad;--bar:#1c2733;--barfg:#ffffff;--mark:#fff3c4;--red:#b3001b;--blue:#0a47a8;
--c0:#000000;--c1:#c00018;--c2:#1d6b00;--c3:#7a5a00;--c4:#1f3fcf;--c5:#006a70;--c6:#9b0f9b;--c7:#3b4350}
@media (prefers-color-scheme:dark){:root{--bg:#121519;--fg:#e8eaed;--muted:#aab2bd;--line:#343b44;--head:#1d232b;--link:#8ab8ff;--bar:#0a0d10;--barfg:#f2f4f7;--mark:#3d3514;--red:#ff8a8a;--blue:#8ab4ff;
--c0:#a6adb8;--c1:#ff7070;--c2:#6fdc6f;--c3:#f5d547;--c4:#8ea8ff;--c5:#5fe0e6;--c6:#f08cf0;--c7:#f2f4f7}}
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%;text-size-adjust:100%}
body{margin:0;background:var(--bg);color:var(--fg);font:16px/1.5 system-ui,-apple-system,"Segoe UI",Roboto,"DejaVu Sans",sans-serif}
a{color:var(--link)}
a:focus-visible,[tabindex]:focus-visible{outline:3px solid var(--link);outline-offset:2px}
header{background:var(--bar);color:var(--barfg)}
nav.bar{display:flex;flex-wrap:wrap;align-items:center;gap:0 .25rem;max-width:72rem;margin:0 auto;padding:0 .5rem}
nav.bar a{color:var(--barfg);text-decoration:none;display:inline-flex;align-items:center;min-height:44px;padding:0 .75rem;border-radius:4px}
nav.bar a:hover{background:rgba(255,255,255,.12)}
nav.bar a[aria-current]{background:rgba(255,255,255,.2);font-weight:600}
nav.bar .brand{font-weight:700;margin-right:.5rem;display:inline-flex;align-items:center;gap:.4rem}
nav.crumbs ol{list-style:none;display:flex;flex-wrap:wrap;margin:0;padding:0}
nav.crumbs li{display:inline-flex;align-items:center}
nav.crumbs li+li::before{content:"\203A";padding:0 .4rem;color:var(--muted)}
nav.crumbs a{display:inline-flex;align-items:center;min-height:44px}
main{max-width:72rem;margin:0 auto;padding:.5rem 1rem 2rem}
h1{font-size:1.6rem;line-height:1.25;margin:.5rem 0 1rem}
h2{font-size:1.25rem;margin:2rem 0 .75rem}
p,li{max-width:48rem}
.muted,footer{color:var(--muted)}
footer{max-width:72rem;margin:0 auto;padding:1rem;font-size:.875rem;border-top:1px solid var(--line)}
.scroll{overflow-x:auto;max-width:100%;margin:0 0 1rem;border:1px solid var(--line);border-radius:6px}
table{border-collapse:collapse;width:100%;font-variant-numeric:tabular-nums}
th,td{padding:.45rem .6rem;border-bottom:1px solid var(--line);text-align:left;white-space:nowrap}
th{background:var(--head);font-weight:600}
td.n,th.n{text-align:right}
tr.win td{background:var(--mark)}
tr:last-child td{border-bottom:0}
.team1{color:var(--red);font-weight:600}.team2{color:var(--blue);font-weight:600}
.badge{display:inline-block;padding:0 .4rem;border:1px solid var(--line);border-radius:999px;font-size:.875rem;color:var(--muted)}
.pager{display:flex;flex-wrap:wrap;gap:.5rem;align-items:center;margin:1rem 0}
.pager a,.pager span.off{display:inline-flex;align-items:center;min-height:44px;min-width:44px;padding:0 .9rem;border:1px solid var(--line);border-radius:6px;text-decoration:none}
.pager span.off{color:var(--muted)}
.pages ul{display:flex;flex-wrap:wrap;gap:.25rem .75rem;list-style:none;padding:0}
.cards{display:grid;grid-template-columns:repeat(auto-fill,minmax(10rem,1fr));gap:.75rem;margin:0 0 1rem;padding:0;list-style:none}
.cards li{border:1px solid var(--line);border-radius:6px;padding:.5rem .75rem}
.cards b{display:block;font-size:1.25rem}
.shot{max-width:100%;height:auto;border-radius:6px}
.medal{display:flex;gap:.75rem;align-items:center;margin:.5rem 0}
.medal img{width:48px;height:48px}
figure{margin:0 0 1rem}
svg.chart{width:100%;height:auto;display:block}svg.chart.wide{display:none}
@media (min-width:64rem){svg.chart.narrow{display:none}svg.chart.wide{display:block}}
svg.chart text{fill:var(--muted);font-size:16px}
svg.chart path{fill:none}
svg.chart .axis{stroke:var(--muted);stroke-width:1}
svg.chart polyline{fill:none;stroke-width:2.5}
.s0{stroke:#1f77b4}li.s0::before{color:#1f77b4}.s1{stroke:#d62728}li.s1::before{color:#d62728}.s2{stroke:#2ca02c}li.s2::before{color:#2ca02c}.s3{stroke:#9467bd}li.s3::before{color:#9467bd}.s4{stroke:#e377c2}li.s4::before{color:#e377c2}.s5{stroke:#8c564b}li.s5::before{color:#8c564b}.s6{stroke:#17becf}li.s6::before{color:#17becf}.s7{stroke:#bcbd22}li.s7::before{color:#bcbd22}
.s8{stroke:#ff7f0e;stroke-dasharray:7 4}li.s8::before{color:#ff7f0e}.s9{stroke:#7f7f7f;stroke-dasharray:7 4}li.s9::before{color:#7f7f7f}.s10{stroke:#393b79;stroke-dasharray:7 4}li.s10::before{color:#393b79}.s11{stroke:#637939;stroke-dasharray:7 4}li.s11::before{color:#637939}.s12{stroke:#ad494a;stroke-dasharray:7 4}li.s12::before{color:#ad494a}.s13{stroke:#a55194;stroke-dasharray:7 4}li.s13::before{color:#a55194}.s14{stroke:#6b6ecf;stroke-dasharray:7 4}li.s14::before{color:#6b6ecf}.s15{stroke:#e7969c;stroke-dasharray:7 4}li.s15::before{color:#e7969c}
ul.legend li.dash::before{content:"\25AC\25AC  "}
ul.legend{list-style:none;padding:0;display:flex;flex-wrap:wrap;gap:.25rem 1rem}
ul.legend li::before{content:"\25A0  "}
.chat p{margin:.25rem 0}
.chat .said .pn{font-weight:400}
.pn{font-weight:600}
.c0{color:var(--c0)}.c1{color:var(--c1)}.c2{color:var(--c2)}.c3{color:var(--c3)}.c4{color:var(--c4)}.c5{color:var(--c5)}.c6{color:var(--c6)}.c7{color:var(--c7)}
@media (max-width:48rem),(pointer:coarse){td a,li a,p a,h1 a{display:inline-block;min-height:44px;min-width:44px;line-height:44px}}
.letters{display:flex;flex-wrap:wrap;gap:.25rem;margin:0 0 1rem}
.letters a,.letters span{display:inline-flex;align-items:center;justify-content:center;min-width:44px;min-height:44px;padding:0 .5rem;border:1px solid var(--line);border-radius:6px;text-decoration:none}
.letters span.off{color:var(--muted);border-color:transparent}
.letters a{font-weight:600}.letters a[aria-current]{background:var(--head);font-weight:700}
.find input{font:inherit;min-height:44px;padding:0 .5rem;border:1px solid var(--muted);border-radius:6px;background:var(--bg);color:var(--fg);width:min(20rem,100%)}
a.more{font-size:.875rem}
@media (max-width:40rem){.scroll[aria-label="Games"] :is(th,td):is(:nth-child(2),:nth-child(3),:nth-child(6),:nth-child(7)){display:none}
.scroll[aria-label="Games"] td{white-space:normal}
.cards{grid-template-columns:repeat(auto-fill,minmax(6.5rem,1fr));gap:.4rem}
.cards li{padding:.15rem .5rem}
.cards b{font-size:1rem}
.medal img{width:24px;height:24px}}
)css";

// Both the browser's tab icon and the image in the bar come from this one file. Its colours are
// fixed because the page's CSS variables do not reach an image loaded from a separate file, and
// such a file needs the xmlns attribute to be drawn as SVG.
constexpr std::string_view kIcon =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 32 32\">"
    "<rect width=\"32\" height=\"32\" rx=\"6\" fill=\"#1c2733\"/>"
    "<path d=\"M8 9h16l-12 14h12\" fill=\"none\" stroke=\"#f5d547\" stroke-width=\"3.5\" "
    "stroke-linecap=\"round\" stroke-linejoin=\"round\"/></svg>\n";

}  // namespace

// Adds to `out` without clearing it, so the string should be empty for the document type to come
// first. On return the body and main elements are still open, and EndPage closes them.
void BeginPage(std::string& out, const PageHead& head) {
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>";
  // Colour codes are dropped first, then what is left is escaped: the title "^1Game <7>" loses
  // "^1" and has its angle brackets turned into entities.
  AppendEscaped(out, PlainName(head.title));
  // The two bytes are the middle dot in UTF-8, which matches the charset declared above.
  out += " \xC2\xB7 Game statistics</title>\n<meta name=\"description\" content=\"";
  // With no description, one is made from the title, so the meta element is not left empty. A
  // given description is escaped but keeps any colour codes, as it is expected to be plain text.
  if (head.description.empty()) {
    AppendEscaped(out, PlainName(head.title));
    out += ": statistics of the games played on the server.";
  } else {
    AppendEscaped(out, head.description);
  }
  out += "\">\n<link rel=\"stylesheet\" href=\"";
  // Every address of a site file starts with the root, which keeps links relative: a page two
  // directories down passes "../../" and gets "../../SITE.CSS". The root must end in a slash
  // unless it is empty.
  out += head.root;
  out += kStyleSheetName;
  out += "\">\n<link rel=\"icon\" type=\"image/svg+xml\" href=\"";
  out += head.root;
  out += kIconName;
  out += "\">\n</head>\n<body>\n<header>\n<nav class=\"bar\" aria-label=\"Site\">";
  out += "<span class=\"brand\"><img src=\"";
  out += head.root;
  out += kIconName;
  // The empty alt text marks the image as decoration, since the word after it says the same. The
  // fixed width and height reserve its space before it loads.
  out += "\" alt=\"\" width=\"24\" height=\"24\">Statistics</span>";
  for (const NavEntry& entry : kNav) {
    out += "<a href=\"";
    out += head.root;
    out += entry.href;
    out += '"';
    // The attribute tells screen readers where they are and is also what the style sheet's nav.bar
    // a[aria-current] rule selects. The sections in kNav differ, so at most one link gets it.
    if (entry.section == head.section) out += " aria-current=\"page\"";
    out += '>';
    out += entry.label;
    out += "</a>";
  }
  out += "</nav>\n</header>\n<main>\n";
  // Without crumbs the whole trail is left out, the fixed "Games" link included.
  if (!head.crumbs.empty()) {
    out += "<nav class=\"crumbs\" aria-label=\"Breadcrumb\"><ol><li><a href=\"";
    out += head.root;
    out += "INDEX.HTM\">Games</a></li>";
    for (const Crumb& crumb : head.crumbs) {
      out += "<li>";
      // The empty address, not the position in the list, makes a crumb the current page: it
      // becomes plain text instead of a link.
      if (crumb.href.empty()) {
        out += "<span aria-current=\"page\">";
        AppendEscaped(out, PlainName(crumb.label));
        out += "</span>";
      } else {
        out += "<a href=\"";
        // Only labels lose colour codes; an address is escaped and otherwise kept as given.
        AppendEscaped(out, crumb.href);
        out += "\">";
        AppendEscaped(out, PlainName(crumb.label));
        out += "</a>";
      }
      out += "</li>";
    }
    out += "</ol></nav>\n";
  }
}

// Closes what BeginPage left open, with the footer placed after the main element. Anything the
// caller opened in between must be closed by then.
void EndPage(std::string& out) {
  out +=
      "</main>\n<footer>Built from the server's log. Every page works without scripts."
      "</footer>\n</body>\n</html>\n";
}

// The label does more than name the region: the style sheet selects aria-label="Games" to hide
// columns 2, 3, 6 and 7 on screens up to 40rem wide. Changing that label, or the order of that
// table's columns, changes what a phone shows.
void BeginScrollBox(std::string& out, std::string_view label) {
  // Focusable, so that a keyboard can scroll it too.
  out += "<div class=\"scroll\" tabindex=\"0\" role=\"region\" aria-label=\"";
  AppendEscaped(out, label);
  out += "\">\n";
}

void EndScrollBox(std::string& out) { out += "</div>\n"; }

// Both views refer to constants in static storage, so they stay valid for the whole run.
std::string_view StyleSheet() { return kStyleSheet; }
std::string_view Icon() { return kIcon; }

// Rounds up: 201 games at 100 a page give (201 + 99) / 100 = 3, and 200 give 299 / 100 = 2. The
// early return keeps one page for an empty list and avoids dividing by zero.
std::size_t IndexPaging::Pages() const {
  if (perPage == 0 || games == 0) return 1;
  return (games + perPage - 1) / perPage;
}

// A page out of range yields `games`, which Count takes to mean empty. The test for page 0 must
// come before the subtraction, which would wrap around in an unsigned type.
std::size_t IndexPaging::First(std::size_t page) const {
  if (page < 1 || page > Pages()) return games;
  return (page - 1) * perPage;
}

// The minimum cuts the last page short: page 3 of 201 games starts at 200 and holds min(100, 1) =
// 1. The check before it keeps the subtraction from wrapping.
std::size_t IndexPaging::Count(std::size_t page) const {
  const std::size_t first = First(page);
  if (first >= games) return 0;
  return std::min(perPage, games - first);
}

// Positions count from 0 and pages from 1, so position 99 is on page 1 and 100 on page 2. The
// position is not compared with `games`.
std::size_t IndexPaging::PageOf(std::size_t position) const {
  if (perPage == 0) return 1;
  return position / perPage + 1;
}

// A new page appears only when the last one is full: 200 games still make 2 pages, and game 201
// opens page 3.
std::size_t GamePaging::Pages() const {
  if (perPage == 0 || games == 0) return 1;
  return (games + perPage - 1) / perPage;
}

// With perPage at 0 there is a single page, which starts at 0 and to which Count gives all the
// games.
std::size_t GamePaging::First(std::size_t page) const {
  if (page < 1 || page > Pages()) return games;
  return perPage == 0 ? 0 : (page - 1) * perPage;
}

// Pages before the last are full and the last takes the remainder: 250 games split into 100, 100
// and 50. A full page therefore keeps the same games as more arrive.
std::size_t GamePaging::Count(std::size_t page) const {
  const std::size_t first = First(page);
  if (first >= games) return 0;
  return page == Pages() ? games - first : perPage;
}

// Counted from the oldest game, a position keeps its page number as games are added, as long as
// perPage stays the same. The file name can still change, from INDEX.HTM to a numbered one, once a
// later page exists.
std::size_t GamePaging::PageOf(std::size_t position) const {
  if (perPage == 0) return 1;
  return position / perPage + 1;
}

// Of three pages, page 3 is INDEX.HTM and page 2 is INDEX2.HTM. A number past the last page also
// gives INDEX.HTM.
std::string GamePageName(const GamePaging& paging, std::size_t page) {
  if (page >= paging.Pages()) return "INDEX.HTM";
  return OlderGamePageName(page);
}

// Has no paging to consult, so the caller must know that the page is not the last.
std::string OlderGamePageName(std::size_t page) { return "INDEX" + std::to_string(page) + ".HTM"; }

namespace {

// The common body for lists numbered from the front. `name` is called only for a neighbour that
// exists, so it receives numbers from 1 to Pages(). Its result and the two labels are written
// without escaping.
void AppendPagerWith(std::string& out, const IndexPaging& paging, std::size_t page,
                     std::string (*name)(std::size_t), std::string_view back, std::string_view on) {
  const std::size_t pages = paging.Pages();
  if (pages <= 1) return;
  out += "<nav class=\"pager\" aria-label=\"Pages\">";
  if (page > 1) {
    out += "<a href=\"" + name(page - 1) + "\" rel=\"prev\">\xE2\x80\xB9 ";
    out += back;
    out += "</a>";
  } else {
    // At either end the link becomes plain text, which keeps the pager's layout without pointing
    // to a page that is not there.
    out += "<span class=\"off\">\xE2\x80\xB9 ";
    out += back;
    out += "</span>";
  }
  out += "<span>Page " + std::to_string(page) + " of " + std::to_string(pages) + "</span>";
  if (page < pages) {
    out += "<a href=\"" + name(page + 1) + "\" rel=\"next\">";
    out += on;
    out += " \xE2\x80\xBA</a>";
  } else {
    out += "<span class=\"off\">";
    out += on;
    out += " \xE2\x80\xBA</span>";
  }
  out += "</nav>\n";
}

}  // namespace

// Page numbers grow towards newer games while reading goes from newest to oldest, so "Newer" leads
// to page + 1 yet is marked rel="prev", and "Older" leads to page - 1 as rel="next".
void AppendPager(std::string& out, const GamePaging& paging, std::size_t page) {
  const std::size_t pages = paging.Pages();
  if (pages <= 1) return;
  // Newer pages come first, as the rows do.
  out += "<nav class=\"pager\" aria-label=\"Pages\">";
  if (page < pages) {
    // The next page may be the last, so its name needs the paging: of three pages, page 1 links to
    // INDEX2.HTM but page 2 to INDEX.HTM.
    out += "<a href=\"" + GamePageName(paging, page + 1) + "\" rel=\"prev\">\xE2\x80\xB9 Newer</a>";
  } else {
    out += "<span class=\"off\">\xE2\x80\xB9 Newer</span>";
  }
  // The count of pages changes with every page added: only the last shows it.
  out += "<span>Page " + std::to_string(page);
  if (page == pages) out += " of " + std::to_string(pages);
  out += "</span>";
  if (page > 1) {
    // The page before this one cannot be the last, so its numbered name is certain.
    out += "<a href=\"" + OlderGamePageName(page - 1) + "\" rel=\"next\">Older \xE2\x80\xBA</a>";
  } else {
    out += "<span class=\"off\">Older \xE2\x80\xBA</span>";
  }
  out += "</nav>\n";
}

void AppendOlderPageLinks(std::string& out, const GamePaging& paging) {
  const std::size_t pages = paging.Pages();
  if (pages <= 1) return;
  out += "<nav class=\"pages\" aria-label=\"Older pages\"><h2>Older pages</h2><ul>";
  // Stops short of the last page, which is INDEX.HTM, the page these links are for.
  for (std::size_t page = 1; page < pages; ++page) {
    const std::size_t first = paging.First(page);
    // First counts from 0 and readers from 1: page 2 of 250 games has first = 100 and a count of
    // 100, shown as 101–200.
    out += "<li><a href=\"" + OlderGamePageName(page) + "\">" + std::to_string(first + 1) +
           "\xE2\x80\x93" + std::to_string(first + paging.Count(page)) + "</a></li>";
  }
  out += "</ul></nav>\n";
}

std::string PlayersPageName(std::size_t page) {
  if (page <= 1) return std::string(kPlayersPage);
  char buffer[32];
  // Six digits is a minimum width, so names keep eight characters before the dot up to page
  // 999999. The buffer fits even a 20-digit number: 2 + 20 + 4 characters and the ending null make
  // 27.
  std::snprintf(buffer, sizeof buffer, "PL%06zu.HTM", page);
  return buffer;
}

void AppendPlayersPager(std::string& out, const IndexPaging& paging, std::size_t page) {
  AppendPagerWith(out, paging, page, PlayersPageName, "Previous", "Next");
}

// `name` must give the file name for a page number counted from 1; it is not called when there is
// just one page.
void AppendListPager(std::string& out, const IndexPaging& paging, std::size_t page,
                     std::string (*name)(std::size_t)) {
  AppendPagerWith(out, paging, page, name, "Previous", "Next");
}

}  // namespace zrp::site
