/*
 * Keeps running totals, leaders, records and game rows for each map, and writes each map's pages
 * from them. The constructor reads the known map names from the cache, Add counts one game into
 * its map, and Finish writes the pages that those games changed and saves the rest of the state.
 * Maps in use sit in `working_`, backed by cache records, while `due_` remembers which maps have
 * new games. Games must be added oldest first, and Finish must follow the last Add, as the
 * destructor saves nothing.
 */
#include "site/map_pages.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "site/cache_record.h"
#include "site/html_table.h"
#include "site/html_text.h"
#include "site/page_frame.h"
#include "site/pages.h"

namespace zrp::site {

namespace {

// This record holds the folded names in order of their numbers. A map's number is its place in the
// list, counted from 1, and names its folder and records, so names may be appended but not
// reordered or removed.
constexpr std::string_view kNamesRecord = "map names";

// Folds ASCII letters alone, so "Q3DM6" and "q3dm6" are one map with one folder.
std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// The number is padded to seven digits: map 12 gets "MAPS/M0000012/". A longer number just widens
// the name and still fits the buffer.
std::string MapFolder(int number) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "MAPS/M%07d/", number);
  return buffer;
}

// A games page's name within the map's folder: the newest is INDEX.HTM.
std::string GamesPageName(const GamePaging& paging, std::size_t page) {
  // Page 1 is the oldest. A page is INDEX.HTM while it is the newest and takes its numbered name
  // once a later one exists: page 3 of 5 is "G0000003.HTM".
  if (page >= paging.Pages()) return "INDEX.HTM";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "G%07zu.HTM", page);
  return buffer;
}

// These three build the cache keys: "map 3", "map 3 page 2", "map 3 player 17". The words between
// the numbers keep the kinds apart, and a changed wording would no longer find what is already
// stored.
std::string MapRecordName(int number) { return "map " + std::to_string(number); }
std::string RowsRecordName(int number, std::size_t page) {
  return "map " + std::to_string(number) + " page " + std::to_string(page);
}
std::string PlayerRecordName(int number, std::int64_t player) {
  return "map " + std::to_string(number) + " player " + std::to_string(player);
}

std::string Num(long long v) { return std::to_string(v); }

// Minutes are not carried into hours: 3725 seconds give "62:05". A negative length shows as
// "0:00".
std::string Clock(long long seconds) {
  if (seconds < 0) seconds = 0;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%lld:%02lld", seconds / 60, seconds % 60);
  return buffer;
}

// Whole minutes, with the seconds dropped: 59 seconds give "0 min" and 3725 give "1 h 02 min".
std::string Hours(long long seconds) {
  if (seconds < 0) seconds = 0;
  const long long minutes = seconds / 60;
  if (minutes < 60) return Num(minutes) + " min";
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%lld h %02lld min", minutes / 60, minutes % 60);
  return buffer;
}

// No deaths count as one, which avoids a division by zero: 7 frags without a death make a ratio of
// 7. The order of the K/D leaders uses the same rule.
std::string Ratio(long long a, long long b) {
  return Fixed(static_cast<double>(a) / static_cast<double>(std::max(b, 1LL)), 2);
}

// The pages are two folders below LOGS.
constexpr std::string_view kRoot = "../../";

void PlayerCell(std::string& out, std::int64_t player, std::string_view name, bool bot) {
  out += "<td><a href=\"";
  out += kRoot;
  out += CareerPath({player});
  out += "\">";
  AppendColoured(out, name);
  out += "</a>";
  if (bot) out += " <span class=\"badge\">bot</span>";
  out += "</td>";
}

// Reads just the number and the folder, so it also works on the reduced summaries that GameOf
// makes.
void GameCell(std::string& out, const GameSummary& g) {
  out += "<td class=\"n\"><a href=\"";
  out += kRoot;
  AppendEscaped(out, g.dir);
  out += "/GLOBALS.HTM\">" + Num(g.number) + "</a></td>";
}

// A game's row of a map's games pages.
void AppendRow(std::string& out, const GameSummary& s) {
  // The finished HTML is what gets cached, so a change here reaches new rows only, while stored
  // ones keep their old markup. The cells must stay in step with the column heads in Finish.
  out += "<tr>";
  GameCell(out, s);
  out += "<td>";
  if (s.started.empty()) {
    out += "<span class=\"muted\">-</span>";
  } else {
    AppendEscaped(out, s.started);
  }
  out += "</td><td>";
  AppendEscaped(out, s.gameType);
  out += "</td>";
  NumCell(out, Clock(s.durationSeconds));
  NumCell(out, Num(s.players));
  out += "<td>";
  // A team game shows both scores even when they are level; `winner` is looked at for other games
  // alone.
  if (s.teamGame) {
    out += "<span class=\"team1\">" + Num(s.redScore) + "</span> : <span class=\"team2\">" +
           Num(s.blueScore) + "</span>";
  } else if (!s.winner.empty()) {
    AppendColoured(out, s.winner);
  } else {
    out += "<span class=\"muted\">-</span>";
  }
  out += "</td></tr>\n";
}

// The count comes first, then the fields in a fixed order without names. GetLeaders must read the
// same fields in the same order, or everything after the first difference is misread.
void PutLeaders(Encoder& e, const std::vector<MapPages::Leader>& list) {
  e.Int(static_cast<std::int64_t>(list.size()));
  for (const MapPages::Leader& l : list) {
    e.Int(l.player).Text(l.name).Int(l.bot).Int(l.games).Int(l.wins).Int(l.frags).Int(l.deaths);
  }
}

void GetLeaders(Decoder& d, std::vector<MapPages::Leader>& list) {
  list.resize(d.Count());
  for (MapPages::Leader& l : list) {
    l.player = d.Int();
    l.name = d.Text();
    l.bot = d.Int() != 0;
    l.games = d.Int();
    l.wins = d.Int();
    l.frags = d.Int();
    l.deaths = d.Int();
  }
}

// Of the game just four fields are stored, the ones a record's row shows; GetRecords leaves the
// others at their defaults.
void PutRecords(Encoder& e, const std::vector<MapPages::Record>& list) {
  e.Int(static_cast<std::int64_t>(list.size()));
  for (const MapPages::Record& r : list) {
    e.Int(r.player).Text(r.name).Int(r.bot).Int(r.value);
    e.Int(r.game.number).Text(r.game.dir).Text(r.game.started).Text(r.game.gameType);
  }
}

void GetRecords(Decoder& d, std::vector<MapPages::Record>& list) {
  list.resize(d.Count());
  for (MapPages::Record& r : list) {
    r.player = d.Int();
    r.name = d.Text();
    r.bot = d.Int() != 0;
    r.value = d.Int();
    r.game.number = d.Int();
    r.game.dir = d.Text();
    r.game.started = d.Text();
    r.game.gameType = d.Text();
  }
}

// Puts `leader` in his place in `list` (after those equal: they were there
// first), as the one line of his player, while `qualifies`.
template <typename Better>
void PlaceLeader(std::vector<MapPages::Leader>& list, const MapPages::Leader& leader,
                 bool qualifies, Better better) {
  // His old line goes first, so a player whose standing fell moves down and one who no longer
  // qualifies disappears. The list is kept sorted by `better`: with 50, 40, 40 in it, a newcomer
  // with 40 becomes fourth.
  std::erase_if(list, [&](const MapPages::Leader& l) { return l.player == leader.player; });
  if (!qualifies) return;
  auto at = std::find_if(list.begin(), list.end(),
                         [&](const MapPages::Leader& l) { return better(leader, l); });
  list.insert(at, leader);
  // A player cut off here keeps his counts in his own cache record, so he can return after his
  // next game on the map.
  if (list.size() > MapPages::kLeadersKept) list.resize(MapPages::kLeadersKept);
}

// A game's value among a record's best few: after those equal (earlier).
void PlaceRecord(std::vector<MapPages::Record>& list, MapPages::Record record) {
  // Zero or less is no record, so a game without frags leaves the list alone.
  if (record.value <= 0) return;
  auto at = std::find_if(list.begin(), list.end(),
                         [&](const MapPages::Record& r) { return record.value > r.value; });
  // In a full list a value that beats none of the entries lands at the end, past the last place,
  // and is dropped. One player may hold several places, since nothing here compares players.
  if (static_cast<std::size_t>(at - list.begin()) >= MapPages::kRecordPlaces) return;
  list.insert(at, std::move(record));
  if (list.size() > MapPages::kRecordPlaces) list.resize(MapPages::kRecordPlaces);
}

// Copies the fields that PutRecords stores, so a record looks the same before and after a trip
// through the cache.
GameSummary GameOf(const GameSummary& s) {
  GameSummary g;
  g.number = s.number;
  g.dir = s.dir;
  g.started = s.started;
  g.gameType = s.gameType;
  return g;
}

}  // namespace

// The state of one map. `games` at 0 marks a map not yet played, and its page count is worked out
// from `games`, so the two cannot drift apart.
struct MapPages::Map {
  std::string shown;  // the name as first played
  std::int64_t games = 0, seconds = 0, kills = 0, players = 0;
  std::vector<Leader> byFrags, byWins, byRatio;
  std::vector<Record> mostFrags, bestStreak, longest;
  // The rows of its newest games page, newest first, and that page.
  std::string rows;
  std::size_t rowsPage = 1;

  // Leaves out the rows, which have a record for each page, so this one does not grow with the
  // number of games. The order must match Read.
  std::string Bytes() const {
    Encoder e;
    e.Text(shown).Int(games).Int(seconds).Int(kills).Int(players);
    for (const auto* list : {&byFrags, &byWins, &byRatio}) PutLeaders(e, *list);
    for (const auto* list : {&mostFrags, &bestStreak, &longest}) PutRecords(e, *list);
    return std::move(e.bytes());
  }

  // Does not set `rows` and `rowsPage`; Load fills them in afterwards from `games`.
  void Read(std::string_view bytes) {
    Decoder d(bytes);
    shown = d.Text();
    games = d.Int();
    seconds = d.Int();
    kills = d.Int();
    players = d.Int();
    for (auto* list : {&byFrags, &byWins, &byRatio}) GetLeaders(d, *list);
    for (auto* list : {&mostFrags, &bestStreak, &longest}) GetRecords(d, *list);
  }
};

std::string MapPagePath(int number) { return MapFolder(number) + "INDEX.HTM"; }

MapPages::MapPages(SiteCache& cache, const SiteOptions& options, bool fresh)
    : cache_(cache), options_(options), fresh_(fresh) {
  // A fresh run ignores the stored names, so its numbering starts again at 1.
  if (fresh_) return;
  if (const std::optional<std::string> bytes = cache_.Get(kNamesRecord)) {
    Decoder d(*bytes);
    // The size after each push is the map's number, so the first name read gets 1, just as Add
    // numbered it.
    for (std::size_t n = d.Count(); n > 0; --n) {
      folded_.push_back(d.Text());
      byName_[folded_.back()] = static_cast<int>(folded_.size());
    }
  }
}

// Defined here because destroying the owned Map objects needs the complete type, which this file
// defines.
MapPages::~MapPages() = default;

// Empty for a map that no game has named. For a map just added the path is already right, though
// its page appears with Finish.
std::string MapPages::PageOf(std::string_view map) const {
  const auto at = byName_.find(Folded(map));
  return at == byName_.end() ? std::string() : MapPagePath(at->second);
}

// The reference stays valid until the map leaves `working_`, which happens at the start of Add and
// within Finish. A number without a record gives an empty map.
MapPages::Map& MapPages::Load(int number) {
  std::unique_ptr<Map>& slot = working_[number];
  if (slot) return *slot;
  slot = std::make_unique<Map>();
  Map& map = *slot;
  if (const std::optional<std::string> bytes = cache_.Get(MapRecordName(number))) {
    map.Read(*bytes);
  }
  // Only the newest page's rows are held in memory, as new games go there; the earlier pages stay
  // in the cache.
  if (map.games > 0) {
    map.rowsPage = GamePaging{static_cast<std::size_t>(map.games), options_.gamesPerPage}.Pages();
    map.rows = cache_.Get(RowsRecordName(number, map.rowsPage)).value_or(std::string());
  }
  return map;
}

// Writes the newest page's rows alone, because Add stored each earlier page when it moved on to
// the next.
void MapPages::Save(int number, Map& map) {
  cache_.Put(MapRecordName(number), map.Bytes());
  cache_.Put(RowsRecordName(number, map.rowsPage), map.rows);
}

// `won` runs parallel to the game's players. Each call counts the game once more, so the same game
// must not be added twice.
void MapPages::Add(const GameView& game, const std::vector<bool>& won) {
  // The working set stays bounded: between games, when it is full, it goes
  // to the cache.
  if (working_.size() >= kWorkingMaps) {
    // This has to come before Load below, since clearing would destroy the map it returned. The
    // numbers stay in `due_`, so Finish still loads and writes the maps that were put away.
    for (auto& [number, map] : working_) Save(number, *map);
    working_.clear();
  }
  std::string folded = Folded(game.summary.map);
  auto named = byName_.find(folded);
  if (named == byName_.end()) {
    // A copy goes into the list, as the string itself is moved into `byName_` next. The number is
    // the size after the push: a third name gets 3.
    folded_.push_back(folded);
    named = byName_.emplace(std::move(folded), static_cast<int>(folded_.size())).first;
    namesChanged_ = true;
  }
  const int number = named->second;
  Map& map = Load(number);
  // Keeps the page count from before the first of these games, or 0 for a new map, for Finish to
  // tell which pages changed. It must be taken before `games` goes up, and later games leave it
  // alone.
  if (!due_.contains(number)) {
    due_[number] =
        map.games > 0
            ? GamePaging{static_cast<std::size_t>(map.games), options_.gamesPerPage}.Pages()
            : 0;
  }
  // Tested before the count goes up, so the first game's spelling stays the title whatever case
  // later games use.
  if (map.games == 0) map.shown = game.summary.map;
  ++map.games;
  map.seconds += game.summary.durationSeconds;
  for (const WeaponCount& w : game.weapons) map.kills += w.kills;

  // Its row, on the page of its place from the oldest.
  const GamePaging paging{static_cast<std::size_t>(map.games), options_.gamesPerPage};
  // PageOf gets the place counted from 0, hence the minus one: the game just counted is the last.
  const std::size_t page = paging.PageOf(static_cast<std::size_t>(map.games - 1));
  // The page before is full, so its rows go to the cache for good before the new page starts
  // empty.
  if (page != map.rowsPage) {
    cache_.Put(RowsRecordName(number, map.rowsPage), map.rows);
    map.rows.clear();
    map.rowsPage = page;
  }
  std::string row;
  AppendRow(row, game.summary);
  // Put in front, which keeps the rows newest first as long as games arrive in order of age.
  map.rows.insert(0, row);

  const GameSummary at = GameOf(game.summary);
  // A game's length belongs to no player; the player number 0 makes AppendRecordRows show a dash.
  PlaceRecord(map.longest, {0, {}, false, game.summary.durationSeconds, at});
  // Players already counted in this game. Of several lines with one id, the first that passes the
  // other tests counts and the rest are skipped, so nobody gets two games for one.
  std::set<std::int64_t> seen;
  for (std::size_t i = 0; i < game.players.size(); ++i) {
    const GamePlayer& p = game.players[i];
    // A player hidden on his request is listed nowhere.
    if ((p.bot && !options_.rankBots) || p.hidden || !seen.insert(p.key.id).second) continue;
    PlaceRecord(map.mostFrags, {p.key.id, p.name, p.bot, p.frags, at});
    PlaceRecord(map.bestStreak, {p.key.id, p.name, p.bot, p.bestStreak, at});

    // His counts on the map, and his places among its leaders.
    const std::string record = PlayerRecordName(number, p.key.id);
    Leader l;
    // No record means this is his first game on the map, which is how the map's count of players
    // grows without a list of them.
    if (const std::optional<std::string> bytes = cache_.Get(record)) {
      Decoder d(*bytes);
      l.games = d.Int();
      l.wins = d.Int();
      l.frags = d.Int();
      l.deaths = d.Int();
    } else {
      ++map.players;
    }
    l.player = p.key.id;
    // Name and bot flag come from the game at hand and are not in his record, so the lists show
    // the name he last played under.
    l.name = p.name;
    l.bot = p.bot;
    ++l.games;
    // A `won` shorter than the player list counts as no win for those beyond its end.
    l.wins += i < won.size() && won[i];
    l.frags += p.frags;
    l.deaths += p.deaths;
    Encoder e;
    // The same order as the four reads above; a change to one needs the other.
    e.Int(l.games).Int(l.wins).Int(l.frags).Int(l.deaths);
    cache_.Put(record, e.bytes());
    // Frags can fall as well as rise, so a player who drops to zero or below leaves the list.
    PlaceLeader(map.byFrags, l, l.frags > 0,
                [](const Leader& a, const Leader& b) { return a.frags > b.frags; });
    PlaceLeader(map.byWins, l, l.wins > 0,
                [](const Leader& a, const Leader& b) { return a.wins > b.wins; });
    PlaceLeader(map.byRatio, l, l.games >= options_.minimumGames && l.frags > 0,
                [](const Leader& a, const Leader& b) {
                  // Compares the ratios by cross multiplication, without rounding: 10 frags with 4
                  // deaths against 9 with 3 gives 30 against 36, so the second stays ahead.
                  return a.frags * std::max<std::int64_t>(b.deaths, 1) >
                         b.frags * std::max<std::int64_t>(a.deaths, 1);
                });
  }
}

namespace {

// Pages count up with time, so "Newer" leads to page + 1 and "Older" to page - 1. A map with a
// single page gets no pager.
void AppendMapPager(std::string& out, const GamePaging& paging, std::size_t page) {
  const std::size_t pages = paging.Pages();
  if (pages <= 1) return;
  out += "<nav class=\"pager\" aria-label=\"Pages\">";
  if (page < pages) {
    out +=
        "<a href=\"" + GamesPageName(paging, page + 1) + "\" rel=\"prev\">\xE2\x80\xB9 Newer</a>";
  } else {
    out += "<span class=\"off\">\xE2\x80\xB9 Newer</span>";
  }
  out += "<span>Page " + std::to_string(page);
  // Only the newest page names the total, since older pages are not all written again when it
  // grows.
  if (page == pages) out += " of " + std::to_string(pages);
  out += "</span>";
  if (page > 1) {
    out +=
        "<a href=\"" + GamesPageName(paging, page - 1) + "\" rel=\"next\">Older \xE2\x80\xBA</a>";
  } else {
    out += "<span class=\"off\">Older \xE2\x80\xBA</span>";
  }
  out += "</nav>\n";
}

// `title` and `column` are fixed text from Finish and go into the heading unescaped, so log text
// must not be passed here. `value` is a plain function pointer, so its lambdas cannot capture.
void AppendLeaders(std::string& out, std::string_view title, std::string_view column,
                   const std::vector<MapPages::Leader>& list,
                   std::string (*value)(const MapPages::Leader&)) {
  out += "<h3>";
  out += title;
  out += "</h3>\n";
  if (list.empty()) {
    out += "<p>Nobody yet.</p>\n";
    return;
  }
  BeginScrollBox(out, title);
  TableHead(out, {"#Place", "Player", column, "#Games"});
  std::size_t place = 0;
  for (const MapPages::Leader& l : list) {
    // The list may hold more leaders than the page shows.
    if (place == MapPages::kLeadersShown) break;
    out += "<tr>";
    NumCell(out, Num(static_cast<long long>(++place)));
    PlayerCell(out, l.player, l.name, l.bot);
    NumCell(out, value(l));
    NumCell(out, Num(l.games));
    out += "</tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
}

// One table row for each place, all under the same title; an empty list adds no row. `time` shows
// the value as minutes and seconds.
void AppendRecordRows(std::string& out, std::string_view title,
                      const std::vector<MapPages::Record>& list, bool time) {
  for (const MapPages::Record& r : list) {
    out += "<tr><td>";
    out += title;
    out += "</td>";
    if (r.player == 0) {
      out += "<td><span class=\"muted\">-</span></td>";
    } else {
      PlayerCell(out, r.player, r.name, r.bot);
    }
    NumCell(out, time ? Clock(r.value) : Num(r.value));
    GameCell(out, r.game);
    out += "<td>";
    if (r.game.started.empty()) {
      out += "-";
    } else {
      AppendEscaped(out, r.game.started);
    }
    out += "</td></tr>\n";
  }
}

}  // namespace

void MapPages::Finish(SiteWriter& out) {
  for (const auto& [number, before] : due_) {
    // The map may have been put away by Add, in which case this reads it back from the cache.
    Map& map = Load(number);
    const GamePaging paging{static_cast<std::size_t>(map.games), options_.gamesPerPage};
    const std::size_t pages = paging.Pages();
    // As the index: the pages from the one that was newest before these
    // games on, and the one before it, whose "Newer" link named INDEX.HTM.
    const std::size_t from = before < pages ? std::max<std::size_t>(before, 2) - 1 : pages;
    const std::string folder = MapFolder(number);
    // With 3 pages before and 5 now this writes 2 to 5: page 3 loses the name INDEX.HTM, and page
    // 2 linked to it by that name. When the page count is unchanged, the newest page alone is
    // written.
    for (std::size_t page = from; page <= pages; ++page) {
      const std::string rows =
          page == map.rowsPage ? map.rows : cache_.Get(RowsRecordName(number, page)).value_or("");
      const bool last = page == pages;
      std::string html;
      PageHead head{
          last ? map.shown : map.shown + ", games page " + Num(static_cast<long long>(page)),
          std::string(kRoot),
          Section::kMaps,
          {{"Maps", std::string(kRoot) + std::string(kMapsPage)}, {map.shown, ""}},
          "The games, leaders and records of the map " + PlainName(map.shown) + "."};
      if (!last) {
        // On an older page the map's own crumb, otherwise plain text, becomes a link to the newest
        // page.
        head.crumbs.back().href = "INDEX.HTM";
        head.crumbs.push_back({"Page " + Num(static_cast<long long>(page)), ""});
      }
      BeginPage(html, head);
      html += "<h1>";
      AppendEscaped(html, map.shown);
      html += "</h1>\n";
      // Totals, leaders and records stand on the newest page alone, so a new game does not make
      // the older pages out of date.
      if (last) {
        html += "<ul class=\"cards\">";
        html += "<li>Games<b>" + Num(map.games) + "</b></li>";
        html += "<li>Time played<b>" + Hours(map.seconds) + "</b></li>";
        html += "<li>Kills<b>" + Num(map.kills) + "</b></li>";
        html += "<li>Players<b>" + Num(map.players) + "</b></li>";
        html += "</ul>\n<h2>Leaders</h2>\n";
        AppendLeaders(html, "Most frags", "#Frags", map.byFrags,
                      [](const Leader& l) { return Num(l.frags); });
        AppendLeaders(html, "Most wins", "#Wins", map.byWins,
                      [](const Leader& l) { return Num(l.wins); });
        AppendLeaders(html, "Best K/D (at least " + Num(options_.minimumGames) + " games here)",
                      "#K/D", map.byRatio,
                      [](const Leader& l) { return Ratio(l.frags, l.deaths); });
        html += "<h2>Records</h2>\n";
        BeginScrollBox(html, "Records");
        TableHead(html, {"Record", "Player", "#Value", "#Game", "Date"});
        AppendRecordRows(html, "Most frags in one game", map.mostFrags, false);
        AppendRecordRows(html, "Best kill streak", map.bestStreak, false);
        AppendRecordRows(html, "Longest game", map.longest, true);
        TableEnd(html);
        EndScrollBox(html);
        html += "<h2>Games</h2>\n<p class=\"muted\">" + Num(map.games) +
                (map.games == 1 ? " game" : " games") + ", newest first.</p>\n";
      } else {
        // First counts from 0 and the text from 1: with First at 50 and Count at 50 it reads
        // "Games 51–100".
        const std::size_t first = paging.First(page);
        html += "<p class=\"muted\">Games " + Num(static_cast<long long>(first + 1)) +
                "\xE2\x80\x93" + Num(static_cast<long long>(first + paging.Count(page))) +
                " here, newest first.</p>\n";
      }
      AppendMapPager(html, paging, page);
      BeginScrollBox(html, "Games on the map");
      TableHead(html, {"#Game", "Date", "Type", "#Length", "#Players", "Winner"});
      // The rows were escaped when AppendRow built them; escaping them again would show their tags
      // as text.
      html += rows;
      TableEnd(html);
      EndScrollBox(html);
      AppendMapPager(html, paging, page);
      EndPage(html);
      out.Write(folder + GamesPageName(paging, page), html);
    }
    Save(number, map);
    // Dropped once saved, so that writing many maps does not gather them all in memory. The loop
    // runs over `due_`, so erasing here does not disturb it.
    working_.erase(number);
  }
  for (auto& [number, map] : working_) Save(number, *map);
  working_.clear();
  due_.clear();
  if (namesChanged_) {
    // The whole list is written again, in number order, and only when a new map came up.
    Encoder e;
    e.Int(static_cast<std::int64_t>(folded_.size()));
    for (const std::string& name : folded_) e.Text(name);
    cache_.Put(kNamesRecord, e.bytes());
    namesChanged_ = false;
  }
}

}  // namespace zrp::site
