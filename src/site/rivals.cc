/*
 * Finds who met whom in a game and writes the pages that show it. MeetingsOf folds a game's slots
 * into persons and returns a meeting for each pair that took part, with that game's counts and an
 * encoded row, which ReadPairGame takes apart again. The path functions name a pair's pages, the
 * newest beside a folder that holds the older ones, and BuildHeadToHeadPage builds its relative
 * links on that layout. AppendRivals writes the table of opponents for a career page.
 */
#include "site/rivals.h"

#include <algorithm>
#include <cstdio>

#include "site/cache_record.h"
#include "site/html_text.h"
#include "site/pages.h"

namespace zrp::site {

namespace {

std::string Num(long long v) { return std::to_string(v); }

// One sign of activity is enough, and a negative score or frag count is one too; a player who only
// connected and left no trace is not counted.
bool TookPart(const GamePlayer& p) {
  // A hidden player (site/forget.h) is no one's rival.
  return !p.hidden && (p.seconds > 0 || p.frags != 0 || p.deaths != 0 || p.score != 0);
}

// One person of a game: his slots taken together.
struct Person {
  std::int64_t id = 0;
  int value = 0;  // his best place's score (or frags)
  int team = 0;
  bool tookPart = false;
};

// The address is escaped for the attribute, while the name goes through AppendColoured, so callers
// pass it raw with its colour codes.
void Link(std::string& out, std::string_view href, std::string_view name, bool bot) {
  out += "<a href=\"";
  AppendEscaped(out, href);
  out += "\">";
  AppendColoured(out, name);
  out += "</a>";
  if (bot) out += " <span class=\"badge\">bot</span>";
}

// The label is written as it stands, so a caller must escape it first, as the head-to-head page
// does with the names.
void Th(std::string& out, std::string_view label, bool number) {
  out += number ? "<th class=\"n\" scope=\"col\">" : "<th scope=\"col\">";
  out += label;
  out += "</th>";
}

void NumTd(std::string& out, long long n) { out += "<td class=\"n\">" + Num(n) + "</td>"; }

}  // namespace

// Players are told apart by key.id alone, so the keys must be set before the call: with all of
// them 0, as ViewOfRecord leaves them, everyone folds into one person and no meeting results.
std::vector<Meeting> MeetingsOf(const GameView& game) {
  std::vector<Person> persons;
  std::vector<std::size_t> personOf(game.players.size());
  for (std::size_t i = 0; i < game.players.size(); ++i) {
    const GamePlayer& p = game.players[i];
    const int value = game.hasScores ? p.score : p.frags;
    auto at = std::find_if(persons.begin(), persons.end(),
                           [&](const Person& q) { return q.id == p.key.id; });
    if (at == persons.end()) {
      persons.push_back({p.key.id, value, p.team, TookPart(p)});
      at = persons.end() - 1;
    } else {
      // A person with several slots keeps his best value and the first team that is not 0, and one
      // active slot makes him a participant. Slots with 12 and 30 points count as 30, not 42; his
      // kills, in contrast, are added up below.
      at->value = std::max(at->value, value);
      if (at->team == 0) at->team = p.team;
      at->tookPart = at->tookPart || TookPart(p);
    }
    // An index is kept rather than the iterator, because persons may move its storage as it grows.
    personOf[i] = static_cast<std::size_t>(at - persons.begin());
  }
  const std::size_t n = persons.size();
  // A flat matrix by person: the kills of i on j are at i * n + j, so with n = 3, person 1 on
  // person 2 is element 5. Kills between two slots of one person land on the diagonal, which no
  // meeting reads.
  std::vector<int> kills(n * n, 0);
  // The kill matrix of a game may be empty or smaller than its player list; pairs beyond it keep 0
  // kills.
  for (std::size_t i = 0; i < game.kills.size() && i < personOf.size(); ++i) {
    for (std::size_t j = 0; j < game.kills[i].size() && j < personOf.size(); ++j) {
      if (game.kills[i][j] > 0) kills[personOf[i] * n + personOf[j]] += game.kills[i][j];
    }
  }
  int winningTeam = 0;
  if (game.teamGame) {
    const int r = game.summary.redScore, b = game.summary.blueScore;
    // A draw between the teams leaves 0, and then no one wins against anyone.
    winningTeam = r > b ? 1 : b > r ? 2 : 0;
  }
  std::vector<Meeting> meetings;
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      const Person &x = persons[i], &y = persons[j];
      // Ids are unique in persons, so of (i, j) and (j, i) just one passes, and a is the smaller
      // id. This also drops a person paired with himself.
      if (x.id >= y.id || !x.tookPart || !y.tookPart) continue;
      // x wins against y: +1; y against x: -1.
      int result = 0;
      if (game.teamGame) {
        // Only players on teams 1 and 2 facing each other can win or lose; team mates and players
        // without a team meet with no result.
        const bool opposite =
            x.team != y.team && (x.team == 1 || x.team == 2) && (y.team == 1 || y.team == 2);
        if (opposite && winningTeam != 0) result = x.team == winningTeam ? 1 : -1;
      } else if (x.value != y.value) {
        result = x.value > y.value ? 1 : -1;
      }
      Meeting& m = meetings.emplace_back();
      m.counts.a = x.id;
      m.counts.b = y.id;
      m.counts.games = 1;
      m.counts.killsAB = kills[i * n + j];
      m.counts.killsBA = kills[j * n + i];
      m.counts.winsA = result > 0;
      m.counts.winsB = result < 0;
      m.counts.lastGame = game.summary.number;
      Encoder e;
      // The order is fixed: value of a, value of b, kills of a on b, kills of b on a, then the
      // winner as 0 for none, 1 for a and 2 for b. ReadPairGame reads the fields in the same
      // order, so a change here needs the same change there.
      e.Int(x.value).Int(y.value).Int(m.counts.killsAB).Int(m.counts.killsBA);
      e.Int(result > 0 ? 1 : result < 0 ? 2 : 0);
      m.row = std::move(e.bytes());
    }
  }
  return meetings;
}

void ReadPairGame(std::string_view row, PairGame& game) {
  Decoder d(row);
  game.valueA = d.Small();
  game.valueB = d.Small();
  game.killsAB = d.Small();
  game.killsBA = d.Small();
  game.winner = d.Small();
}

// The ids 12 and 345 give PLAYERS/V0000012/W0000345. Swapped ids name a different place, so
// callers keep the order of MeetingsOf, smaller id first.
std::string HeadToHeadOlderFolder(std::int64_t a, std::int64_t b) {
  // Two ids of 20 characters, the longest a 64-bit number takes, make 51 characters, which fits
  // with the end mark.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "PLAYERS/V%07lld/W%07lld", static_cast<long long>(a),
                static_cast<long long>(b));
  return buffer;
}

std::string HeadToHeadNewest(std::int64_t a, std::int64_t b) {
  return HeadToHeadOlderFolder(a, b) + ".HTM";
}

// Pages are numbered from the oldest, 1, up to paging.Pages(), the newest. That last page has a
// name without a number, so links to it hold when more pages are added.
std::string HeadToHeadPath(std::int64_t a, std::int64_t b, const GamePaging& paging,
                           std::size_t page) {
  if (page >= paging.Pages()) return HeadToHeadNewest(a, b);
  return HeadToHeadOlderFolder(a, b) + "/" + OlderGamePageName(page);
}

std::string BuildHeadToHeadPage(const HeadToHeadView& view, const GamePaging& paging,
                                std::size_t page) {
  const bool last = page >= paging.Pages();
  // From PLAYERS/Vaaaaaaa/, or from the older pages' folder in it.
  const std::string root = last ? "../../" : "../../../";
  const std::string title = PlainName(view.a.name) + " against " + PlainName(view.b.name);
  // Newer pages come first, as the rows do; only the newest says how many.
  std::string pager;
  if (paging.Pages() > 1) {
    // The newest page lies beside the folder of the older ones and must name it; an older page is
    // inside it already. The 17 characters cut off are "PLAYERS/Vnnnnnnn/", which leaves
    // "Wnnnnnnn".
    const std::string older =
        last ? HeadToHeadOlderFolder(view.a.key.id, view.b.key.id).substr(17) + "/" : "";
    pager = "<nav class=\"pager\" aria-label=\"Pages\">";
    if (last) {
      pager += "<span class=\"off\">\xE2\x80\xB9 Newer</span>";
    } else {
      // From an older page the next newer one is in the same folder, unless it is the newest,
      // which is one level up. Of three pages, page 1 links to page 2 beside it, and page 2 to
      // "../Wnnnnnnn.HTM".
      const std::string newer =
          page + 1 == paging.Pages()
              ? "../" + HeadToHeadNewest(view.a.key.id, view.b.key.id).substr(17)
              : OlderGamePageName(page + 1);
      pager += "<a href=\"" + newer + "\" rel=\"prev\">\xE2\x80\xB9 Newer</a>";
    }
    pager += "<span>Page " + Num(static_cast<long long>(page));
    if (last) pager += " of " + Num(static_cast<long long>(paging.Pages()));
    pager += "</span>";
    if (page > 1) {
      pager += "<a href=\"" + older + OlderGamePageName(page - 1) +
               "\" rel=\"next\">Older \xE2\x80\xBA</a>";
    } else {
      pager += "<span class=\"off\">Older \xE2\x80\xBA</span>";
    }
    pager += "</nav>\n";
  }
  std::string out;
  BeginPage(out, {last ? title : title + ", page " + Num(static_cast<long long>(page)),
                  root,
                  Section::kPlayers,
                  {{"Players", root + std::string(kPlayersPage)},
                   {view.a.name, root + CareerPath(view.a.key)},
                   {"Head to head", ""}},
                  "The games of two players together: kills each way and wins."});
  out += "<h1>";
  Link(out, root + CareerPath(view.a.key), view.a.name, view.a.bot);
  out += " against ";
  Link(out, root + CareerPath(view.b.key), view.b.name, view.b.bot);
  out += "</h1>\n";
  // A page before the last shows nothing that later games change.
  const PairCounts& c = view.counts;
  // Colour codes are removed and the text is escaped here once, because the cards and the Th
  // labels below write it unchanged.
  const std::string nameA = Escaped(PlainName(view.a.name)),
                    nameB = Escaped(PlainName(view.b.name));
  if (last) {
    out += "<ul class=\"cards\">";
    out += "<li>Games together<b>" + Num(c.games) + "</b></li>";
    out += "<li>Kills by " + nameA + "<b>" + Num(c.killsAB) + "</b></li>";
    out += "<li>Kills by " + nameB + "<b>" + Num(c.killsBA) + "</b></li>";
    out += "<li>Wins of " + nameA + "<b>" + Num(c.winsA) + "</b></li>";
    out += "<li>Wins of " + nameB + "<b>" + Num(c.winsB) + "</b></li>";
    out += "</ul>\n";
    out += "<p class=\"muted\">" + Num(static_cast<long long>(paging.games)) +
           " games together, newest first. A win is one against the other: on the winning team "
           "against him, or placed above him. <a href=\"" +
           root + std::string(kHelpPage) + "#rivals\">How it is counted</a>.</p>\n";
  } else {
    // First counts from 0 and the text from 1: with First 100 and Count 50 it reads 101–150.
    const std::size_t first = paging.First(page);
    out += "<p class=\"muted\">Games together " + Num(static_cast<long long>(first + 1)) +
           "\xE2\x80\x93" + Num(static_cast<long long>(first + paging.Count(page))) +
           ", newest first.</p>\n";
  }
  out += pager;
  BeginScrollBox(out, "Games together");
  out += "<table>\n<thead><tr>";
  Th(out, "Game", true);
  Th(out, "Date", false);
  Th(out, "Map", false);
  Th(out, "Type", false);
  Th(out, "Score of " + nameA, true);
  Th(out, "Score of " + nameB, true);
  Th(out, "Kills by " + nameA, true);
  Th(out, "Kills by " + nameB, true);
  Th(out, "Won", false);
  out += "</tr></thead>\n<tbody>\n";
  // The rows are written in the order of view.games without sorting, so the caller must supply
  // them newest first, as the text above says.
  for (const PairGame& g : view.games) {
    out += "<tr><td class=\"n\"><a href=\"";
    AppendEscaped(out, root + g.game.dir);
    out += "/GLOBALS.HTM\">" + Num(g.game.number) + "</a></td><td>";
    if (g.game.started.empty()) {
      out += "<span class=\"muted\">-</span>";
    } else {
      AppendEscaped(out, g.game.started);
    }
    out += "</td><td>";
    AppendEscaped(out, g.game.map);
    out += "</td><td>";
    AppendEscaped(out, g.game.gameType);
    out += "</td>";
    NumTd(out, g.valueA);
    NumTd(out, g.valueB);
    NumTd(out, g.killsAB);
    NumTd(out, g.killsBA);
    out += "<td>";
    // The winner code is the one MeetingsOf encodes: 0 is no result, 1 is a, and the rest is b.
    if (g.winner == 0) {
      out += "<span class=\"muted\">-</span>";
    } else {
      AppendColoured(out, g.winner == 1 ? view.a.name : view.b.name);
    }
    out += "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n";
  EndScrollBox(out);
  out += pager;
  EndPage(out);
  return out;
}

// Adds nothing, not even the heading, when there are no rivals. The rows keep the order they are
// given in.
void AppendRivals(std::string& out, std::span<const RivalRow> rivals) {
  if (rivals.empty()) return;
  out += "<h2>Met most</h2>\n";
  BeginScrollBox(out, "Met most");
  out += "<table>\n<thead><tr>";
  Th(out, "Opponent", false);
  Th(out, "Games together", true);
  Th(out, "Kills of him", true);
  Th(out, "Killed by him", true);
  Th(out, "Wins against him", true);
  Th(out, "Losses to him", true);
  Th(out, "Head to head", false);
  out += "</tr></thead>\n<tbody>\n";
  for (const RivalRow& r : rivals) {
    out += "<tr><td>";
    // The career is PLAYERS/Pnnnnnnn.HTM: the others are beside it.
    Link(out, CareerPath(r.opponent.key).substr(8), r.opponent.name, r.opponent.bot);
    out += "</td>";
    NumTd(out, r.games);
    NumTd(out, r.kills);
    NumTd(out, r.deaths);
    NumTd(out, r.wins);
    NumTd(out, r.losses);
    out += "<td><a href=\"";
    // headToHead must begin with "PLAYERS/": those 8 characters are cut off because the career
    // page is in that folder itself.
    AppendEscaped(out, r.headToHead.substr(8));
    // The accessible name begins with the visible text, then says whose.
    out += "\" aria-label=\"games together with ";
    AppendEscaped(out, PlainName(r.opponent.name));
    out += "\">games together</a></td></tr>\n";
  }
  out += "</tbody>\n</table>\n";
  EndScrollBox(out);
  out +=
      "<p class=\"muted\">The opponents he met in the most games (wins as the help page "
      "counts them).</p>\n";
}

}  // namespace zrp::site
