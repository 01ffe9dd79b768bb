/*
 * Sorts games into modes, moves the players' ratings of those modes, and makes the HTML that shows
 * them. ModeOfGame picks the mode and RateInMode applies the game; ModeListingsOf then turns a
 * player's ratings into the rows that the cache lists. WriteModeRankings reads these lists back,
 * finds by digest which pages changed, and has BuildModeRankingsPage make them. AppendCareerModes
 * shows the same ratings on a player's career, from his summary and the steps kept of each mode.
 */
#include "site/modes.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "site/html_table.h"
#include "site/html_text.h"
#include "site/pages.h"
#include "site/rating.h"
#include "site/svg_chart.h"

namespace zrp::site {

namespace {

struct ModeEntry {
  std::string_view name;
  std::string_view firstPage;
  char letter;  // of its later pages' names
};

// Indexed by the value of RatingMode, as are kPageNames and the players' `modes`, so all of them
// must keep the order of the enum.
constexpr ModeEntry kModes[kRatingModes] = {
    {"Free for all", "RANKFFA.HTM", 'F'},
    {"Team games", "RANKTEAM.HTM", 'T'},
    {"Duels", "RANKDUEL.HTM", 'D'},
};

std::size_t Index(RatingMode mode) { return static_cast<std::size_t>(mode); }

// The pager takes a plain function per list.
template <RatingMode kMode>
std::string PageOfMode(std::size_t page) {
  return ModePageName(kMode, page);
}
constexpr std::string (*kPageNames[kRatingModes])(std::size_t) = {
    PageOfMode<RatingMode::kFreeForAll>, PageOfMode<RatingMode::kTeam>,
    PageOfMode<RatingMode::kDuel>};

// The rating shown and listed, low while sigma is still large: mu 30 with sigma 2 gives 24, with
// sigma 5 only 15. The career chart repeats this formula for its steps.
double Value(const ModeRating& m) { return m.mu - 3 * m.sigma; }

// What his row of a mode's rankings shows but its place.
std::uint64_t RowDigest(const PlayerSummary& p, RatingMode mode) {
  // The place is left out because the page's digest depends on the order of its rows. A new column
  // of the rankings table must be added here too, or pages would not be rewritten when it changes.
  const ModeRating& m = p.modes[Index(mode)];
  Encoder e;
  e.Text(p.name).Int(p.bot).Int(m.games).Real(m.mu).Real(m.sigma);
  return SummaryDigest(e.bytes());
}

void RatingCells(std::string& out, const ModeRating& m) {
  NumCell(out, Fixed(Value(m), 2));
  NumCell(out, Fixed(m.mu, 2));
  NumCell(out, Fixed(m.sigma, 2));
}

}  // namespace

std::optional<RatingMode> ModeOfGame(const GameView& game) {
  // The tournament flag is tested first, so it decides even if the game is flagged as a team game
  // as well.
  if (game.tournament) return RatingMode::kDuel;
  if (game.teamGame) return RatingMode::kTeam;
  const std::string& type = game.summary.gameType;
  // These two names are matched exactly, letter case included; any other type without a flag gets
  // no mode.
  if (type == "FFA / Deathmatch" || type == "Free For All") return RatingMode::kFreeForAll;
  return std::nullopt;
}

std::string_view ModeName(RatingMode mode) { return kModes[Index(mode)].name; }

std::string ModePageName(RatingMode mode, std::size_t page) {
  const ModeEntry& entry = kModes[Index(mode)];
  if (page <= 1) return std::string(entry.firstPage);
  char buffer[32];
  // Page 2 of the free-for-all rankings is RF000002.HTM. Six digits are a minimum width: a longer
  // number is not cut, but leaves the 8.3 form.
  std::snprintf(buffer, sizeof buffer, "R%c%06zu.HTM", entry.letter, page);
  return buffer;
}

bool ListedInMode(const PlayerSummary& player, RatingMode mode, const SiteOptions& options) {
  const int games = player.modes[Index(mode)].games;
  // The first test matters when minimumGames is 0: without it, players who never played the mode
  // would be listed.
  return games > 0 && games >= options.minimumGames && (!player.bot || options.rankBots);
}

std::vector<ModeListing> ModeListingsOf(const PlayerSummary& player, const SiteOptions& options) {
  std::vector<ModeListing> rows;
  for (RatingMode mode : kAllModes) {
    if (!ListedInMode(player, mode, options)) continue;
    rows.push_back(
        {static_cast<int>(mode), Value(player.modes[Index(mode)]), RowDigest(player, mode)});
  }
  return rows;
}

void RateInMode(std::span<const RatedSide> sides,
                const std::function<ModeRating&(PlayerKey)>& ratingOf) {
  // RateGame works through pointers into this map, so its elements must not move while later
  // players are added.
  std::map<std::int64_t, Rating> ratings;  // its nodes stay where they are
  std::vector<Side> rated(sides.size());
  for (std::size_t i = 0; i < sides.size(); ++i) {
    rated[i].rank = sides[i].rank;
    for (PlayerKey key : sides[i].members) {
      // A player met again, in a second slot, gets the Rating he already has; his stored one is
      // read only the first time.
      auto [at, added] = ratings.try_emplace(key.id);
      if (added) {
        const ModeRating& m = ratingOf(key);
        at->second = {m.mu, m.sigma};
      }
      rated[i].members.push_back(&at->second);
    }
  }
  RateGame(rated);
  // Writes back once per player, not per slot, so a player of two slots counts one game.
  // `ratingOf` is called a second time here and must give the same object for the same key.
  for (const auto& [id, r] : ratings) {
    ModeRating& m = ratingOf(PlayerKey{id});
    ++m.games;
    m.mu = r.mu;
    m.sigma = r.sigma;
  }
}

// Each mode is a count followed by its steps. A mode without steps still writes its 0, since only
// the position tells the modes apart; GetModeHistories must read in exactly this order.
void PutModeHistories(Encoder& e, const ModeHistories& histories) {
  for (const std::vector<RatingStep>& steps : histories) {
    e.Int(static_cast<std::int64_t>(steps.size()));
    for (const RatingStep& step : steps) e.Int(step.game).Real(step.mu).Real(step.sigma);
  }
}

void GetModeHistories(Decoder& d, ModeHistories& histories) {
  for (std::vector<RatingStep>& steps : histories) {
    steps.resize(d.Count());
    for (RatingStep& step : steps) {
      step.game = d.Int();
      step.mu = d.Real();
      step.sigma = d.Real();
    }
  }
}

void WriteModeRankings(SiteCache& cache, SiteWriter& out, const SiteOptions& options, bool fresh,
                       const std::function<PlayerSummary(std::string_view)>& summaryOf) {
  for (RatingMode mode : kAllModes) {
    const int m = static_cast<int>(mode);
    const IndexPaging list{static_cast<std::size_t>(cache.ModeListed(m)), options.playersPerPage};
    // Removes the pages left from a longer list, going up until a number has no file.
    for (std::size_t page = list.Pages() + 1; out.Has(ModePageName(mode, page)); ++page) {
      out.Remove(ModePageName(mode, page));
    }
    // As the players list: the pages whose digest (their place among the
    // pages and their rows' digests) is not the one they were made with, or
    // whose file is gone. One walk of the digests finds them.
    std::vector<std::size_t> due;
    std::size_t page = 1, onPage = 0;
    std::uint64_t digest = 0;
    auto begin = [&] {
      onPage = 0;
      // The seed holds the page count and the number of players listed, so one more player in the
      // list makes all pages of the mode due, even those whose rows stayed the same.
      digest = SummaryDigest(std::to_string(page) + " " + std::to_string(list.Pages()) + " " +
                             std::to_string(list.games));
    };
    auto end = [&] {
      const std::string record = "mode list " + std::to_string(m) + " " + std::to_string(page);
      const std::string shown = std::to_string(digest);
      // The digest alone is not enough: a page whose file has vanished must be made again although
      // its rows are unchanged.
      if (fresh || cache.Get(record) != shown || !out.Has(ModePageName(mode, page))) {
        due.push_back(page);
        cache.Put(record, shown);
      }
      ++page;
      begin();
    };
    begin();
    cache.ForEachModeDigest(m, [&](std::uint64_t row) {
      // Multiplying after each row makes the order count, so two players who swap places change
      // the digest. Overflow simply wraps, as the type is unsigned.
      digest = (digest ^ row) * 1099511628211ull;
      // Closes a page at its last row: 5 players at 2 a page close after rows 2, 4 and 5. The
      // digests must come in the order of the rankings, the same in which the players are read
      // below.
      if (++onPage == list.Count(page)) end();
    });
    // An empty list has no row to close its page, yet page 1 must exist to say that nobody is
    // ranked.
    if (list.games == 0) end();

    // Their rows, a stretch of consecutive due pages at a time, each read
    // from its first row to its last (a fresh build reads the list once).
    std::vector<PlayerSummary> rows;
    // With pages 2, 3 and 5 due, the first round reads 2 and 3 together and the second reads 5.
    for (std::size_t i = 0; i < due.size();) {
      std::size_t last = i;
      while (last + 1 < due.size() && due[last + 1] == due[last] + 1) ++last;
      std::size_t at = due[i];
      const std::size_t from = list.First(due[i]);
      // One past the last row wanted: with 25 players at 10 a page, pages 2 and 3 are rows 10 up
      // to 25, counted from 0.
      const std::size_t to = list.First(due[last]) + list.Count(due[last]);
      auto make = [&] {
        out.Write(
            ModePageName(mode, at),
            BuildModeRankingsPage(mode, rows, list, at, options.minimumGames, options.rankBots));
        // Emptied after each page, so no more than one page of summaries is held at a time.
        rows.clear();
        ++at;
      };
      cache.ForEachModePlayer(m, static_cast<std::int64_t>(from),
                              static_cast<std::int64_t>(to - from), [&](const CachedPlayer& c) {
                                rows.push_back(summaryOf(c.summary));
                                if (rows.size() == list.Count(at)) make();
                              });
      // No row arrives to trigger this for an empty list, so its page is made by hand.
      if (list.games == 0) make();
      i = last + 1;
    }
  }
}

std::string BuildModeRankingsPage(RatingMode mode, std::span<const PlayerSummary> rows,
                                  const IndexPaging& paging, std::size_t page, int minimumGames,
                                  bool withBots) {
  const std::string name(ModeName(mode));
  const std::string title =
      "Rankings: " + name + (page <= 1 ? "" : ", page " + std::to_string(page));
  std::string out;
  BeginPage(out, {title,
                  "",
                  Section::kRankings,
                  {{"Rankings", std::string(kRankingsPage)}, {name, ""}},
                  "The players' ratings in " + name + " alone, best first."});
  out += "<h1>Rankings: " + name + "</h1>\n<p class=\"muted\">By the rating of " + name +
         " alone (mu \xE2\x88\x92 3\xC2\xB7sigma) after at least " + std::to_string(minimumGames) +
         " games of it" + (withBots ? "" : "; bots are left out") +
         ". <a href=\"HELP.HTM#modes\">Which games count</a>.</p>\n";
  AppendModeLinks(out, mode);
  // Ends the page here, without pager or table, but after the links, so the reader can still go to
  // the other modes.
  if (rows.empty()) {
    out += "<p>Nobody has played enough games of this mode yet.</p>\n";
    EndPage(out);
    return out;
  }
  AppendListPager(out, paging, page, kPageNames[Index(mode)]);
  BeginScrollBox(out, "Rankings: " + name);
  TableHead(out, {"#Rank", "Player", "#Rating", "#mu", "#sigma", "#Games"});
  // The number of players on the pages before: at 2 a page, page 2 starts from 2 and its first row
  // shows 3.
  std::size_t rank = paging.First(page);
  for (const PlayerSummary& p : rows) {
    const ModeRating& m = p.modes[Index(mode)];
    out += "<tr>";
    NumCell(out, std::to_string(++rank));
    out += "<td><a href=\"";
    AppendEscaped(out, CareerPath(p.key));
    out += "\">";
    AppendColoured(out, p.name);
    out += "</a>";
    if (p.bot) out += " <span class=\"badge\">bot</span>";
    out += "</td>";
    RatingCells(out, m);
    NumCell(out, std::to_string(m.games));
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n";
  EndScrollBox(out);
  AppendListPager(out, paging, page, kPageNames[Index(mode)]);
  EndPage(out);
  return out;
}

// The links are relative to LOGS and lead to first pages. On a later page, such as RF000002.HTM,
// the link of its mode is still marked as current.
void AppendModeLinks(std::string& out, std::optional<RatingMode> current) {
  out += "<nav class=\"pager\" aria-label=\"Rankings per mode\"><a href=\"RANKINGS.HTM\"";
  if (!current) out += " aria-current=\"page\"";
  out += ">Overall</a>";
  for (RatingMode mode : kAllModes) {
    out += "<a href=\"" + ModePageName(mode, 1) + "\"";
    // An empty `current` equals no mode, so on the overall rankings only the first link is marked.
    if (current == mode) out += " aria-current=\"page\"";
    out += ">";
    out += ModeName(mode);
    out += "</a>";
  }
  out += "</nav>\n";
}

void AppendCareerModes(std::string& out, const CareerView& career) {
  const PlayerSummary& p = career.player;
  bool any = false;
  for (RatingMode mode : kAllModes) any = any || p.modes[Index(mode)].games > 0;
  // A player whose games were all of no mode gets no heading and no empty table.
  if (!any) return;
  out += "<h2 id=\"modes\">Ratings per mode</h2>\n";
  BeginScrollBox(out, "Ratings per mode");
  TableHead(out, {"Mode", "#Games", "#Rating", "#mu", "#sigma"});
  for (RatingMode mode : kAllModes) {
    const ModeRating& m = p.modes[Index(mode)];
    // One game is enough here; the minimum of games applies to the rankings, not to the career.
    if (m.games <= 0) continue;
    // Careers lie one folder below the rankings, hence the "../".
    out += "<tr><td><a href=\"../" + ModePageName(mode, 1) + "\">";
    out += ModeName(mode);
    out += "</a></td>";
    NumCell(out, std::to_string(m.games));
    RatingCells(out, m);
    out += "</tr>\n";
  }
  out += "</tbody>\n</table>\n";
  EndScrollBox(out);
  for (RatingMode mode : kAllModes) {
    const std::vector<RatingStep>& steps = career.modeRating[Index(mode)];
    if (steps.empty()) continue;
    const std::string name(ModeName(mode));
    ChartSeries series{"", {}};  // one line: its heading names it
    for (const RatingStep& step : steps) {
      // The x value is the step's game number, so games of other modes in between leave gaps along
      // the axis.
      series.points.push_back({static_cast<double>(step.game), step.mu - 3 * step.sigma});
    }
    out += "<h3>" + name + ": rating over time</h3>\n";
    AppendLineChart(
        out, std::span<const ChartSeries>(&series, 1),
        {"The rating of " + name + " (mu - 3 sigma) after each game of it", "game", "rating"});
  }
}

}  // namespace zrp::site
