#include "site/help_page.h"

#include <gtest/gtest.h>

#include <string>

namespace zrp::site {
namespace {

bool Has(const std::string& text, std::string_view piece) {
  return text.find(piece) != std::string::npos;
}

// The help page is the site's own: in the navigation as the current
// section, with the settings' numbers, each medal's rule and no word of the
// classic documentation.
TEST(HelpPageTest, ExplainsTheSiteWithItsSettings) {
  SiteOptions options;
  options.minimumGames = 7;
  options.trendGames = 4;
  const std::string page = BuildHelpPage(options);
  EXPECT_TRUE(Has(page, "<a href=\"HELP.HTM\" aria-current=\"page\">Help</a>"));
  EXPECT_TRUE(Has(page, "<meta name=\"description\" content=\"How to read"));
  EXPECT_TRUE(Has(page, "at least 7 games"));
  EXPECT_TRUE(Has(page, "over his last 4 games"));
  EXPECT_TRUE(Has(page, "at least 7 games of it"));
  EXPECT_TRUE(Has(page, "and so are bots"));
  for (int m = 1; m <= kMedalCount; ++m) {
    EXPECT_TRUE(Has(page, std::string(MedalTable(m).meaning))) << m;
  }
  for (const char* topic :
       {"id=\"rating\"", "<b>mu</b>", "<b>sigma</b>", "id=\"trend\"", "id=\"dates\"",
        "id=\"privacy\"", "href=\"FIND.HTM\"", "id=\"modes\"", "href=\"RANKDUEL.HTM\""}) {
    EXPECT_TRUE(Has(page, topic)) << topic;
  }
  EXPECT_FALSE(Has(page, "DOCS/"));
  options.rankBots = true;
  EXPECT_FALSE(Has(BuildHelpPage(options), "and so are bots"));
}

}  // namespace
}  // namespace zrp::site
