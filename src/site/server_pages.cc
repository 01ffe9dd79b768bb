/*
 * Turns views that the caller has already filled into HTML, each page built by appending to one
 * string, and holds the date arithmetic on "YYYY-MM-DD" text. A server's pages lie one folder
 * down, so their links to games and careers climb with "../", while the list of servers lies at
 * the top and links downwards. BuildServerPage makes both the older index pages and the server's
 * own page, which is the last position of the paging and alone carries the maps, players and
 * hours. WeekdayOf and DaysBefore share one parser and one count of days, and touch no HTML.
 */
#include "site/server_pages.h"

#include <algorithm>
#include <cstdio>

#include "site/html_table.h"
#include "site/html_text.h"
#include "site/page_frame.h"
#include "site/pages.h"

namespace zrp::site {

namespace {

std::string Num(long long v) { return std::to_string(v); }

// Minutes are not carried into hours: 125 gives "2:05" and 3661 gives "61:01". A negative length
// counts as 0.
std::string Clock(long long seconds) {
  if (seconds < 0) seconds = 0;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld", seconds / 60, seconds % 60);
  return buffer;
}

// Seconds left over are dropped, not rounded: 3725 is 62 whole minutes and gives "1 h 02 min".
std::string Hours(long long seconds) {
  const long long minutes = std::max(0LL, seconds) / 60;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%lld h %02lld min", minutes / 60, minutes % 60);
  return buffer;
}

// A games row of a page in SERVERS: the game's pages are one folder up.
void AppendGameRow(std::string& out, const GameSummary& s) {
  out += "<tr><td class=\"n\"><a href=\"../";
  AppendEscaped(out, s.dir);
  out += "/GLOBALS.HTM\">" + Num(s.number) + "</a></td>";
  // Cell is handed finished markup here, the muted dash among it, so plain text goes through
  // Escaped before it gets there.
  Cell(out, s.started.empty() ? "<span class=\"muted\">-</span>" : Escaped(s.started));
  Cell(out, Escaped(s.map));
  Cell(out, Escaped(s.gameType));
  NumCell(out, Clock(s.durationSeconds));
  NumCell(out, Num(s.players));
  // Stays empty for a game without teams that names no winner; the cell is still written, so the
  // row keeps its seven columns.
  std::string result;
  if (s.teamGame) {
    result = Num(s.redScore) + " : " + Num(s.blueScore);
  } else if (!s.winner.empty()) {
    AppendColoured(result, s.winner);
  }
  Cell(out, result);
  out += "</tr>\n";
}

// Rows keep the order of `players`, so the caller sorts. A player without a career page gets his
// name as plain text, since a link would lead nowhere.
void AppendPlayers(std::string& out, std::string_view label,
                   const std::vector<ServerPlayer>& players) {
  BeginScrollBox(out, label);
  TableHead(out, {"Player", "#Games", "#Frags", "#Time"});
  for (const ServerPlayer& p : players) {
    out += "<tr><td>";
    if (p.career) {
      out += "<a href=\"../";
      out += CareerPath(p.key);
      out += "\">";
    }
    AppendColoured(out, p.name);
    if (p.career) out += "</a>";
    if (p.bot) out += " <span class=\"badge\">bot</span>";
    out += "</td>";
    NumCell(out, Num(p.games));
    NumCell(out, Num(p.frags));
    NumCell(out, Hours(p.seconds));
    out += "</tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
}

// The games of real dates by weekday and hour: a table whose cells are
// shaded by their share of the busiest hour.
void AppendHours(std::string& out, const ServerView& s) {
  int most = 0;
  for (const auto& day : s.hours) most = std::max(most, *std::max_element(day.begin(), day.end()));
  out += "<h2>When its games are played</h2>\n";
  // Returning here also keeps `most` above 0 for the division that picks the shades.
  if (most == 0) {
    out += "<p class=\"muted\">None of its games has a date of its own log.</p>\n";
    return;
  }
  out +=
      "<p class=\"muted\">Games by weekday and hour of their start, of the games whose log "
      "dates them.</p>\n";
  BeginScrollBox(out, "Games by weekday and hour");
  out += "<table class=\"hours\">\n<thead><tr><th scope=\"col\">Day</th>";
  for (int h = 0; h < 24; ++h) out += "<th class=\"n\" scope=\"col\">" + Num(h) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  static constexpr std::string_view kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  for (std::size_t d = 0; d < 7; ++d) {
    out += "<tr><th scope=\"row\">";
    out += kDays[d];
    out += "</th>";
    // The 1 added to the share sets a single game apart from an empty hour. With a busiest hour of
    // 10, counts of 1, 4, 7 and 10 give shades 1, 2, 3 and 4; whole-number division lets only a
    // count equal to `most` reach 4.
    for (int count : s.hours[d]) {
      // Five shades: 0 for none, 4 for the busiest hours.
      const int shade = count == 0 ? 0 : 1 + (count * 3) / most;
      out += "<td class=\"n\" style=\"background:rgba(64,128,224," +
             std::string(shade == 0   ? "0"
                         : shade == 1 ? ".2"
                         : shade == 2 ? ".4"
                         : shade == 3 ? ".6"
                                      : ".8") +
             ")\">" + (count == 0 ? std::string() : Num(count)) + "</td>";
    }
    out += "</tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
}

}  // namespace

std::string ServerPagePath(std::string_view key) {
  std::string path(kServersFolder);
  path += '/';
  path += key;
  path += ".HTM";
  return path;
}

std::string OlderServerPagePath(std::string_view key, std::size_t page) {
  std::string path(kServersFolder);
  path += '/';
  path += key;
  path += '-';
  path += std::to_string(page);
  path += ".HTM";
  return path;
}

void AppendServerLink(std::string& out, std::string_view key, std::string_view root) {
  if (key.empty()) return;
  out += "<a class=\"server\" href=\"";
  out += root;
  // A key is letters, digits, '-' and '_': nothing in it needs escaping.
  out += ServerPagePath(key);
  out += "\">";
  out += key;
  out += "</a> ";
}

std::string BuildServerPage(const ServerView& s, std::size_t page) {
  const GamePaging paging{static_cast<std::size_t>(s.games), kServerGamesPerPage};
  // A `page` past the end is treated as the last one too, and so becomes the server's own page.
  const bool last = page >= paging.Pages();
  std::string out;
  PageHead head{last ? "Server " + s.key : "Server " + s.key + ", games page " + Num(page),
                "../",
                Section::kGames,
                {{"Servers", "../" + std::string(kServersPage)}, {s.key, ""}},
                "The games of the server " + s.key + "."};
  BeginPage(out, head);
  out += "<h1>Server " + s.key + "</h1>\n";
  if (last) {
    out += "<ul class=\"cards\"><li>Games<b>" + Num(s.games) + "</b></li>";
    if (!s.host.empty()) {
      out += "<li>Name<b>";
      AppendColoured(out, s.host);
      out += "</b></li>";
    }
    out += "</ul>\n";
  }
  out += "<h2>Games</h2>\n";
  // The pager: numbered from the oldest, the last page is this one.
  auto link = [&](std::size_t to) {
    // Both kinds of page share a folder, so the folder's name and its slash are cut off:
    // "SERVERS/ffa-3.HTM" is linked as "ffa-3.HTM". Of three pages, page 2 links "ffa.HTM" as
    // newer and "ffa-1.HTM" as older.
    return to >= paging.Pages() ? ServerPagePath(s.key).substr(kServersFolder.size() + 1)
                                : OlderServerPagePath(s.key, to).substr(kServersFolder.size() + 1);
  };
  if (paging.Pages() > 1) {
    out += "<nav class=\"pager\" aria-label=\"Pages\">";
    if (page < paging.Pages()) out += "<a href=\"" + link(page + 1) + "\">Newer</a> ";
    if (page > 1) out += "<a href=\"" + link(page - 1) + "\">Older</a>";
    out += "</nav>\n";
  }
  if (s.pageGames.empty()) {
    out += "<p class=\"muted\">No games yet.</p>\n";
  } else {
    BeginScrollBox(out, "Games");
    TableHead(out, {"#Game", "Date", "Map", "Type", "#Length", "#Players", "Result"});
    for (const GameSummary& g : s.pageGames) AppendGameRow(out, g);
    TableEnd(out);
    EndScrollBox(out);
  }
  if (last && paging.Pages() > 1) {
    out += "<p>Older games:";
    // Stops before the last position, which is the page being written.
    for (std::size_t p = 1; p < paging.Pages(); ++p) {
      out += " <a href=\"" + link(p) + "\">" + Num(p) + "</a>";
    }
    out += "</p>\n";
  }
  if (last) {
    if (!s.maps.empty()) {
      out += "<h2>Maps</h2>\n";
      BeginScrollBox(out, "Maps");
      TableHead(out, {"Map", "#Games"});
      for (const CountRow& m : s.maps) {
        out += "<tr>";
        Cell(out, Escaped(m.label));
        NumCell(out, Num(m.count));
        out += "</tr>\n";
      }
      TableEnd(out);
      EndScrollBox(out);
    }
    if (!s.top.empty()) {
      out += "<h2>Top players</h2>\n";
      AppendPlayers(out, "Top players", s.top);
    }
    out += "<h2>Players of the last 30 days</h2>\n";
    if (s.recentSince.empty()) {
      out += "<p class=\"muted\">None of its games has a date of its own log.</p>\n";
    } else {
      out += "<p class=\"muted\">From " + s.recentSince + " to " + s.recentLast +
             ", the day of its newest dated game.</p>\n";
      AppendPlayers(out, "Players of the last 30 days", s.recent);
    }
    AppendHours(out, s);
  }
  EndPage(out);
  return out;
}

std::string BuildServersPage(const std::vector<ServerLine>& servers) {
  std::string out;
  PageHead head{"Servers", "", Section::kGames, {{"Servers", ""}}, "The servers of this site."};
  BeginPage(out, head);
  out += "<h1>Servers</h1>\n";
  BeginScrollBox(out, "Servers");
  TableHead(out, {"Server", "Name", "#Games", "Newest game"});
  for (const ServerLine& s : servers) {
    out += "<tr>";
    // The path is used whole here, folder included, because this page lies beside the folder and
    // not in it.
    Cell(out, "<a href=\"" + ServerPagePath(s.key) + "\">" + s.key + "</a>");
    std::string host;
    AppendColoured(host, s.host);
    Cell(out, host);
    NumCell(out, Num(s.games));
    Cell(out, s.lastStarted.empty() ? "-" : Escaped(s.lastStarted));
    out += "</tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
  EndPage(out);
  return out;
}

namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(int y, int m, int d) {
  // January and February count as the end of the year before, which puts a leap day last in its
  // year, so the lengths of the months before it never change. 1970-01-01 becomes day 306 of 1969
  // and comes out as 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153LL * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

bool ParseDay(std::string_view date, int& y, int& m, int& d) {
  // The length is checked first, so the indexes that follow stay in range. Text after the tenth
  // character, such as a time, is ignored.
  if (date.size() < 10 || date[4] != '-' || date[7] != '-') return false;
  auto number = [&](std::size_t at, std::size_t n, int& into) {
    into = 0;
    for (std::size_t i = at; i < at + n; ++i) {
      if (date[i] < '0' || date[i] > '9') return false;
      into = into * 10 + (date[i] - '0');
    }
    return true;
  };
  // Stops at the first part that fails, leaving the outputs partly written; callers use them only
  // when this returns true.
  return number(0, 4, y) && number(5, 2, m) && number(8, 2, d) && m >= 1 && m <= 12 && d >= 1 &&
         d <= 31;
}

}  // namespace

int WeekdayOf(std::string_view date) {
  int y = 0, m = 0, d = 0;
  if (!ParseDay(date, y, m, d)) return -1;
  // 1970-01-01 was a Thursday (3 counted from Monday).
  const long long days = DaysFromCivil(y, m, d);
  // The remainder is negative for days before 1970, and adding 7 lifts it to 0 or more. 1969-12-31
  // is day -1: -1 + 7 + 3 is 9, which leaves 2, a Wednesday.
  return static_cast<int>(((days % 7) + 7 + 3) % 7);
}

std::string DaysBefore(std::string_view date, int days) {
  int y = 0, m = 0, d = 0;
  if (!ParseDay(date, y, m, d)) return {};
  // Adding 719468 back makes the count start at 1 March of year 0, the origin that the steps below
  // undo in reverse order.
  long long z = DaysFromCivil(y, m, d) - days + 719468;
  // Back to a civil date.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // Takes out the leap days already passed before dividing by 365; without that, the last days of
  // a long run of years would fall into the next one.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0. One day before 2024-03-01 is day 365 of the year begun in March
  // 2023: month 11, day 29, so February, and the year goes up by one to give "2024-02-29".
  const long long mp = (5 * doy + 2) / 153;
  const long long day = doy - (153 * mp + 2) / 5 + 1;
  const long long month = mp < 10 ? mp + 3 : mp - 9;
  const long long year = yoe + era * 400 + (month <= 2);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02lld-%02lld", year, month, day);
  return buffer;
}

}  // namespace zrp::site
