/*
 * Feeds good and malformed dates to the date helpers through tables of cases, then builds one
 * server page from a hand-made view and searches its HTML for career links.
 */
#include "site/server_pages.h"

#include <gtest/gtest.h>

#include "site/atom.h"

namespace zrp::site {
namespace {

TEST(ServerPages, WeekdaysAndDaysBeforeFollowTheCalendar) {
  struct Case {
    const char* date;
    int weekday;  // 0 Monday
  };
  // A time after the date is ignored; month 13, a one-digit day and an empty string give -1.
  for (const Case& c : {Case{"1970-01-01", 3}, Case{"2025-02-25 20:16", 1}, Case{"2024-02-29", 3},
                        Case{"2000-03-01", 2}, Case{"1999-12-31", 4}, Case{"2027-01-03", 6},
                        Case{"2025-13-01", -1}, Case{"2025-02-2", -1}, Case{"", -1}}) {
    EXPECT_EQ(WeekdayOf(c.date), c.weekday) << c.date;
  }
  struct Back {
    const char* date;
    int days;
    const char* before;
  };
  // From 5 January, 5 days back reach 31 December and 24 more the 7th.
  for (const Back& b :
       {Back{"2025-03-01", 1, "2025-02-28"}, Back{"2024-03-01", 1, "2024-02-29"},
        Back{"2025-01-05", 29, "2024-12-07"}, Back{"2000-03-01 12:00", 1, "2000-02-29"},
        Back{"2025-02-28", 0, "2025-02-28"}, Back{"junk", 3, ""}}) {
    EXPECT_EQ(DaysBefore(b.date, b.days), b.before) << b.date;
  }
}

TEST(ServerPages, AnEntryIsDatedOnlyByADateOfItsLog) {
  struct Case {
    const char* started;
    const char* atom;
  };
  // One bad digit in the hour is enough to fall back to the epoch.
  for (const Case& c :
       {Case{"2025-02-25 20:16", "2025-02-25T20:16:00Z"},
        Case{"~2025-02-25 20:16", "1970-01-01T00:00:00Z"}, Case{"", "1970-01-01T00:00:00Z"},
        Case{"2025-02-25 2x:16", "1970-01-01T00:00:00Z"}}) {
    EXPECT_EQ(AtomDate(c.started), c.atom) << c.started;
  }
}

// A server's lists come from all of its stored games: a player of its
// practice games alone has no career, and his name links nowhere.
TEST(ServerPages, APlayerWithoutACareerIsNotLinked) {
  ServerView view;
  view.key = "ffa";
  view.games = 2;
  ServerPlayer ann;
  ann.key.id = 1;
  ann.name = "Ann";
  ann.games = 2;
  // Copied once Ann's fields are set, so only id, name, bot and career differ.
  ServerPlayer bot = ann;
  bot.key.id = 2;
  bot.name = "Bot";
  bot.bot = true;
  bot.career = false;
  view.top = {ann, bot};
  const std::string page = BuildServerPage(view, 1);
  EXPECT_NE(page.find("href=\"../PLAYERS/P0000001.HTM\""), std::string::npos);
  EXPECT_EQ(page.find("P0000002.HTM"), std::string::npos);
  // Without this, a page that dropped his row altogether would pass the check above.
  EXPECT_NE(page.find("Bot"), std::string::npos);
}

}  // namespace
}  // namespace zrp::site
