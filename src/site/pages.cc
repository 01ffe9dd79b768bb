/*
 * Turns view structs about games, players, maps and totals into finished HTML pages, returned as
 * strings; it writes no files itself. A page builder opens its string with BeginPage, lets section
 * helpers append to it in page order, and closes it with EndPage, either directly or through
 * EmptyPage when there is nothing to list. For a game, ScoreboardOrder yields indices into
 * game.players and WinningTeam yields the side; both are handed on, so the sections agree on order
 * and winner. Helpers share no state beyond the string and view passed to them. Links are
 * relative, so a helper that writes them fits only pages at the directory depth it assumes.
 */
#include "site/pages.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "site/awards.h"
#include "site/html_table.h"
#include "site/html_text.h"
#include "site/modes.h"
#include "site/record_view.h"
#include "site/rivals.h"
#include "site/server_pages.h"
#include "site/svg_chart.h"
#include "site/urt_career.h"

namespace zrp::site {

namespace {

std::string Num(long long v) { return std::to_string(v); }

// "7:05" for a game's length.
std::string Clock(long long seconds) {
  // Without the clamp both the quotient and the remainder of a negative length would carry a minus
  // sign: -65 would print as "-1:-5".
  if (seconds < 0) seconds = 0;
  char buffer[32];
  // Minutes are not folded into hours, so 3725 seconds give "62:05". The seconds are padded to two
  // digits, the minutes are not.
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld", seconds / 60, seconds % 60);
  return buffer;
}

// "12 h 05 min" (or "5 min") for time played over many games.
std::string Hours(long long seconds) {
  if (seconds < 0) seconds = 0;
  // Left-over seconds are dropped, not rounded: 59 seconds give "0 min", and 4350 seconds make 72
  // minutes and so "1 h 12 min".
  const long long minutes = seconds / 60;
  if (minutes < 60) return Num(minutes) + " min";
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%lld h %02lld min", minutes / 60, minutes % 60);
  return buffer;
}

std::string Ratio(long long a, long long b) {
  // With no deaths the division is impossible, so the count itself stands as the ratio: 5 frags
  // and 0 deaths count as 5. Only 0 to 0 shows a dash.
  if (b == 0) return a == 0 ? "-" : Fixed(static_cast<double>(a), 2);
  return Fixed(static_cast<double>(a) / static_cast<double>(b), 2);
}

std::string PerMinute(long long count, long long seconds) {
  // An unknown or zero playing time has no rate and shows a dash. Otherwise 30 frags in 600
  // seconds make 30 * 60 / 600 = 3 a minute.
  if (seconds <= 0) return "-";
  return Fixed(static_cast<double>(count) * 60.0 / static_cast<double>(seconds), 2);
}

void NameLink(std::string& out, std::string_view href, std::string_view name, bool bot = false) {
  // An empty href is how callers ask for a bare name, as for a hidden player or in a practice
  // game. The bot badge is put after the link, so it is not part of the clickable text.
  if (href.empty()) {
    AppendColoured(out, name);
  } else {
    out += "<a href=\"";
    AppendEscaped(out, href);
    out += "\">";
    AppendColoured(out, name);
    out += "</a>";
  }
  if (bot) out += " <span class=\"badge\">bot</span>";
}

std::string TeamName(const GameView& game, int team) {
  // The team number is used directly as an index, so teamNames needs entries at 1 and 2. A name
  // set for the game wins over "Red" and "Blue"; a player in neither team gets an empty string.
  // The result is raw text that callers escape.
  if (team == 1 || team == 2) {
    if (!game.teamNames[team].empty()) return game.teamNames[team];
    return team == 1 ? "Red" : "Blue";
  }
  return "";
}

std::string GameTitle(const GameSummary& s) { return "Game " + Num(s.number); }

// The winner column of the index and of a career's games.
void AppendResult(std::string& out, const GameSummary& s) {
  // A team game shows both scores even when they are equal. Otherwise the winner's name is shown,
  // and a dash stands for a game that has none.
  if (s.teamGame) {
    out += "<span class=\"team1\">" + Num(s.redScore) + "</span> : <span class=\"team2\">" +
           Num(s.blueScore) + "</span>";
  } else if (!s.winner.empty()) {
    AppendColoured(out, s.winner);
  } else {
    out += "<span class=\"muted\">-</span>";
  }
}

// The one number that sorts the scoreboard, gives the places and picks the best players. These
// must all use the same number, because places are found by comparing neighbours in the sorted
// order. Frags stand in when the game has no scores.
int Ranking(const GameView& game, const GamePlayer& p) {
  return game.hasScores ? p.score : p.frags;
}

// The sides that won: a team (1, 2), or 0 with the best players marked.
int WinningTeam(const GameView& game) {
  // A practice game has no winning side whatever its scores say. A draw also gives 0, which
  // callers must not mistake for a team: players outside both teams may carry a number that equals
  // it.
  if (!game.teamGame || game.practice) return 0;
  if (game.summary.redScore > game.summary.blueScore) return 1;
  if (game.summary.blueScore > game.summary.redScore) return 2;
  return 0;
}

void Crumbs(PageHead& head, const GameSummary& s, bool here) {
  // With `here` set the game is the current page and its crumb has no link. Otherwise it links to
  // GLOBALS.HTM without a directory, which works because the player and chat pages lie beside the
  // game's page.
  head.crumbs.push_back({GameTitle(s), here ? "" : "GLOBALS.HTM"});
}

// One line of chat each: the time, the speaker, a team mark, the text.
void AppendChat(std::string& out, const std::vector<ChatLine>& chat) {
  out += "<div class=\"chat\">\n";
  for (const ChatLine& line : chat) {
    out += "<p><span class=\"muted\">" + Escaped(line.time) + "</span> ";
    AppendColoured(out, line.name);
    if (line.team) out += " <span class=\"badge\">team</span>";
    out += ": <span class=\"said\">";
    AppendColoured(out, line.text);
    out += "</span></p>\n";
  }
  out += "</div>\n";
}

// A medal with its icon, its name, `after` (markup: who won it, or how
// often) and what earns it.
void AppendMedal(std::string& out, int medal, std::string_view after) {
  // The icon path climbs two levels, so this helper fits only pages one directory below the site's
  // root, such as a game's or a career's; the DATA directory lies beside that root.
  out += "<div class=\"medal\"><img src=\"../../DATA/";
  // Medal numbers start at 1 here, while the medal counts of players and totals are stored from 0.
  // Callers therefore pass m but read the count at m - 1.
  const MedalEntry& entry = MedalTable(medal);
  out += entry.icon;
  out += "\" alt=\"\" width=\"48\" height=\"48\"><div><b>";
  out += entry.name;
  out += "</b>";
  // `after` goes in as it is, so the caller has to escape or colour the names inside it first.
  out += after;
  out += "<br><span class=\"muted\">";
  out += entry.meaning;
  out += "</span></div></div>\n";
}

// A page whose list is empty: `message` in place of it.
std::string EmptyPage(std::string& out, std::string_view message) {
  // This also ends the page, so the caller must return the result at once and append nothing more.
  // The message is not escaped and has to be valid markup already.
  out += "<p>";
  out += message;
  out += "</p>\n";
  EndPage(out);
  return out;
}

}  // namespace

// The path is relative to the site's root; pages one directory down put "../" before it. The key
// is padded to seven digits, so key 42 gives "PLAYERS/P0000042.HTM", and a longer key simply makes
// a longer name.
std::string CareerPath(PlayerKey key) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "PLAYERS/P%07lld.HTM", static_cast<long long>(key.id));
  return buffer;
}

// Returns positions in game.players instead of sorted players, because the kill matrix is indexed
// by those same positions. With scores 10, 25, 10 and frags 8, 20, 9 the order is 1, 2, 0: the
// best score first, then the tie settled by frags.
std::vector<std::size_t> ScoreboardOrder(const GameView& game) {
  std::vector<std::size_t> order(game.players.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    const GamePlayer& p = game.players[a];
    const GamePlayer& q = game.players[b];
    // Ties fall through from the ranking value to more frags, then fewer deaths, then the lower
    // slot. The last step gives tied players a fixed order, so rebuilding the page from the same
    // game lists them alike.
    if (Ranking(game, p) != Ranking(game, q)) return Ranking(game, p) > Ranking(game, q);
    if (p.frags != q.frags) return p.frags > q.frags;
    if (p.deaths != q.deaths) return p.deaths < q.deaths;
    return p.slot < q.slot;
  });
  return order;
}

// The links are relative to the site's root, so a row fits only on pages that lie there. The row
// depends on nothing but its own game, which lets BuildIndexPageOfRows take rows that were made
// earlier.
void AppendIndexRow(std::string& out, const GameSummary& s) {
  out += "<tr>";
  out += "<td class=\"n\"><a href=\"";
  AppendEscaped(out, s.dir);
  out += "/GLOBALS.HTM\">" + Num(s.number) + "</a></td>";
  Cell(out, s.started.empty() ? "<span class=\"muted\">-</span>" : Escaped(s.started));
  // AppendServerLink and AppendColoured append to a string, while Cell wants the finished markup,
  // so the lambda gathers both in a string of its own first.
  Cell(out, [&] {
    std::string c;
    AppendServerLink(c, s.serverKey, "");
    AppendColoured(c, s.server);
    return c;
  }());
  Cell(out, Escaped(s.map));
  Cell(out, Escaped(s.gameType));
  NumCell(out, Clock(s.durationSeconds));
  NumCell(out, Num(s.players));
  out += "<td>";
  AppendResult(out, s);
  out += "</td></tr>\n";
}

// Renders the rows in the order given, without sorting, so the caller must hand over the games of
// this page newest first. It passes no practice count on.
std::string BuildIndexPage(std::span<const GameSummary> games, const GamePaging& paging,
                           std::size_t page) {
  std::string rows;
  for (const GameSummary& s : games) AppendIndexRow(rows, s);
  return BuildIndexPageOfRows(rows, paging, page);
}

std::string BuildIndexPageOfRows(std::string_view rows, const GamePaging& paging, std::size_t page,
                                 std::int64_t practiceGames) {
  std::string out;
  // Room for the rows plus some for the page around them, so that the string seldom has to grow
  // while a long list is appended.
  out.reserve(rows.size() + 4096);
  // The highest-numbered page is the plain "Games" page; lower ones carry their number. Of 5
  // pages, page 5 is titled "Games" and page 3 "Games, page 3". The comparison is >= so that an
  // empty list, or a number past the end, also counts as last.
  const bool last = page >= paging.Pages();
  PageHead head{
      last ? "Games" : "Games, page " + Num(static_cast<long long>(page)), "", Section::kGames, {}};
  BeginPage(out, head);
  out += "<h1>Games</h1>\n";
  // The practice games left out, said where the list would be.
  std::string practice;
  // The practice count changes as games come in, so it is kept off the earlier pages, whose text
  // is meant to stay as it is.
  if (practiceGames > 0 && last) {
    practice = "<p class=\"muted\">" + Num(static_cast<long long>(practiceGames)) +
               (practiceGames == 1 ? " practice game" : " practice games") +
               " (too few human players, or no kill) left out.</p>\n";
  }
  // The test is on the number of games in the paging, not on the rows. The practice line goes
  // first, so that a reader sees why the list is empty.
  if (paging.games == 0) {
    out += practice;
    return EmptyPage(out, practiceGames > 0 ? "Only practice games have been played yet."
                                            : "No game has been played yet.");
  }
  // A page before the last says nothing that a later game changes.
  if (last) {
    out += "<p class=\"muted\">" + Num(static_cast<long long>(paging.games)) +
           " games, newest first.</p>\n";
    out += practice;
  } else {
    const std::size_t first = paging.First(page);
    // First counts from 0 and the text from 1. If a page starts at 50 and holds 50 games it reads
    // "Games 51" to "100", joined by an en dash written as its UTF-8 bytes.
    out += "<p class=\"muted\">Games " + Num(static_cast<long long>(first + 1)) + "\xE2\x80\x93" +
           Num(static_cast<long long>(first + paging.Count(page))) + ", newest first.</p>\n";
  }
  AppendPager(out, paging, page);
  BeginScrollBox(out, "Games");
  TableHead(out, {"#Game", "Date", "Server", "Map", "Type", "#Length", "#Players", "Winner"});
  out += rows;
  TableEnd(out);
  EndScrollBox(out);
  AppendPager(out, paging, page);
  // The list of older pages grows with the site, so it too belongs on the last page alone.
  if (last) AppendOlderPageLinks(out, paging);
  EndPage(out);
  return out;
}

namespace {

// The sections of a game's page, in their order on it.

// The title and the cards of the game's facts.
void AppendGameHead(std::string& out, const GameSummary& s, std::string_view endedShort) {
  out += "<h1>" + Escaped(GameTitle(s)) + ": " + Escaped(s.map) + "</h1>\n";
  out += "<ul class=\"cards\">";
  out += "<li>Type<b>" + Escaped(s.gameType) + "</b></li>";
  out += "<li>Length<b>" + Clock(s.durationSeconds) + "</b></li>";
  // A game that did not reach its end of play says so beside its length.
  if (endedShort == "shutdown") out += "<li>Ended<b>Stopped</b></li>";
  if (endedShort == "cut") out += "<li>Ended<b>Cut short</b></li>";
  out += "<li>Players<b>" + Num(s.players) + "</b></li>";
  if (!s.started.empty()) out += "<li>Started<b>" + Escaped(s.started) + "</b></li>";
  out += "<li>Server<b>";
  AppendServerLink(out, s.serverKey, "../");
  AppendColoured(out, s.server);
  out += "</b></li></ul>\n";
}

// The teams' totals of a team game, the winner marked.
void AppendTeams(std::string& out, const GameView& game, int winningTeam) {
  if (!game.teamGame) return;
  const GameSummary& s = game.summary;
  out += "<h2>Teams</h2>\n";
  BeginScrollBox(out, "Team totals");
  TableHead(out, {"Team", "#Score", "#Frags", "#Deaths", "#Players"});
  for (int team = 1; team <= 2; ++team) {
    // Frags, deaths and members are summed from the players, while the score comes from the game's
    // summary, so the two need not agree. Players in neither team are counted in no row.
    int frags = 0, deaths = 0, members = 0;
    for (const GamePlayer& p : game.players) {
      if (p.team != team) continue;
      frags += p.frags;
      deaths += p.deaths;
      ++members;
    }
    // The loop runs over 1 and 2, so a winningTeam of 0, for a draw or a practice game, marks
    // neither row.
    out += team == winningTeam ? "<tr class=\"win\">" : "<tr>";
    Cell(out, "<span class=\"team" + Num(team) + "\">" + Escaped(TeamName(game, team)) + "</span>" +
                  (team == winningTeam ? " <span class=\"badge\">winner</span>" : ""));
    NumCell(out, Num(team == 1 ? s.redScore : s.blueScore));
    NumCell(out, Num(frags));
    NumCell(out, Num(deaths));
    NumCell(out, Num(members));
    out += "</tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
}

// Every player in scoreboard order, the winners marked.
void AppendScoreboard(std::string& out, const GameView& game, const std::vector<std::size_t>& order,
                      int winningTeam) {
  int best = 0;
  bool anyone = false;
  for (const GamePlayer& p : game.players) {
    // `anyone` makes the first player set `best` outright. Starting from 0 alone would fail when
    // all values are negative: with -3 and -1 the best must be -1, not 0.
    if (!anyone || Ranking(game, p) > best) best = Ranking(game, p);
    anyone = true;
  }
  out += "<h2>Scoreboard</h2>\n";
  BeginScrollBox(out, "Scoreboard");
  if (game.teamGame) {
    TableHead(out, {"#Place", "Player", "Team", "#Score", "#Frags", "#Deaths", "#Suicides", "#Time",
                    "#Ping"});
  } else {
    TableHead(out,
              {"#Place", "Player", "#Score", "#Frags", "#Deaths", "#Suicides", "#Time", "#Ping"});
  }
  // DuelOf is asked only for a tournament game; for others the empty Duel is never read, because
  // the choice of winner below looks at it in the tournament case alone.
  const Duel duel = game.tournament ? DuelOf(game) : Duel{};
  int place = 0;
  for (std::size_t n = 0; n < order.size(); ++n) {
    const GamePlayer& p = game.players[order[n]];
    // Equal values share a place and the next one skips ahead: 25, 20, 20, 15 give places 1, 2, 2,
    // 4. This relies on `order` being sorted by the same Ranking, since only the neighbour above
    // is compared.
    if (n == 0 || Ranking(game, p) != Ranking(game, game.players[order[n - 1]])) {
      place = static_cast<int>(n) + 1;
    }
    // The cases are tried in this order: a team game goes by the side, a practice game has no
    // winner, a tournament goes by the duel, and otherwise the whole group in first place wins.
    // The check for winningTeam 0 keeps players without a team from winning a draw. The duel's
    // winner is a position in game.players, hence order[n] and not n.
    const bool won = game.teamGame     ? p.team == winningTeam && winningTeam != 0
                     : game.practice   ? false
                     : game.tournament ? static_cast<int>(order[n]) == duel.winner
                                       : Ranking(game, p) == best && place == 1;
    out += won ? "<tr class=\"win\">" : "<tr>";
    NumCell(out, Num(place));
    out += "<td>";
    // A practice game counts in no career: its names link nowhere.
    NameLink(out, game.practice || p.hidden ? std::string() : "../" + CareerPath(p.key), p.name,
             p.bot);
    if (won) out += " <span class=\"badge\">winner</span>";
    // The accessible name begins with the visible text, then says whose.
    out += " <a class=\"more\" href=\"" + Num(p.slot) +
           "D.HTM\" aria-label=\"in game: " + Escaped(PlainName(p.name)) + "\">in game</a>";
    out += "</td>";
    if (game.teamGame) {
      // A player in neither team, such as a spectator number would make him, has no name from
      // TeamName, so he gets a dash without a team class.
      Cell(out, p.team == 1 || p.team == 2 ? "<span class=\"team" + Num(p.team) + "\">" +
                                                 Escaped(TeamName(game, p.team)) + "</span>"
                                           : std::string("-"));
    }
    // Without scores the column stays and shows dashes; the order and places then come from the
    // frags, by way of Ranking.
    NumCell(out, game.hasScores ? Num(p.score) : "-");
    NumCell(out, Num(p.frags));
    NumCell(out, Num(p.deaths));
    NumCell(out, Num(p.suicides));
    NumCell(out, p.timeKnown ? Clock(p.seconds) : std::string("n/a"));
    NumCell(out, Num(p.ping));
    out += "</tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
}

// The flags per team of a capture the flag game.
void AppendFlags(std::string& out, const GameView& game) {
  if (!game.ctf) return;
  out += "<h2>Flags</h2>\n";
  BeginScrollBox(out, "Flags per team");
  TableHead(out, {"Team", "#Captures", "#Takes", "#Saves", "#Losses"});
  for (int team = 1; team <= 2; ++team) {
    int captures = 0, takes = 0, saves = 0, losses = 0;
    for (const GamePlayer& p : game.players) {
      // As in the team totals, players outside teams 1 and 2 add to neither row. A team that never
      // touched a flag still gets a row of zeros.
      if (p.team != team) continue;
      captures += p.flagCaptures;
      takes += p.flagTakes;
      saves += p.flagSaves;
      losses += p.flagLosses;
    }
    out += "<tr>";
    Cell(out, "<span class=\"team" + Num(team) + "\">" + Escaped(TeamName(game, team)) + "</span>");
    NumCell(out, Num(captures));
    NumCell(out, Num(takes));
    NumCell(out, Num(saves));
    NumCell(out, Num(losses));
    out += "</tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
}

// The medals, each with its meaning and the players who won it.
void AppendGameMedals(std::string& out, const GameView& game,
                      const std::vector<std::size_t>& order) {
  // The medals are gathered apart first, so that the heading is written only when somebody won
  // one.
  std::string medals;
  for (int m = 1; m <= kMedalCount; ++m) {
    std::string winners;
    for (std::size_t i : order) {
      const GamePlayer& p = game.players[i];
      // The medal's number m starts at 1 and the player's counts at 0. A player is named once per
      // medal however often he won it, and the names follow the scoreboard.
      if (p.medals[static_cast<std::size_t>(m - 1)] <= 0) continue;
      if (!winners.empty()) winners += ", ";
      AppendColoured(winners, p.name);
    }
    if (winners.empty()) continue;
    AppendMedal(medals, m, ": " + winners);
  }
  if (!medals.empty()) out += "<h2>Medals</h2>\n" + medals;
}

// Who killed whom, killers by rows, in scoreboard order.
void AppendKillMatrix(std::string& out, const GameView& game,
                      const std::vector<std::size_t>& order) {
  // The matrix needs one row per player, at the player's position in game.players. If the sizes
  // differ, rows could not be matched to names, so the section is left out; with fewer than two
  // players there is nothing to compare.
  if (game.players.size() < 2 || game.kills.size() != game.players.size()) return;
  out +=
      "<h2>Who killed whom</h2>\n<p class=\"muted\">Rows: the killer. Columns: the victim, "
      "in scoreboard order.</p>\n";
  BeginScrollBox(out, "Who killed whom");
  out += "<table>\n<thead><tr><th scope=\"col\">Killer</th>";
  // Columns are numbered by position in the order, not by place, so tied players still get
  // different numbers. The row headings below count the same way, and the full name is in the
  // column's title.
  for (std::size_t n = 0; n < order.size(); ++n) {
    out += "<th class=\"n\" scope=\"col\" title=\"" +
           Escaped(PlainName(game.players[order[n]].name)) + "\">" +
           Num(static_cast<long long>(n) + 1) + "</th>";
  }
  out += "</tr></thead>\n<tbody>\n";
  for (std::size_t r = 0; r < order.size(); ++r) {
    out += "<tr><th scope=\"row\">" + Num(static_cast<long long>(r) + 1) + ". ";
    AppendColoured(out, game.players[order[r]].name);
    out += "</th>";
    const std::vector<int>& row = game.kills[order[r]];
    // Rows and columns both go through `order`. With the order 2, 0, 1 the first row's second cell
    // shows kills[2][0]: the best player's kills of the second. A row shorter than the number of
    // players counts as zero beyond its end.
    for (std::size_t c : order) {
      const int k = c < row.size() ? row[c] : 0;
      NumCell(out, k == 0 ? std::string("<span class=\"muted\">0</span>") : Num(k));
    }
    out += "</tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
}

// The kills per weapon, most first.
void AppendWeapons(std::string& out, const GameView& game) {
  if (game.weapons.empty()) return;
  long long all = 0;
  for (const WeaponCount& w : game.weapons) all += w.kills;
  // The game is read-only here, so a copy is sorted. The sort is stable, which keeps weapons with
  // equal kills in the order the game lists them.
  std::vector<WeaponCount> weapons = game.weapons;
  std::stable_sort(weapons.begin(), weapons.end(),
                   [](const WeaponCount& a, const WeaponCount& b) { return a.kills > b.kills; });
  out += "<h2>Weapons</h2>\n";
  BeginScrollBox(out, "Weapons");
  TableHead(out, {"Weapon", "#Kills", "#Share"});
  for (const WeaponCount& w : weapons) {
    if (w.kills == 0) continue;
    out += "<tr>";
    Cell(out, Escaped(w.weapon));
    NumCell(out, Num(w.kills));
    // The share is of the kills of all weapons in this game: 30 of 40 make 75.0%.
    NumCell(out, all > 0 ? Fixed(100.0 * w.kills / static_cast<double>(all), 1) + "%" : "-");
    out += "</tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
}

// Each player's score over the game, as a chart.
void AppendScoreChart(std::string& out, const GameView& game,
                      const std::vector<std::size_t>& order) {
  if (game.scoreSteps.empty()) return;
  std::vector<ChartSeries> series;
  // Score steps name a player by slot, while the series stand in scoreboard order; the map leads
  // from one to the other.
  std::map<int, std::size_t> bySlot;
  for (std::size_t i : order) {
    bySlot[game.players[i].slot] = series.size();
    // Each line starts at minute 0 with 0 frags. That also makes sure it has a point, which the
    // call of back() further down depends on.
    series.push_back({game.players[i].name, {{0, 0}}});
  }
  for (const ScoreStep& step : game.scoreSteps) {
    auto it = bySlot.find(step.slot);
    // A step whose slot belongs to no listed player is dropped. Points are added in the order of
    // scoreSteps and not sorted, so the steps have to come in order of time.
    if (it != bySlot.end()) series[it->second].points.push_back({step.minute, double(step.score)});
  }
  // Every line runs to the game's end: a player's frags stay what they were
  // after his last change.
  const double end = game.summary.durationSeconds / 60.0;
  for (ChartSeries& line : series) {
    // A game of 600 seconds ends at minute 10: a line whose last point is 12 frags at minute 7.5
    // gets one more at minute 10, still 12. A line already there is left alone.
    if (line.points.back().x < end) line.points.push_back({end, line.points.back().y});
  }
  // The steps are counted from the kills (the log tells no score over time).
  out += "<h2>Frags over time</h2>\n";
  AppendLineChart(out, series, {"Each player's frags over the game", "minutes", "frags"});
}

// The level shot, when the site has one.
void AppendLevelShot(std::string& out, const GameView& game) {
  if (game.levelShot.empty()) return;
  out += "<h2>Level</h2>\n<img class=\"shot\" src=\"";
  AppendEscaped(out, game.levelShot);
  out += "\" alt=\"Level shot of ";
  AppendEscaped(out, game.summary.map);
  out += "\" width=\"640\" height=\"480\">\n";
}

// The chat, or a link to the chat page that holds it.
void AppendGameChat(std::string& out, const GameView& game) {
  // The flag alone is enough to show the section, as the lines may be on the chat page and not in
  // this view. When it is set the link is given instead of the lines, so the chat does not appear
  // twice.
  if (game.chat.empty() && !game.chatPage) return;
  out += "<h2>Chat</h2>\n";
  if (game.chatPage) out += "<p><a href=\"CHATLOG.HTM\">The whole chat of this game</a></p>\n";
  if (!game.chatPage && !game.chat.empty()) AppendChat(out, game.chat);
}

// The body's parts that Urban Terror's regions ("Head", "Helmet", "Vest",
// "Left Arm", "Right Lower Leg", "Left Foot", ...) belong to.
enum BodyPart { kHead, kTorso, kArms, kLegs, kBodyParts };

// Looks for words inside the region's name, with case counting, so "Right Lower Leg" falls to the
// legs by "Leg". Whatever matches nothing, such as "Vest" or an unknown region, counts as torso,
// so no hit is lost from the sums.
BodyPart PartOfRegion(std::string_view region) {
  if (region.find("Head") != std::string_view::npos ||
      region.find("Helmet") != std::string_view::npos)
    return kHead;
  if (region.find("Arm") != std::string_view::npos) return kArms;
  if (region.find("Leg") != std::string_view::npos || region.find("Foot") != std::string_view::npos)
    return kLegs;
  return kTorso;
}

// A small drawing of a body, each part shaded by its share of `regions`'
// hits and labelled with it.
void AppendBodyDrawing(std::string& out, const std::vector<CountRow>& regions) {
  // kBodyParts is no part but the number of them and sizes this array, so it must stay last in the
  // enum when a part is added.
  std::array<std::int64_t, kBodyParts> parts{};
  std::int64_t all = 0;
  for (const CountRow& r : regions) {
    parts[PartOfRegion(r.label)] += r.count;
    all += r.count;
  }
  // Leaving here keeps the shares below from dividing by zero.
  if (all == 0) return;
  auto share = [&](BodyPart part) { return static_cast<double>(parts[part]) / all; };
  auto fill = [&](BodyPart part) {
    // The opacity runs from 0.1 to 1, so a part without hits is still faintly drawn. Half of the
    // hits give 0.1 + 0.9 * 0.5 = 0.55.
    return "fill=\"#c0392b\" fill-opacity=\"" + Fixed(0.1 + 0.9 * share(part), 2) + "\"";
  };
  auto label = [&](BodyPart part, int x, int y) {
    // Each label is rounded to a whole percent by itself, so the four need not add up to 100:
    // three equal parts show 33% each.
    return "<text x=\"" + Num(x) + "\" y=\"" + Num(y) + "\" font-size=\"10\">" +
           Fixed(100.0 * share(part), 0) + "%</text>";
  };
  out +=
      "<svg class=\"body\" width=\"120\" height=\"170\" viewBox=\"0 0 120 170\" "
      "role=\"img\" aria-label=\"Hits by body part\">";
  out += "<circle cx=\"60\" cy=\"16\" r=\"12\" " + fill(kHead) + "/>";
  out += "<rect x=\"44\" y=\"30\" width=\"32\" height=\"56\" " + fill(kTorso) + "/>";
  // Arms and legs are two shapes each but one part: both shapes get the same shade, and a single
  // label gives the share of the pair.
  out += "<rect x=\"30\" y=\"30\" width=\"12\" height=\"50\" " + fill(kArms) + "/>";
  out += "<rect x=\"78\" y=\"30\" width=\"12\" height=\"50\" " + fill(kArms) + "/>";
  out += "<rect x=\"44\" y=\"88\" width=\"14\" height=\"70\" " + fill(kLegs) + "/>";
  out += "<rect x=\"62\" y=\"88\" width=\"14\" height=\"70\" " + fill(kLegs) + "/>";
  out +=
      label(kHead, 76, 14) + label(kTorso, 47, 62) + label(kArms, 92, 56) + label(kLegs, 80, 130);
  out += "</svg>\n";
}

}  // namespace

// Writes the drawing and then the table, most hits first, from a sorted copy. Nothing comes out
// when the counts add up to 0. The heading is left to the caller, since the game, player and
// career sides can differ in how they introduce it.
void AppendHitRegions(std::string& out, const std::vector<CountRow>& regions) {
  std::vector<CountRow> sorted = regions;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const CountRow& a, const CountRow& b) { return a.count > b.count; });
  std::int64_t all = 0;
  for (const CountRow& r : sorted) all += r.count;
  if (all == 0) return;
  AppendBodyDrawing(out, sorted);
  BeginScrollBox(out, "Hits by body region");
  TableHead(out, {"Region", "#Hits", "#Share"});
  for (const CountRow& r : sorted) {
    out += "<tr>";
    Cell(out, Escaped(r.label));
    NumCell(out, Num(r.count));
    NumCell(out, Fixed(100.0 * static_cast<double>(r.count) / static_cast<double>(all), 1) + "%");
    out += "</tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
}

// Uses the same sorting into parts as the drawing, so the two agree and hits on the helmet count
// as headshots. Head 3, Helmet 2 and Vest 15 give 5 of 20, or 25.0%. A dash means that no hit is
// known.
std::string HeadshotShare(const std::vector<CountRow>& regions) {
  std::int64_t all = 0, head = 0;
  for (const CountRow& r : regions) {
    all += r.count;
    if (PartOfRegion(r.label) == kHead) head += r.count;
  }
  if (all == 0) return "-";
  return Fixed(100.0 * static_cast<double>(head) / static_cast<double>(all), 1) + "%";
}

std::string CaptureSeconds(int milliseconds) {
  // Zero or less stands for no capture and shows a dash. 12340 milliseconds become 12.34 s.
  return milliseconds > 0 ? Fixed(milliseconds / 1000.0, 2) + " s" : "-";
}

namespace {

// An Urban Terror game's rounds and winners, and each player's assists,
// hits, headshot share and fastest capture, with the hits of all by region.
void AppendUrbanTerror(std::string& out, const GameView& game,
                       const std::vector<std::size_t>& order) {
  if (!game.urbanTerror) return;
  if (!game.rounds.empty()) {
    out += "<h2>Rounds</h2>\n";
    BeginScrollBox(out, "Rounds");
    TableHead(out, {"#Round", "Time", "Winner"});
    for (const RoundLine& round : game.rounds) {
      out += "<tr>";
      NumCell(out, Num(round.number));
      // A negative end marks a round whose end is not known; it shows its start alone. An end of 0
      // still counts as known.
      Cell(out, Clock(round.start) + (round.end >= 0 ? " - " + Clock(round.end) : ""));
      if (round.winner.empty()) {
        Cell(out, "<span class=\"muted\">-</span>");
      } else {
        std::string winner;
        AppendColoured(winner, round.winner);
        Cell(out, winner);
      }
      out += "</tr>\n";
    }
    TableEnd(out);
    EndScrollBox(out);
  }
  out += "<h2>Assists and hits</h2>\n";
  BeginScrollBox(out, "Assists and hits");
  TableHead(out, {"Player", "#Assists", "#Hits", "#Headshots", "#Best capture"});
  // Collects the hits of all players by region while the table is written, for the section after
  // it.
  std::vector<CountRow> all;
  for (std::size_t i : order) {
    const GamePlayer& p = game.players[i];
    std::int64_t hits = 0;
    for (const CountRow& r : p.hitRegions) {
      hits += r.count;
      auto at = std::find_if(all.begin(), all.end(),
                             [&](const CountRow& a) { return a.label == r.label; });
      // A region seen for the first time is copied with its count; later players' hits are added
      // to it. If one player has Head 3 and the next Head 2, a single Head row of 5 remains.
      if (at == all.end()) {
        all.push_back(r);
      } else {
        at->count += r.count;
      }
    }
    out += "<tr><td>";
    // Here the name leads to the player's page in this game, not to his career, so it works for
    // hidden players and practice games as well.
    NameLink(out, Num(p.slot) + "D.HTM", p.name, p.bot);
    out += "</td>";
    NumCell(out, Num(p.assists));
    NumCell(out, Num(hits));
    NumCell(out, HeadshotShare(p.hitRegions));
    NumCell(out, CaptureSeconds(p.bestCaptureMs));
    out += "</tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
  if (!all.empty()) {
    out += "<h2>Hits by body region</h2>\n";
    AppendHitRegions(out, all);
  }
}

}  // namespace

std::string BuildGamePage(const GameView& game) {
  const GameSummary& s = game.summary;
  std::string out;
  // The title is in the log's bytes (the map's name): its separator is too.
  PageHead head{GameTitle(s) + " \xB7 " + s.map, "../", Section::kGames, {}};
  Crumbs(head, s, true);
  BeginPage(out, head);
  AppendGameHead(out, s, game.endedShort);
  if (game.practice) {
    out +=
        "<p class=\"muted\">A practice game: it names no winner, is not rated and counts in "
        "no career or total.</p>\n";
  }
  // Order and winning side are worked out once and passed on, so that row numbers and winner marks
  // match between sections. Sections that do not apply to this game return without writing, which
  // is why the calls below need no conditions; their sequence is the sequence on the page.
  const std::vector<std::size_t> order = ScoreboardOrder(game);
  const int winningTeam = WinningTeam(game);
  AppendTeams(out, game, winningTeam);
  AppendScoreboard(out, game, order, winningTeam);
  AppendFlags(out, game);
  AppendUrbanTerror(out, game, order);
  AppendGameMedals(out, game, order);
  AppendKillMatrix(out, game, order);
  AppendWeapons(out, game);
  AppendScoreChart(out, game, order);
  AppendLevelShot(out, game);
  AppendGameChat(out, game);
  EndPage(out);
  return out;
}

namespace {

// "46.8%" of hits to shots, "-" for no shot.
std::string Percent(long long part, long long whole) {
  if (whole <= 0) return "-";
  return Fixed(100.0 * static_cast<double>(part) / static_cast<double>(whole), 1) + "%";
}

// A table of labels and counts, most first; nothing for no row.
void AppendCounts(std::string& out, std::string_view title, std::string_view column,
                  std::vector<CountRow> rows) {
  // The rows are taken by value because they are filtered and sorted here. Filtering comes before
  // the check for emptiness, so rows that are all zero give no heading either.
  std::erase_if(rows, [](const CountRow& row) { return row.count == 0; });
  if (rows.empty()) return;
  std::stable_sort(rows.begin(), rows.end(),
                   [](const CountRow& a, const CountRow& b) { return a.count > b.count; });
  out += "<h2>";
  out += title;
  out += "</h2>\n";
  BeginScrollBox(out, title);
  TableHead(out, {column, "#Count"});
  for (const CountRow& row : rows) {
    out += "<tr>";
    Cell(out, Escaped(row.label));
    NumCell(out, Num(row.count));
    out += "</tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
}

// Kills and deaths per weapon, most kills first.
void AppendPlayerWeapons(std::string& out, std::vector<WeaponCount> weapons) {
  // A weapon that only killed the player stays in the list, for its deaths. If he has no kill at
  // all, the total is 0 and Percent shows a dash for each share.
  std::erase_if(weapons, [](const WeaponCount& w) { return w.kills == 0 && w.deaths == 0; });
  if (weapons.empty()) return;
  long long all = 0;
  for (const WeaponCount& w : weapons) all += w.kills;
  std::stable_sort(weapons.begin(), weapons.end(),
                   [](const WeaponCount& a, const WeaponCount& b) { return a.kills > b.kills; });
  out += "<h2>Weapons</h2>\n";
  BeginScrollBox(out, "Weapons");
  TableHead(out, {"Weapon", "#Kills", "#Share", "#Deaths"});
  for (const WeaponCount& w : weapons) {
    out += "<tr>";
    Cell(out, Escaped(w.weapon));
    NumCell(out, Num(w.kills));
    NumCell(out, Percent(w.kills, all));
    NumCell(out, Num(w.deaths));
    out += "</tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
}

// Shots, hits and accuracy per weapon, as the log's accuracy lines give them.
void AppendAccuracy(std::string& out, std::vector<AccuracyCount> rows) {
  // A row goes only when all four counts are zero: a weapon may have kills or deaths without a
  // recorded shot, and Percent then shows a dash for its accuracy.
  std::erase_if(rows, [](const AccuracyCount& a) {
    return a.shots == 0 && a.hits == 0 && a.kills == 0 && a.deaths == 0;
  });
  if (rows.empty()) return;
  std::stable_sort(rows.begin(), rows.end(), [](const AccuracyCount& a, const AccuracyCount& b) {
    return a.shots > b.shots;
  });
  long long shots = 0, hits = 0;
  for (const AccuracyCount& a : rows) {
    shots += a.shots;
    hits += a.hits;
  }
  out += "<h2>Accuracy</h2>\n";
  BeginScrollBox(out, "Accuracy");
  TableHead(out, {"Weapon", "#Shots", "#Hits", "#Accuracy", "#Kills", "#Deaths"});
  for (const AccuracyCount& a : rows) {
    out += "<tr>";
    Cell(out, Escaped(a.weapon));
    NumCell(out, Num(a.shots));
    NumCell(out, Num(a.hits));
    NumCell(out, Percent(a.hits, a.shots));
    NumCell(out, Num(a.kills));
    NumCell(out, Num(a.deaths));
    out += "</tr>\n";
  }
  out += "<tr><th scope=\"row\">All weapons</th>";
  NumCell(out, Num(shots));
  NumCell(out, Num(hits));
  // The total is worked out from the summed shots and hits, not as the mean of the rows. 10 of 20
  // and 10 of 80 make 20 of 100, so 20.0%, where the mean would be 31.25%.
  NumCell(out, Percent(hits, shots));
  out += "<td></td><td></td></tr>\n";
  TableEnd(out);
  EndScrollBox(out);
}

// Both callers fill this by position, in the order takes, captures, saves, losses. Changing the
// order of the fields would silently swap their columns.
struct FlagCounts {
  long long takes = 0, captures = 0, saves = 0, losses = 0;
};

// A player's flag play: takes of the enemy flag, captures, saves of his own
// flag (returns) and flags lost (dropped or taken from him).
void AppendPlayerFlags(std::string& out, const FlagCounts& f) {
  out += "<h2>Flags</h2>\n";
  BeginScrollBox(out, "Flags");
  TableHead(out, {"#Takes", "#Captures", "#Saves (returns)", "#Losses"});
  out += "<tr>";
  NumCell(out, Num(f.takes));
  NumCell(out, Num(f.captures));
  NumCell(out, Num(f.saves));
  NumCell(out, Num(f.losses));
  out += "</tr>\n";
  TableEnd(out);
  EndScrollBox(out);
}

}  // namespace

std::string BuildGamePlayerPage(const GameView& game, std::size_t index) {
  // `index` is the position in game.players, neither the slot nor the place on the scoreboard.
  // at() throws std::out_of_range for a position that does not exist.
  const GamePlayer& p = game.players.at(index);
  std::string out;
  PageHead head{PlainName(p.name) + " in " + GameTitle(game.summary), "../", Section::kGames, {}};
  Crumbs(head, game.summary, false);
  head.crumbs.push_back({p.name, ""});
  BeginPage(out, head);
  out += "<h1>";
  AppendColoured(out, p.name);
  if (p.bot) out += " <span class=\"badge\">bot</span>";
  out += "</h1>\n";
  if (!game.practice && !p.hidden) {
    out += "<p><a href=\"../" + CareerPath(p.key) + "\">Career of this player</a></p>\n";
  }
  out += "<ul class=\"cards\">";
  if (game.hasScores) out += "<li>Score<b>" + Num(p.score) + "</b></li>";
  out += "<li>Frags<b>" + Num(p.frags) + "</b></li><li>Deaths<b>" + Num(p.deaths) +
         "</b></li><li>Suicides<b>" + Num(p.suicides) + "</b></li><li>K/D<b>" +
         Ratio(p.frags, p.deaths) + "</b></li><li>Time<b>" +
         (p.timeKnown ? Clock(p.seconds) : std::string("n/a")) + "</b></li><li>Ping<b>" +
         Num(p.ping) + "</b></li>";
  if (game.teamGame && (p.team == 1 || p.team == 2)) {
    out += "<li>Team<b><span class=\"team" + Num(p.team) + "\">" + Escaped(TeamName(game, p.team)) +
           "</span></b></li>";
  }
  if (!p.model.empty()) out += "<li>Model<b>" + Escaped(p.model) + "</b></li>";
  if (p.hasDamage) {
    out += "<li>Damage given<b>" + Num(p.damageGiven) + "</b></li><li>Damage taken<b>" +
           Num(p.damageTaken) + "</b></li>";
  }
  if (game.tournament) {
    out += "<li>Tournament games<b>" + Num(p.tournamentGames) + "</b></li><li>Tournaments won<b>" +
           Num(p.tournamentWins) + "</b></li>";
  }
  if (game.urbanTerror) {
    out += "<li>Assists<b>" + Num(p.assists) + "</b></li><li>Headshots<b>" +
           HeadshotShare(p.hitRegions) + "</b></li>";
    if (p.bestCaptureMs > 0)
      out += "<li>Best capture<b>" + CaptureSeconds(p.bestCaptureMs) + "</b></li>";
  }
  out += "</ul>\n";
  if (game.urbanTerror && !p.hitRegions.empty()) {
    out += "<h2>Hits by body region</h2>\n";
    AppendHitRegions(out, p.hitRegions);
  }
  if (game.ctf) {
    // The braces fill FlagCounts by position, so these must follow the order of its fields.
    AppendPlayerFlags(out, {p.flagTakes, p.flagCaptures, p.flagSaves, p.flagLosses});
  }
  std::string medals;
  for (int m = 1; m <= kMedalCount; ++m) {
    // Only the fact of a medal is shown here, not how often it was won, so nothing is passed to
    // follow its name.
    if (p.medals[static_cast<std::size_t>(m - 1)] > 0) AppendMedal(medals, m, "");
  }
  if (!medals.empty()) out += "<h2>Medals</h2>\n" + medals;
  AppendPlayerWeapons(out, p.weapons);
  AppendAccuracy(out, p.accuracy);
  // The same condition as for the kill matrix on the game's page: one row of kills per player, and
  // at least one opponent.
  if (game.kills.size() == game.players.size() && game.players.size() > 1) {
    out += "<h2>Against the others</h2>\n";
    BeginScrollBox(out, "Against the others");
    TableHead(out, {"Player", "#Killed him", "#Killed by him"});
    for (std::size_t i : ScoreboardOrder(game)) {
      if (i == index) continue;
      // The first index is the killer and the second the victim. On the page of player 2, the row
      // of player 0 shows kills[2][0] and then kills[0][2]. A row too short for the other player
      // counts as 0.
      const int mine =
          index < game.kills.size() && i < game.kills[index].size() ? game.kills[index][i] : 0;
      const int theirs =
          i < game.kills.size() && index < game.kills[i].size() ? game.kills[i][index] : 0;
      out += "<tr><td>";
      NameLink(out,
               game.practice || game.players[i].hidden ? std::string()
                                                       : "../" + CareerPath(game.players[i].key),
               game.players[i].name, game.players[i].bot);
      out += "</td>";
      NumCell(out, Num(mine));
      NumCell(out, Num(theirs));
      out += "</tr>\n";
    }
    TableEnd(out);
    EndScrollBox(out);
  }
  AppendCounts(out, "Suicides by kind", "Kind", p.suicideKinds);
  AppendCounts(out, "Items picked up", "Item", p.items);
  EndPage(out);
  return out;
}

std::string BuildChatPage(const GameView& game) {
  std::string out;
  PageHead head{"Chat of " + GameTitle(game.summary), "../", Section::kGames, {}};
  Crumbs(head, game.summary, false);
  head.crumbs.push_back({"Chat", ""});
  BeginPage(out, head);
  out += "<h1>Chat of " + Escaped(GameTitle(game.summary)) + "</h1>\n";
  // Unlike the lists elsewhere, an empty chat does not end the page early; the note is followed by
  // an empty chat block.
  if (game.chat.empty()) out += "<p>Nobody said anything.</p>\n";
  AppendChat(out, game.chat);
  EndPage(out);
  return out;
}

std::string BuildPlayersPage(std::span<const PlayerSummary> players, const IndexPaging& paging,
                             std::size_t page) {
  std::string out;
  // Here the first page has the plain title, whereas in the list of games it is the last.
  BeginPage(out, {page <= 1 ? "Players" : "Players, page " + Num(static_cast<long long>(page)),
                  "",
                  Section::kPlayers,
                  {{"Players", ""}}});
  out += "<h1>Players</h1>\n";
  if (players.empty()) {
    return EmptyPage(out, "No player yet.");
  }
  out +=
      "<p><a href=\"FIND.HTM\">Find a player by name</a>: search, or every player from A to "
      "Z.</p>\n";
  AppendPlayersPager(out, paging, page);
  // Pointers are sorted so that the summaries are not copied; they point into the caller's span,
  // which must outlive the call. Only the players given are sorted, so which of them fall on this
  // page has to be settled beforehand.
  std::vector<const PlayerSummary*> sorted;
  for (const PlayerSummary& p : players) sorted.push_back(&p);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const PlayerSummary* a, const PlayerSummary* b) {
                     if (a->frags != b->frags) return a->frags > b->frags;
                     return a->key.id < b->key.id;
                   });
  BeginScrollBox(out, "Players");
  TableHead(out, {"Player", "#Games", "#Frags", "#Deaths", "#K/D", "#Time", "#Rating"});
  for (const PlayerSummary* p : sorted) {
    out += "<tr><td>";
    NameLink(out, CareerPath(p->key), p->name, p->bot);
    out += "</td>";
    NumCell(out, Num(p->games));
    NumCell(out, Num(p->frags));
    NumCell(out, Num(p->deaths));
    NumCell(out, Ratio(p->frags, p->deaths));
    NumCell(out, Hours(p->seconds));
    // The rating is mu less three sigma, so uncertainty lowers it: mu 25 and sigma 2.5 give 17.50.
    // An unrated player gets a dash, not a number worked out from unset values.
    NumCell(out, p->rated ? Fixed(p->mu - 3 * p->sigma, 2) : "-");
    out += "</tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
  AppendPlayersPager(out, paging, page);
  EndPage(out);
  return out;
}

std::string BuildCareerPage(const CareerView& career) {
  const PlayerSummary& p = career.player;
  std::string out;
  // Career pages lie in PLAYERS, one level below the root, hence the "../" here and in the links
  // further down.
  BeginPage(out, {p.name, "../", Section::kPlayers, {{"Players", "../PLAYERS.HTM"}, {p.name, ""}}});
  out += "<h1>";
  AppendColoured(out, p.name);
  if (p.bot) out += " <span class=\"badge\">bot</span>";
  out += "</h1>\n<ul class=\"cards\">";
  out += "<li>Games<b>" + Num(p.games) + "</b></li>";
  out += "<li>Wins<b>" + Num(p.wins) + "</b></li>";
  out += "<li>Frags<b>" + Num(p.frags) + "</b></li>";
  out += "<li>Deaths<b>" + Num(p.deaths) + "</b></li>";
  out += "<li>Suicides<b>" + Num(p.suicides) + "</b></li>";
  out += "<li>K/D<b>" + Ratio(p.frags, p.deaths) + "</b></li>";
  out += "<li>Frags a minute<b>" + PerMinute(p.frags, p.seconds) + "</b></li>";
  out += "<li>Deaths a minute<b>" + PerMinute(p.deaths, p.seconds) + "</b></li>";
  out += "<li>Time played<b>" + Hours(p.seconds) + "</b></li>";
  if (p.rated) {
    out += "<li>Rating<b>" + Fixed(p.mu - 3 * p.sigma, 2) + "</b><span class=\"muted\">mu " +
           Fixed(p.mu, 2) + ", sigma " + Fixed(p.sigma, 2) + "</span></li>";
  }
  out += "</ul>\n";

  // Either rival can be missing on its own. The outer test avoids a heading over an empty list,
  // the inner ones leave out the missing line.
  if (!career.nemesis.empty() || !career.victim.empty()) {
    out += "<h2>Rivals</h2>\n<ul>";
    if (!career.nemesis.empty()) {
      out += "<li>Nemesis (killed him most): ";
      AppendColoured(out, career.nemesis);
      out += ", " + Num(career.nemesisKills) + " times</li>";
    }
    if (!career.victim.empty()) {
      out += "<li>Favourite victim: ";
      AppendColoured(out, career.victim);
      out += ", " + Num(career.victimKills) + " times</li>";
    }
    out += "</ul>\n";
  }
  AppendRivals(out, career.rivals);

  std::vector<WeaponCount> weapons;
  // Weapons without kills or deaths are dropped before the check for emptiness, so a career full
  // of zeros gets no heading.
  for (const WeaponCount& w : career.weapons) {
    if (w.kills > 0 || w.deaths > 0) weapons.push_back(w);
  }
  if (!weapons.empty()) {
    std::stable_sort(weapons.begin(), weapons.end(),
                     [](const WeaponCount& a, const WeaponCount& b) { return a.kills > b.kills; });
    out += "<h2>Favourite weapons</h2>\n";
    BeginScrollBox(out, "Favourite weapons");
    TableHead(out, {"Weapon", "#Kills", "#Deaths by it"});
    for (const WeaponCount& w : weapons) {
      out += "<tr>";
      Cell(out, Escaped(w.weapon));
      NumCell(out, Num(w.kills));
      NumCell(out, Num(w.deaths));
      out += "</tr>\n";
    }
    TableEnd(out);
    EndScrollBox(out);
  }

  AppendAccuracy(out, career.accuracy);
  if (career.damageGames > 0) {
    out += "<h2>Damage</h2>\n<ul class=\"cards\">";
    out += "<li>Given<b>" + Num(career.damageGiven) + "</b></li>";
    out += "<li>Taken<b>" + Num(career.damageTaken) + "</b></li>";
    // Divides by the games that recorded damage, not by all games played, because the others would
    // pull the mean down. 12000 damage in 8 such games is 1500 a game, even if the career has 50.
    out += "<li>Given a game<b>" + Ratio(career.damageGiven, career.damageGames) + "</b></li>";
    out += "<li>Games counted<b>" + Num(career.damageGames) + "</b></li></ul>\n";
  }
  if (career.ctfGames > 0) {
    AppendPlayerFlags(out,
                      {career.flagTakes, career.flagCaptures, career.flagSaves, career.flagLosses});
    out += "<p class=\"muted\">Over " + Num(career.ctfGames) + " capture the flag games.</p>\n";
  }
  AppendUrbanTerrorCareer(out, career.urbanTerror);

  std::string medals;
  for (int m = 1; m <= kMedalCount; ++m) {
    const int count = career.medals[static_cast<std::size_t>(m - 1)];
    if (count <= 0) continue;
    // Unlike on the game pages, the number of times is added, after a multiplication sign written
    // as its UTF-8 bytes.
    AppendMedal(medals, m, " \xC3\x97 " + Num(count));
  }
  if (!medals.empty()) out += "<h2>Medals</h2>\n" + medals;
  AppendCareerAwards(out, career.awards);

  if (!career.rating.empty()) {
    ChartSeries series{"", {}};
    for (const RatingStep& step : career.rating) {
      // The same mu less three sigma as on the rating card, so the curve and the card can be
      // compared. Points are drawn in the order the steps are given.
      series.points.push_back({double(step.game), step.mu - 3 * step.sigma});
    }
    out += "<h2>Rating over time</h2>\n";
    // The chart takes a span of series; this makes one of length 1 from the single, unnamed line
    // without a vector.
    AppendLineChart(out, std::span<const ChartSeries>(&series, 1),
                    {"The rating (mu - 3 sigma) after each game", "game", "rating"});
  }
  AppendCareerModes(out, career);

  if (!career.lastGames.empty()) {
    out += "<h2>Last games</h2>\n";
    BeginScrollBox(out, "Last games");
    TableHead(out, {"#Game", "Date", "Map", "Type", "#Score", "#Frags", "#Deaths", "Result"});
    for (const CareerGame& g : career.lastGames) {
      out += g.won ? "<tr class=\"win\">" : "<tr>";
      out += "<td class=\"n\"><a href=\"../";
      AppendEscaped(out, g.game.dir);
      out += "/GLOBALS.HTM\">" + Num(g.game.number) + "</a></td>";
      Cell(out, g.game.started.empty() ? "-" : Escaped(g.game.started));
      // The server's link is put in front of the map's name in one cell, with "../" because this
      // page is one level down.
      Cell(out, [&] {
        std::string c;
        AppendServerLink(c, g.game.serverKey, "../");
        return c + Escaped(g.game.map);
      }());
      Cell(out, Escaped(g.game.gameType));
      NumCell(out, Num(g.score));
      NumCell(out, Num(g.frags));
      NumCell(out, Num(g.deaths));
      Cell(out, g.won ? "won" : "");
      out += "</tr>\n";
    }
    TableEnd(out);
    EndScrollBox(out);
  }
  AppendCounts(out, "Suicides by kind", "Kind", career.suicideKinds);
  AppendCounts(out, "Items picked up", "Item", career.items);
  // A single name would only repeat the heading of the page, so the table needs at least two.
  if (career.names.size() > 1) {
    std::vector<CountRow> names = career.names;
    std::stable_sort(names.begin(), names.end(),
                     [](const CountRow& a, const CountRow& b) { return a.count > b.count; });
    out += "<h2>Names used</h2>\n";
    BeginScrollBox(out, "Names used");
    TableHead(out, {"Name", "#Games"});
    for (const CountRow& row : names) {
      out += "<tr><td>";
      AppendColoured(out, row.label);
      out += "</td>";
      NumCell(out, Num(row.count));
      out += "</tr>\n";
    }
    TableEnd(out);
    EndScrollBox(out);
  }
  EndPage(out);
  return out;
}

std::string BuildRankingsPage(std::span<const RankingRow> rows, int minimumGames, bool withBots) {
  std::string out;
  BeginPage(out, {"Rankings", "", Section::kRankings, {{"Rankings", ""}}});
  out +=
      "<h1>Rankings</h1>\n<p class=\"muted\">By rating (mu \xE2\x88\x92 3\xC2\xB7sigma) after at "
      "least " +
      Num(minimumGames) + " games" + (withBots ? "" : "; bots are left out") + ".</p>\n";
  AppendModeLinks(out);
  std::vector<const RankingRow*> listed;
  for (const RankingRow& row : rows) {
    // Unrated players and those with too few games are left out before ranks are given, so the
    // ranks have no gaps. A player with exactly minimumGames games is listed.
    if (!row.player.rated || row.player.games < minimumGames) continue;
    if (row.player.bot && !withBots) continue;
    listed.push_back(&row);
  }
  std::stable_sort(listed.begin(), listed.end(), [](const RankingRow* a, const RankingRow* b) {
    const double x = a->player.mu - 3 * a->player.sigma, y = b->player.mu - 3 * b->player.sigma;
    if (x != y) return x > y;
    // Equal ratings are ordered by key, which keeps the list the same from one build to the next.
    return a->player.key.id < b->player.key.id;
  });
  if (listed.empty()) {
    return EmptyPage(out, "Nobody has played enough games yet.");
  }
  BeginScrollBox(out, "Rankings");
  TableHead(out, {"#Rank", "Player", "#Rating", "#mu", "#sigma", "#Trend", "#Games"});
  int rank = 0;
  for (const RankingRow* row : listed) {
    const PlayerSummary& p = row->player;
    out += "<tr>";
    // Each row gets the next number, even at equal ratings; unlike on the scoreboard, places are
    // not shared.
    NumCell(out, Num(++rank));
    out += "<td>";
    NameLink(out, CareerPath(p.key), p.name, p.bot);
    out += "</td>";
    NumCell(out, Fixed(p.mu - 3 * p.sigma, 2));
    NumCell(out, Fixed(p.mu, 2));
    NumCell(out, Fixed(p.sigma, 2));
    // The trend is rounded before the arrow is chosen, so the sign fits the number shown: 0.25
    // gives an upward arrow and "+0.25", while 0.003 rounds to "0.00" and gets no arrow.
    const std::string trend = Fixed(row->trend, 2);
    NumCell(out, row->trend > 0 && trend != "0.00"   ? "\xE2\x96\xB2 +" + trend
                 : row->trend < 0 && trend != "0.00" ? "\xE2\x96\xBC " + trend
                                                     : std::string("0.00"));
    NumCell(out, Num(p.games));
    out += "</tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
  EndPage(out);
  return out;
}

std::string BuildMapsPage(std::span<const MapRow> maps) {
  std::string out;
  BeginPage(out, {"Maps", "", Section::kMaps, {{"Maps", ""}}});
  out += "<h1>Maps</h1>\n";
  if (maps.empty()) {
    return EmptyPage(out, "No map has been played yet.");
  }
  std::vector<const MapRow*> sorted;
  for (const MapRow& m : maps) sorted.push_back(&m);
  // Most played maps come first, and equal counts go by name. As for the players, only pointers
  // into the caller's span are moved.
  std::stable_sort(sorted.begin(), sorted.end(), [](const MapRow* a, const MapRow* b) {
    if (a->games != b->games) return a->games > b->games;
    return a->map < b->map;
  });
  BeginScrollBox(out, "Maps");
  TableHead(out, {"Map", "#Games", "#Kills", "#Kills a minute", "#Time", "Most frequent winners"});
  for (const MapRow* m : sorted) {
    out += "<tr>";
    // A map without a page of its own is listed by name alone, so that no link leads nowhere.
    if (m->page.empty()) {
      Cell(out, Escaped(m->map));
    } else {
      Cell(out, "<a href=\"" + Escaped(m->page) + "\">" + Escaped(m->map) + "</a>");
    }
    NumCell(out, Num(m->games));
    NumCell(out, Num(m->kills));
    NumCell(out, PerMinute(m->kills, m->seconds));
    NumCell(out, Hours(m->seconds));
    out += "<td>";
    // Shows the first three winners as they are given, without sorting, so the caller has to put
    // the most frequent first. A map with no winners shows a dash.
    for (std::size_t i = 0; i < m->winners.size() && i < 3; ++i) {
      if (i > 0) out += ", ";
      AppendColoured(out, m->winners[i].first);
      out += " (" + Num(m->winners[i].second) + ")";
    }
    if (m->winners.empty()) out += "-";
    out += "</td></tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
  EndPage(out);
  return out;
}

std::string BuildTotalsPage(const TotalsView& totals) {
  std::string out;
  BeginPage(out, {"Totals", "", Section::kTotals, {{"Totals", ""}}});
  out += "<h1>Totals</h1>\n<ul class=\"cards\">";
  out += "<li>Games<b>" + Num(totals.games) + "</b></li>";
  out += "<li>Players<b>" + Num(totals.players) + "</b></li>";
  out += "<li>Kills<b>" + Num(totals.kills) + "</b></li>";
  out += "<li>Suicides<b>" + Num(totals.suicides) + "</b></li>";
  out += "<li>Time played<b>" + Hours(totals.seconds) + "</b></li>";
  out += "</ul>\n";
  AppendCounts(out, "Kills per weapon", "Weapon", totals.weapons);
  AppendCounts(out, "Items picked up", "Item", totals.items);
  std::vector<CountRow> medals;
  for (int m = 1; m <= kMedalCount; ++m) {
    // Turning the medals into rows of name and count lets AppendCounts drop those not won and sort
    // the rest. Its sort is stable, so medals won equally often stay in the order of their
    // numbers.
    medals.push_back(
        {std::string(MedalTable(m).name), totals.medals[static_cast<std::size_t>(m - 1)]});
  }
  AppendCounts(out, "Medals won", "Medal", medals);
  EndPage(out);
  return out;
}

}  // namespace zrp::site
