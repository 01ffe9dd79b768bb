/*
 * Checks the page frame by building pages in memory and searching the text for exact pieces of
 * HTML, and checks the paging arithmetic with tables of game counts around whole pages. Each test
 * makes its own strings and paging values, so the tests share no state and can run in any order.
 * The expected pieces include attribute order and spacing, so a harmless change to the markup also
 * needs a change here.
 */
#include "site/page_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace zrp::site {
namespace {

// Tells whether the piece occurs anywhere; where and how often do not matter.
bool Has(const std::string& text, std::string_view piece) {
  return text.find(piece) != std::string::npos;
}

TEST(SitePageFrameTest, StandardsModeUtf8ViewportAndNavigation) {
  std::string page;
  // The input mixes colour codes, angle brackets and a quote, so dropping codes and escaping are
  // both exercised. The last crumb has no address and stands for the page itself.
  BeginPage(page,
            {"^1Game <7>", "../", Section::kPlayers, {{"Game 7", "GLOBALS.HTM"}, {"^2Bob\"", ""}}});
  EndPage(page);
  // The document type has to be the very first text, or browsers leave standards mode.
  EXPECT_TRUE(
      page.starts_with("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">"));
  EXPECT_TRUE(
      Has(page, "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"));
  EXPECT_TRUE(Has(page, "<title>Game &lt;7&gt; \xC2\xB7 Game statistics</title>"));
  EXPECT_TRUE(Has(page, "<link rel=\"stylesheet\" href=\"../SITE.CSS\">"));
  EXPECT_TRUE(Has(page, "<link rel=\"icon\" type=\"image/svg+xml\" href=\"../SITE.SVG\">"));
  // The bar, in order, with the current section marked.
  std::size_t at = 0;
  // Each search starts at the previous match, so a link that is present but out of order fails. A
  // miss ends the test at once, because later searches would have no valid starting point.
  for (std::string_view link :
       {"<a href=\"../INDEX.HTM\">Games</a>",
        "<a href=\"../PLAYERS.HTM\" aria-current=\"page\">Players</a>",
        "<a href=\"../RANKINGS.HTM\">Rankings</a>", "<a href=\"../MAPS.HTM\">Maps</a>",
        "<a href=\"../AWARDS.HTM\">Awards</a>", "<a href=\"../OVERALL.HTM\">Totals</a>",
        "<a href=\"../HELP.HTM\">Help</a>"}) {
    std::size_t found = page.find(link, at);
    ASSERT_NE(found, std::string::npos) << link;
    at = found;
  }
  EXPECT_TRUE(Has(page,
                  "<li><a href=\"GLOBALS.HTM\">Game 7</a></li>"
                  "<li><span aria-current=\"page\">Bob&quot;</span></li>"));
  EXPECT_FALSE(Has(page, "<script"));
  // The page must not load anything from another host. The icon's namespace address does not trip
  // this, as the icon is only linked, not embedded.
  EXPECT_FALSE(Has(page, "http://") || Has(page, "https://") || Has(page, "//cdn"));
  EXPECT_TRUE(page.ends_with("</html>\n"));
}

TEST(SitePageFrameTest, StyleSheetHasBothSchemesAndThePhoneRules) {
  const std::string css(StyleSheet());
  EXPECT_TRUE(Has(css, "@media (prefers-color-scheme:dark)"));
  EXPECT_TRUE(Has(css, ".scroll{overflow-x:auto"));
  EXPECT_TRUE(Has(css, "min-height:44px"));
  // No font size below 14 px: rem sizes of at least .875, px sizes of 14 up.
  for (std::size_t at = css.find("font-size:"); at != std::string::npos;
       at = css.find("font-size:", at + 1)) {
    // The property name with its colon is 10 characters long, and stod stops at the first
    // character that is not part of the number, so ".875rem" reads as 0.875.
    const double size = std::stod(css.substr(at + 10));
    // Looks at what follows the digits to find the unit. A rem counts as 16 px, the usual browser
    // default, so .875rem is exactly 14 and just passes.
    const bool rem =
        css.compare(at + 10 + css.substr(at + 10).find_first_not_of("0123456789."), 3, "rem") == 0;
    EXPECT_GE(rem ? size * 16 : size, 14) << css.substr(at, 20);
  }
  // The style sheet has to stand alone, without fetching images, fonts or other sheets.
  EXPECT_FALSE(Has(css, "url(") || Has(css, "@import"));
}

TEST(SitePageFrameTest, PagingAtTheEdges) {
  // The counts sit on and beside multiples of 100, where rounding mistakes would show: 100 games
  // fill one page, and 101 start a second that holds one game at position 100.
  struct Case {
    std::size_t games, pages, lastFirst, lastCount;
  } cases[] = {
      {0, 1, 0, 0},     {1, 1, 0, 1},       {99, 1, 0, 99},   {100, 1, 0, 100},
      {101, 2, 100, 1}, {200, 2, 100, 100}, {201, 3, 200, 1}, {16000, 160, 15900, 100},
  };
  for (const Case& c : cases) {
    IndexPaging paging{c.games, 100};
    EXPECT_EQ(paging.Pages(), c.pages) << c.games;
    EXPECT_EQ(paging.First(c.pages), c.lastFirst) << c.games;
    EXPECT_EQ(paging.Count(c.pages), c.lastCount) << c.games;
    // One page past the end and page 0 are both out of range and must count as empty.
    EXPECT_EQ(paging.Count(c.pages + 1), 0u) << c.games;
    EXPECT_EQ(paging.Count(0), 0u) << c.games;
    std::size_t total = 0;
    // The page sizes must add up to the number of games, so that none is lost or counted twice.
    for (std::size_t p = 1; p <= paging.Pages(); ++p) total += paging.Count(p);
    EXPECT_EQ(total, c.games);
    // An empty list has no last position, and 0 - 1 would wrap around.
    if (c.games > 0) {
      EXPECT_EQ(paging.PageOf(c.games - 1), c.pages);
    }
  }
  // Default paging has 100 a page and no games, which works here because PageOf looks only at the
  // page size.
  EXPECT_EQ(IndexPaging{}.PageOf(99), 1u);
  EXPECT_EQ(IndexPaging{}.PageOf(100), 2u);
  EXPECT_EQ(PlayersPageName(1), "PLAYERS.HTM");
  EXPECT_EQ(PlayersPageName(2), "PL000002.HTM");
  EXPECT_EQ(PlayersPageName(999999), "PL999999.HTM");  // 99,999,900 players, still 8.3
}

// The index is numbered from the oldest game: the last page, INDEX.HTM,
// holds what is left over from whole pages.
TEST(SitePageFrameTest, GamePagingFromTheOldest) {
  struct Case {
    std::size_t games, pages, lastFirst, lastCount;
  } cases[] = {
      {0, 1, 0, 0},     {1, 1, 0, 1},       {99, 1, 0, 99},   {100, 1, 0, 100},
      {101, 2, 100, 1}, {200, 2, 100, 100}, {201, 3, 200, 1}, {16050, 161, 16000, 50},
  };
  for (const Case& c : cases) {
    const GamePaging paging{c.games, 100};
    EXPECT_EQ(paging.Pages(), c.pages) << c.games;
    EXPECT_EQ(paging.First(c.pages), c.lastFirst) << c.games;
    EXPECT_EQ(paging.Count(c.pages), c.lastCount) << c.games;
    EXPECT_EQ(paging.Count(c.pages + 1), 0u) << c.games;
    EXPECT_EQ(paging.Count(0), 0u) << c.games;
    std::size_t total = 0;
    for (std::size_t p = 1; p <= paging.Pages(); ++p) {
      total += paging.Count(p);
      // Full pages before the last are what lets them stay unchanged as games are added; only the
      // last may hold fewer.
      if (p < paging.Pages()) {
        EXPECT_EQ(paging.Count(p), 100u) << c.games;
      }
    }
    EXPECT_EQ(total, c.games);
    if (c.games > 0) {
      EXPECT_EQ(paging.PageOf(c.games - 1), c.pages);
    }
    EXPECT_EQ(GamePageName(paging, c.pages), "INDEX.HTM");
    // With one page there is no earlier page to name.
    if (c.pages > 1) {
      EXPECT_EQ(GamePageName(paging, c.pages - 1), "INDEX" + std::to_string(c.pages - 1) + ".HTM");
    }
  }
  EXPECT_EQ(OlderGamePageName(1), "INDEX1.HTM");
}

TEST(SitePageFrameTest, PagerLinks) {
  std::string one;
  // Both functions append to the same string, so one comparison shows that neither wrote anything.
  AppendPager(one, GamePaging{100, 100}, 1);
  AppendOlderPageLinks(one, GamePaging{100, 100});
  EXPECT_EQ(one, "");  // a single page needs no pager

  // 250 games at 100 a page make three pages, enough for one at each end and one with neighbours
  // on both sides.
  const GamePaging paging{250, 100};
  std::string oldest, middle, last;
  AppendPager(oldest, paging, 1);
  AppendPager(middle, paging, 2);
  AppendPager(last, paging, 3);
  EXPECT_TRUE(Has(oldest, "<a href=\"INDEX2.HTM\" rel=\"prev\">\xE2\x80\xB9 Newer</a>"));
  EXPECT_TRUE(Has(oldest, "<span class=\"off\">Older \xE2\x80\xBA</span>"));
  // The page before the last names it INDEX.HTM; no page before the last
  // shows the count of pages, which the next page changes.
  EXPECT_TRUE(Has(middle, "<a href=\"INDEX.HTM\" rel=\"prev\">"));
  EXPECT_TRUE(Has(middle, "<a href=\"INDEX1.HTM\" rel=\"next\">"));
  EXPECT_TRUE(Has(middle, "<span>Page 2</span>"));
  // Joining the two pages checks both for the page count at once.
  EXPECT_FALSE(Has(oldest + middle, " of "));
  EXPECT_TRUE(Has(last, "<span class=\"off\">\xE2\x80\xB9 Newer</span>"));
  EXPECT_TRUE(Has(last, "Page 3 of 3"));
  EXPECT_TRUE(Has(last, "<a href=\"INDEX2.HTM\" rel=\"next\">"));

  std::string links;
  AppendOlderPageLinks(links, paging);
  // The literals are split after the dash because a hex escape takes in all the hex digits that
  // follow, and would swallow the 100 or 200. The list closing right after page 2 shows that the
  // last page is not in it.
  EXPECT_TRUE(Has(links,
                  "<li><a href=\"INDEX1.HTM\">1\xE2\x80\x93"
                  "100</a></li>"
                  "<li><a href=\"INDEX2.HTM\">101\xE2\x80\x93"
                  "200</a></li></ul>"));
}

}  // namespace
}  // namespace zrp::site
