/*
 * Decides which awards a career earns from a game, keeps the site-wide lists of holders, and
 * writes both as HTML. One table, kAwards, drives it all: an award is known in memory by its index
 * there and in the cache by its id. CareerAwards::Add updates one career and returns the indices
 * that changed, and AwardBook::Take enters such a line into the holders' lists, which Load and
 * Save carry through the site cache. The page builders take names, rules and units from the same
 * table.
 */
#include "site/awards.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "site/cache_record.h"
#include "site/html_table.h"
#include "site/html_text.h"
#include "site/page_frame.h"
#include "site/pages.h"

namespace zrp::site {

namespace {

constexpr std::string_view kAwardsRecord = "awards";

std::int64_t Frags(const AwardProgress& p) { return p.frags; }
std::int64_t Games(const AwardProgress& p) { return p.games; }
std::int64_t Wins(const AwardProgress& p) { return p.wins; }
std::int64_t WinRun(const AwardProgress& p) { return p.winRun; }

// Sums the kills of the weapons whose label equals one of `labels` exactly. Rocket passes two, so
// 7 direct and 3 splash kills make 10.
std::int64_t WeaponKills(const GamePlayer& p, std::initializer_list<std::string_view> labels) {
  std::int64_t kills = 0;
  for (const WeaponCount& w : p.weapons) {
    if (std::find(labels.begin(), labels.end(), w.weapon) != labels.end()) kills += w.kills;
  }
  return kills;
}

std::int64_t Streak(const GameView&, const GamePlayer& p) { return p.bestStreak; }
std::int64_t GameFrags(const GameView&, const GamePlayer& p) { return p.frags; }
// One death or suicide turns the result to 0, which Add takes as no result.
std::int64_t Flawless(const GameView&, const GamePlayer& p) {
  return p.deaths == 0 && p.suicides == 0 ? p.frags : 0;
}
std::int64_t Rail(const GameView&, const GamePlayer& p) { return WeaponKills(p, {"Rail gun"}); }
std::int64_t Rocket(const GameView&, const GamePlayer& p) {
  return WeaponKills(p, {"Rocket launcher", "Rocket splash"});
}
std::int64_t Gauntlet(const GameView&, const GamePlayer& p) { return WeaponKills(p, {"Gauntlet"}); }
std::int64_t Captures(const GameView& game, const GamePlayer& p) {
  return game.ctf ? p.flagCaptures : 0;
}
// Milliseconds, where the lowest wins. Add drops values of 0 and below before it compares, or a 0
// would beat every real time.
std::int64_t FastCapture(const GameView&, const GamePlayer& p) { return p.bestCaptureMs; }
// Gives 1 or 0, so that the tally grows by at most one per game. A negative firstBlood is never
// matched with a slot.
std::int64_t FirstBlood(const GameView& game, const GamePlayer& p) {
  return game.firstBlood >= 0 && game.firstBlood == p.slot ? 1 : 0;
}

using K = AwardKind;
// Milestones fill the career function and the mark, records and tallies the function for one game;
// the other pointer is null, so callers must choose by kind. The order here sets the indices in
// memory and the order within each group on the page. The cache keeps the ids, so changing one
// makes its saved lines unknown.
const std::array<AwardEntry, 15> kAwards{{
    {"frags100", "Centurion", "100 frags over his career.", K::kMilestone, Frags, 100, nullptr,
     false, "frags"},
    {"frags1000", "A thousand frags", "1,000 frags over his career.", K::kMilestone, Frags, 1000,
     nullptr, false, "frags"},
    {"frags10000", "Ten thousand frags", "10,000 frags over his career.", K::kMilestone, Frags,
     10000, nullptr, false, "frags"},
    {"games100", "Regular", "100 games played.", K::kMilestone, Games, 100, nullptr, false,
     "games"},
    {"wins100", "A hundred wins", "100 games won.", K::kMilestone, Wins, 100, nullptr, false,
     "wins"},
    {"winrun10", "Unbeaten",
     "Ten games won in a row: a game he did not win, a draw too, starts the count again.",
     K::kMilestone, WinRun, 10, nullptr, false, "wins"},
    {"streak", "Killing spree",
     "The most kills of opponents in a row without dying, in one game, as the log's kill lines "
     "tell them: any death ends the run, and a team mate is no opponent.",
     K::kRecord, nullptr, 0, Streak, false, "kills"},
    {"frags", "Frag fest", "The most frags in one game.", K::kRecord, nullptr, 0, GameFrags, false,
     "frags"},
    {"flawless", "Untouchable", "The most frags in one game without dying once, by any means.",
     K::kRecord, nullptr, 0, Flawless, false, "frags"},
    {"rail", "Rail master", "The most frags with the rail gun in one game.", K::kRecord, nullptr, 0,
     Rail, false, "frags"},
    {"rocket", "Rocket man",
     "The most frags with the rocket launcher, direct or splash, in one game.", K::kRecord, nullptr,
     0, Rocket, false, "frags"},
    {"gauntlet", "Humiliator", "The most frags with the gauntlet in one game.", K::kRecord, nullptr,
     0, Gauntlet, false, "frags"},
    {"captures", "Flag runner", "The most flag captures in one capture the flag game.", K::kRecord,
     nullptr, 0, Captures, false, "captures"},
    {"fastcap", "Fastest capture",
     "The fastest flag capture, from the take to the capture, where the log times it.", K::kRecord,
     nullptr, 0, FastCapture, true, "time"},
    {"firstblood", "First blood", "The most games in which he made the first kill of an opponent.",
     K::kTally, nullptr, 0, FirstBlood, false, "games"},
}};

std::string Num(long long v) {
  // Thousands apart, as the rules write them.
  // Built forward, digit by digit: GCC 12's -O3 warns of an overlap that is
  // not there in an insert into the middle.
  const std::string digits = std::to_string(v < 0 ? -v : v);
  std::string out;
  if (v < 0) out += '-';
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 has 6 left
    // at index 1 and 3 at index 4, giving 1,234,567. Without the test on i, 123456 would start
    // with a comma.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Strict both ways: an equal value is not better, so the earlier one keeps its standing in Add and
// in Place.
bool Better(const AwardEntry& entry, std::int64_t a, std::int64_t b) {
  return entry.lowerIsBetter ? a < b : a > b;
}

void PutGame(Encoder& e, const GameSummary& g) {
  e.Int(g.number).Text(g.dir).Text(g.started).Text(g.map);
}

void GetGame(Decoder& d, GameSummary& g) {
  g.number = d.Int();
  g.dir = d.Text();
  g.started = d.Text();
  g.map = d.Text();
}

// Copies just the four fields that PutGame saves, so an award earned in this run holds the same as
// one read back.
GameSummary GameOf(const GameSummary& s) {
  GameSummary g;
  g.number = s.number;
  g.dir = s.dir;
  g.started = s.started;
  g.map = s.map;
  return g;
}

// Gives -1 for an id the table does not hold; the readers of saved records drop such lines instead
// of using the index.
int AwardIndex(std::string_view id) {
  for (std::size_t i = 0; i < kAwards.size(); ++i) {
    if (kAwards[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

void PutHolders(Encoder& e, const std::vector<AwardBook::Holder>& holders) {
  e.Int(static_cast<std::int64_t>(holders.size()));
  for (const AwardBook::Holder& h : holders) {
    e.Int(h.player).Text(h.name).Int(h.bot).Int(h.value);
    PutGame(e, h.game);
  }
}

void GetHolders(Decoder& d, std::vector<AwardBook::Holder>& holders) {
  holders.resize(d.Count());
  for (AwardBook::Holder& h : holders) {
    h.player = d.Int();
    h.name = d.Text();
    h.bot = d.Int() != 0;
    h.value = d.Int();
    GetGame(d, h.game);
  }
}

// Puts `holder` in `list` in its place (after those of an equal value: they
// were there first), as the one line of his player; keeps `places`.
void Place(const AwardEntry& entry, std::vector<AwardBook::Holder>& list, AwardBook::Holder holder,
           std::size_t places) {
  // The player's old line must go first, or he could stand in the list twice.
  std::erase_if(list, [&](const AwardBook::Holder& h) { return h.player == holder.player; });
  // Stops at the first value that the new one beats, else at the end: with 30, 20, 20 in the list,
  // a new 20 lands fourth.
  auto at = std::find_if(list.begin(), list.end(), [&](const AwardBook::Holder& h) {
    return Better(entry, holder.value, h.value);
  });
  list.insert(at, std::move(holder));
  // A line too weak for the list was put in at the end and is cut off again here, so Take needs no
  // test of its own.
  if (list.size() > places) list.resize(places);
}

// The game's cells: its number (linked), date and map; `root` leads to LOGS.
void GameCells(std::string& out, const GameSummary& g, std::string_view root) {
  out += "<td class=\"n\"><a href=\"";
  out += root;
  AppendEscaped(out, g.dir);
  out += "/GLOBALS.HTM\">" + std::to_string(g.number) + "</a></td><td>";
  if (g.started.empty()) {
    out += "-";
  } else {
    AppendEscaped(out, g.started);
  }
  out += "</td><td>";
  AppendEscaped(out, g.map);
  out += "</td>";
}

void PlayerCell(std::string& out, const AwardBook::Holder& h) {
  out += "<td><a href=\"";
  out += CareerPath({h.player});
  out += "\">";
  AppendColoured(out, h.name);
  out += "</a>";
  if (h.bot) out += " <span class=\"badge\">bot</span>";
  out += "</td>";
}

// `places` only picks the first heading of the table without values. Heads and cells test the kind
// and `withValue` separately, so a column added to one must be added to the other.
void AppendHolders(std::string& out, const AwardEntry& entry,
                   const std::vector<AwardBook::Holder>& holders, bool places, bool withValue) {
  if (entry.kind == AwardKind::kTally) {
    TableHead(out, {"#Place", "Player", "#Games"});
  } else if (withValue) {
    TableHead(out, {"#Place", "Player", "#Best", "#Game", "Date", "Map"});
  } else {
    TableHead(out, {places ? "#No." : "#Latest", "Player", "#Game", "Date", "Map"});
  }
  int place = 0;
  for (const AwardBook::Holder& h : holders) {
    out += "<tr>";
    NumCell(out, std::to_string(++place));
    PlayerCell(out, h);
    if (entry.kind == AwardKind::kTally) {
      NumCell(out, Num(h.value));
    } else {
      if (withValue) NumCell(out, AwardValueText(entry, h.value));
      GameCells(out, h.game, "");
    }
    out += "</tr>\n";
  }
  TableEnd(out);
}

}  // namespace

std::span<const AwardEntry> AwardTable() { return kAwards; }

std::string AwardValueText(const AwardEntry& entry, std::int64_t value) {
  if (entry.unit == "time") {
    char buffer[48];
    const long long ms = value < 0 ? 0 : value;
    // 83456 ms gives 1:23.456, as 83456 / 60000 is 1, 83 % 60 is 23 and 456 is left. Minutes run
    // on past 59, for there is no hour field.
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld.%03lld", ms / 60000, ms / 1000 % 60,
                  ms % 1000);
    return buffer;
  }
  return Num(value);
}

// Needs a career's games one by one in the order played, because the winning run and the game that
// reaches a milestone depend on what came before. awards_ stays sorted by index with one line per
// award. The winRun that the caller passes in `progress` is replaced by the count kept here.
std::vector<int> CareerAwards::Add(const GameView& game, const GamePlayer& p, bool won,
                                   AwardProgress progress) {
  winRun_ = won ? winRun_ + 1 : 0;
  progress.winRun = winRun_;
  std::vector<int> changed;
  for (std::size_t i = 0; i < kAwards.size(); ++i) {
    const AwardEntry& entry = kAwards[i];
    const int award = static_cast<int>(i);
    // Finds the award's own line or, when he lacks it, the spot where it must go in to keep the
    // order.
    auto at = std::find_if(awards_.begin(), awards_.end(),
                           [&](const CareerAward& a) { return a.award >= award; });
    const bool has = at != awards_.end() && at->award == award;
    std::int64_t value = 0;
    switch (entry.kind) {
      case AwardKind::kMilestone:
        // A milestone is won once. The career value may jump past the mark, say from 98 to 103;
        // the line then holds 100 and the game that crossed it.
        if (has || entry.career(progress) < entry.mark) continue;
        value = entry.mark;
        break;
      case AwardKind::kRecord:
        value = entry.inGame(game, p);
        if (value <= 0 || (has && !Better(entry, value, at->value))) continue;
        break;
      case AwardKind::kTally:
        value = entry.inGame(game, p);
        if (value <= 0) continue;
        // A tally adds up: a saved 4 and a game's 1 make 5.
        if (has) value += at->value;
        break;
    }
    // insert may move the lines to new memory, so `at` is taken anew from its result.
    if (!has) at = awards_.insert(at, CareerAward{award, 0, {}});
    at->value = value;
    if (entry.kind != AwardKind::kTally) at->game = GameOf(game.summary);
    changed.push_back(award);
  }
  return changed;
}

void CareerAwards::Put(std::string& bytes) const {
  Encoder e;
  e.Int(winRun_).Int(static_cast<std::int64_t>(awards_.size()));
  for (const CareerAward& a : awards_) {
    e.Text(kAwards[static_cast<std::size_t>(a.award)].id).Int(a.value);
    PutGame(e, a.game);
  }
  bytes += e.bytes();
}

void CareerAwards::Read(std::string_view bytes) {
  Decoder d(bytes);
  winRun_ = d.Int();
  awards_.clear();
  for (std::size_t n = d.Count(); n > 0; --n) {
    CareerAward a;
    a.award = AwardIndex(d.View());
    a.value = d.Int();
    GetGame(d, a.game);
    // Tested only after the whole line is read, since an unknown award's fields must be consumed
    // to reach the next line.
    if (a.award >= 0) awards_.push_back(std::move(a));
  }
  // The lines were saved in the table order of their time, while Add's search needs the present
  // one.
  std::sort(awards_.begin(), awards_.end(),
            [](const CareerAward& a, const CareerAward& b) { return a.award < b.award; });
}

std::vector<CareerAward> CareerAwards::Lines() const { return awards_; }

// The pointer leads into awards_, so a later Add or Read may invalidate it; null means he does not
// hold the award.
const CareerAward* CareerAwards::Of(int award) const {
  for (const CareerAward& a : awards_) {
    if (a.award == award) return &a;
  }
  return nullptr;
}

void AwardBook::Load(SiteCache& cache) {
  const std::optional<std::string> bytes = cache.Get(kAwardsRecord);
  if (!bytes) return;
  Decoder d(*bytes);
  for (std::size_t n = d.Count(); n > 0; --n) {
    const int award = AwardIndex(d.View());
    const std::int64_t count = d.Int();
    std::vector<Holder> holders, latest;
    GetHolders(d, holders);
    GetHolders(d, latest);
    // Both lists are read before this test, which leaves the decoder at the start of the next
    // award.
    if (award < 0) continue;
    counts_[award] = count;
    holders_[award] = std::move(holders);
    latest_[award] = std::move(latest);
  }
}

void AwardBook::Save(SiteCache& cache) const {
  Encoder e;
  e.Int(static_cast<std::int64_t>(kAwards.size()));
  for (std::size_t i = 0; i < kAwards.size(); ++i) {
    e.Text(kAwards[i].id).Int(counts_[i]);
    PutHolders(e, holders_[i]);
    PutHolders(e, latest_[i]);
  }
  cache.Put(kAwardsRecord, e.bytes());
}

// Expects a line that Add reported as changed. Add reports a milestone once per career, so the
// count rises by one per player; a second call for it would count him twice. Records and tallies
// may come again, as Place replaces the player's line.
void AwardBook::Take(int award, PlayerKey key, const std::string& name, bool bot,
                     const CareerAward& line) {
  const AwardEntry& entry = kAwards[static_cast<std::size_t>(award)];
  Holder holder{key.id, name, bot, line.value, line.game};
  switch (entry.kind) {
    case AwardKind::kMilestone:
      ++counts_[award];
      // This list closes when full and keeps the earliest holders, while the latest list takes
      // newcomers at its front and drops the oldest. The holder is copied here because the next
      // line moves it away.
      if (holders_[award].size() < kFirstHolders) holders_[award].push_back(holder);
      latest_[award].insert(latest_[award].begin(), std::move(holder));
      if (latest_[award].size() > kLatestHolders) latest_[award].pop_back();
      break;
    case AwardKind::kRecord: Place(entry, holders_[award], std::move(holder), kRecordPlaces); break;
    case AwardKind::kTally: Place(entry, holders_[award], std::move(holder), kTallyPlaces); break;
  }
}

std::string BuildAwardsPage(const AwardBook& book) {
  std::string out;
  BeginPage(out, {"Awards",
                  "",
                  Section::kAwards,
                  {{"Awards", ""}},
                  "The awards of the server's players: records of one game, career milestones "
                  "and first bloods, each with its rule and its holders."});
  out +=
      "<h1>Awards</h1>\n<p>Beyond the medals of each game: the records of one game, the "
      "milestones of a career and the tallies. Practice games count in none. The rules are "
      "also on the <a href=\"HELP.HTM#awards\">help page</a>.</p>\n";
  struct Group {
    AwardKind kind;
    std::string_view title;
  };
  for (const Group group :
       {Group{AwardKind::kRecord, "Records of one game"},
        Group{AwardKind::kMilestone, "Milestones"}, Group{AwardKind::kTally, "Tallies"}}) {
    out += "<h2>";
    out += group.title;
    out += "</h2>\n";
    for (std::size_t i = 0; i < kAwards.size(); ++i) {
      const AwardEntry& entry = kAwards[i];
      if (entry.kind != group.kind) continue;
      const int award = static_cast<int>(i);
      // The id is also the anchor that AppendCareerAwards links to.
      out += "<h3 id=\"";
      out += entry.id;
      out += "\">";
      out += entry.name;
      out += "</h3>\n<p class=\"muted\">";
      out += entry.rule;
      if (entry.kind == AwardKind::kMilestone && book.HolderCount(award) > 0) {
        const std::int64_t count = book.HolderCount(award);
        out += " " + Num(count) + (count == 1 ? " player has" : " players have") + " reached it.";
      }
      out += "</p>\n";
      const std::vector<AwardBook::Holder>& holders = book.Holders(award);
      if (holders.empty()) {
        out += "<p>Nobody yet.</p>\n";
        continue;
      }
      BeginScrollBox(out, entry.name);
      AppendHolders(out, entry, holders, true, entry.kind == AwardKind::kRecord);
      EndScrollBox(out);
      const std::vector<AwardBook::Holder>& latest = book.Latest(award);
      // Shown only when more players reached it than the first list holds; until then this table
      // would repeat names already above.
      if (entry.kind == AwardKind::kMilestone &&
          book.HolderCount(award) > static_cast<std::int64_t>(holders.size())) {
        out += "<p>The latest to reach it:</p>\n";
        BeginScrollBox(out, std::string(entry.name) + ", latest");
        AppendHolders(out, entry, latest, false, false);
        EndScrollBox(out);
      }
    }
  }
  EndPage(out);
  return out;
}

// The links lead one folder up, so this suits a page in a folder directly below the awards page's.
// Each index must be valid, as it goes into the table unchecked.
void AppendCareerAwards(std::string& out, std::span<const CareerAward> awards) {
  if (awards.empty()) return;
  out += "<h2>Awards</h2>\n";
  BeginScrollBox(out, "Awards");
  TableHead(out, {"Award", "#His best", "#Game", "Date", "Map"});
  for (const CareerAward& a : awards) {
    const AwardEntry& entry = kAwards[static_cast<std::size_t>(a.award)];
    out += "<tr><td><a href=\"../";
    out += kAwardsPage;
    out += "#";
    out += entry.id;
    out += "\">";
    out += entry.name;
    out += "</a></td>";
    switch (entry.kind) {
      case AwardKind::kMilestone:
        NumCell(out, "reached");
        GameCells(out, a.game, "../");
        break;
      case AwardKind::kRecord:
        NumCell(out, AwardValueText(entry, a.value));
        GameCells(out, a.game, "../");
        break;
      case AwardKind::kTally:
        // "1 game", "3 games".
        NumCell(out, Num(a.value) + " " +
                         std::string(entry.unit.substr(0, entry.unit.size() - (a.value == 1))));
        // A tally's line keeps no game, so empty cells fill the row up to five columns.
        out += "<td></td><td></td><td></td>";
        break;
    }
    out += "</tr>\n";
  }
  TableEnd(out);
  EndScrollBox(out);
}

// Reads the same table as the awards page, so a new entry appears in both without a change here.
void AppendAwardRules(std::string& out) {
  out += "<ul>\n";
  for (const AwardEntry& entry : kAwards) {
    out += "<li><b>";
    out += entry.name;
    out += "</b> (";
    out += entry.kind == AwardKind::kMilestone ? "milestone"
           : entry.kind == AwardKind::kRecord  ? "record"
                                               : "tally";
    out += "): ";
    out += entry.rule;
    out += "</li>\n";
  }
  out += "</ul>\n";
}

}  // namespace zrp::site
