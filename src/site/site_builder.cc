#include "site/site_builder.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <set>

#include "site/awards.h"
#include "site/cache_record.h"
#include "site/directory.h"
#include "site/forget.h"
#include "site/help_page.h"
#include "site/html_text.h"
#include "site/json_pages.h"
#include "site/map_pages.h"
#include "site/modes.h"
#include "site/page_frame.h"
#include "site/pages.h"
#include "site/record_view.h"
#include "site/rivals.h"
#include "site/urt_career.h"

namespace zrp::site {

namespace {

// Both the win in AddGame and the ranks in SidesOfGame go by this value, and SetWinner makes the
// same choice for the winner's name.
int RankingValue(const GameView& game, const GamePlayer& p) {
  return game.hasScores ? p.score : p.frags;
}

// Seconds can be 0 for a player who did play, when the record lacks his times, so the counters are
// asked too. A player who fails this is not rated, but AddGame still counts the game in his
// totals.
bool TookPart(const GamePlayer& p) {
  return p.seconds > 0 || p.frags != 0 || p.deaths != 0 || p.score != 0;
}

void Put(Encoder& e, const GameSummary& g) {
  e.Int(g.number).Text(g.dir).Text(g.started).Text(g.server).Text(g.map).Text(g.gameType);
  e.Int(g.durationSeconds).Int(g.players).Int(g.teamGame).Int(g.redScore).Int(g.blueScore);
  e.Text(g.winner).Text(g.serverKey);
}

void Get(Decoder& d, GameSummary& g) {
  g.number = d.Int();
  g.dir = d.Text();
  g.started = d.Text();
  g.server = d.Text();
  g.map = d.Text();
  g.gameType = d.Text();
  g.durationSeconds = d.Small();
  g.players = d.Small();
  g.teamGame = d.Int() != 0;
  g.redScore = d.Small();
  g.blueScore = d.Small();
  g.winner = d.Text();
  g.serverKey = d.Text();
}

void Put(Encoder& e, const PlayerSummary& p, double trend) {
  e.Int(p.key.id).Text(p.name).Int(p.bot).Int(p.games).Int(p.wins).Int(p.frags).Int(p.deaths);
  e.Int(p.suicides).Int(p.seconds).Int(p.rated).Real(p.mu).Real(p.sigma).Real(trend);
  for (const ModeRating& m : p.modes) e.Int(m.games).Real(m.mu).Real(m.sigma);
}

void Get(Decoder& d, PlayerSummary& p, double& trend) {
  p.key.id = d.Int();
  p.name = d.Text();
  p.bot = d.Int() != 0;
  p.games = d.Small();
  p.wins = d.Small();
  p.frags = d.Small();
  p.deaths = d.Small();
  p.suicides = d.Small();
  p.seconds = d.Int();
  p.rated = d.Int() != 0;
  p.mu = d.Real();
  p.sigma = d.Real();
  trend = d.Real();
  for (ModeRating& m : p.modes) {
    m.games = d.Small();
    m.mu = d.Real();
    m.sigma = d.Real();
  }
}

}  // namespace

struct SiteBuilder::Player {
  PlayerSummary summary;
  Rating rating;
  std::vector<WeaponCount> weapons;
  // His kills of other players since he was last saved, as (victim, kills)
  // in the order of the games (the cache adds them up).
  std::vector<std::pair<std::int64_t, int>> killed;
  MedalCounts medals{};
  // The most recent steps of his rating (one more than the chart shows, for
  // the trend), and his last games, oldest first.
  std::deque<RatingStep> history;
  std::deque<CareerGame> lastGames;
  // What his career sums beyond the summary (see CareerView).
  std::vector<AccuracyCount> accuracy;
  std::int64_t damageGames = 0, damageGiven = 0, damageTaken = 0;
  std::int64_t ctfGames = 0, flagTakes = 0, flagCaptures = 0, flagSaves = 0, flagLosses = 0;
  std::vector<CountRow> items, suicideKinds, names;
  UrbanTerrorCareer urbanTerror;
  CareerAwards awards;
  ModeHistories modeHistory;

  std::string Detail() const {
    Encoder e;
    e.Real(rating.mu).Real(rating.sigma);
    e.Int(static_cast<std::int64_t>(weapons.size()));
    for (const WeaponCount& w : weapons) e.Text(w.weapon).Int(w.kills).Int(w.deaths);
    PutMedals(e, medals);
    e.Int(static_cast<std::int64_t>(history.size()));
    for (const RatingStep& step : history) e.Int(step.game).Real(step.mu).Real(step.sigma);
    e.Int(static_cast<std::int64_t>(lastGames.size()));
    for (const CareerGame& g : lastGames) {
      e.Int(g.game.number)
          .Text(g.game.dir)
          .Text(g.game.started)
          .Text(g.game.map)
          .Text(g.game.gameType);
      e.Int(g.score).Int(g.frags).Int(g.deaths).Int(g.won);
    }
    e.Int(static_cast<std::int64_t>(accuracy.size()));
    for (const AccuracyCount& a : accuracy) {
      e.Text(a.weapon).Int(a.shots).Int(a.hits).Int(a.kills).Int(a.deaths);
    }
    e.Int(damageGames).Int(damageGiven).Int(damageTaken);
    e.Int(ctfGames).Int(flagTakes).Int(flagCaptures).Int(flagSaves).Int(flagLosses);
    for (const std::vector<CountRow>* rows : {&items, &suicideKinds, &names}) {
      e.Int(static_cast<std::int64_t>(rows->size()));
      for (const CountRow& row : *rows) e.Text(row.label).Int(row.count);
    }
    PutUrbanTerrorCareer(e, urbanTerror);
    std::string bytes;
    awards.Put(bytes);
    e.Text(bytes);
    PutModeHistories(e, modeHistory);
    return std::move(e.bytes());
  }

  void ReadDetail(std::string_view bytes) {
    Decoder d(bytes);
    rating.mu = d.Real();
    rating.sigma = d.Real();
    weapons.resize(d.Count());
    for (WeaponCount& w : weapons) {
      w.weapon = d.Text();
      w.kills = d.Small();
      w.deaths = d.Small();
    }
    GetMedals(d, medals);
    history.resize(d.Count());
    for (RatingStep& step : history) {
      step.game = d.Int();
      step.mu = d.Real();
      step.sigma = d.Real();
    }
    lastGames.resize(d.Count());
    for (CareerGame& g : lastGames) {
      g.game.number = d.Int();
      g.game.dir = d.Text();
      g.game.started = d.Text();
      g.game.map = d.Text();
      g.game.gameType = d.Text();
      g.score = d.Small();
      g.frags = d.Small();
      g.deaths = d.Small();
      g.won = d.Int() != 0;
    }
    accuracy.resize(d.Count());
    for (AccuracyCount& a : accuracy) {
      a.weapon = d.Text();
      a.shots = d.Int();
      a.hits = d.Int();
      a.kills = d.Int();
      a.deaths = d.Int();
    }
    damageGames = d.Int();
    damageGiven = d.Int();
    damageTaken = d.Int();
    ctfGames = d.Int();
    flagTakes = d.Int();
    flagCaptures = d.Int();
    flagSaves = d.Int();
    flagLosses = d.Int();
    for (std::vector<CountRow>* rows : {&items, &suicideKinds, &names}) {
      rows->resize(d.Count());
      for (CountRow& row : *rows) {
        row.label = d.Text();
        row.count = d.Int();
      }
    }
    GetUrbanTerrorCareer(d, urbanTerror);
    awards.Read(d.View());
    GetModeHistories(d, modeHistory);
  }

  // Adds one game's facts of him to the sums of his career.
  void AddFacts(const GameView& game, const GamePlayer& p) {
    for (const AccuracyCount& a : p.accuracy) {
      auto at = std::find_if(accuracy.begin(), accuracy.end(),
                             [&](const AccuracyCount& have) { return have.weapon == a.weapon; });
      if (at == accuracy.end()) {
        if (accuracy.size() >= kMaxRows) continue;
        at = accuracy.insert(at, {a.weapon, 0, 0, 0, 0});
      }
      at->shots += a.shots;
      at->hits += a.hits;
      at->kills += a.kills;
      at->deaths += a.deaths;
    }
    if (p.hasDamage) {
      ++damageGames;
      damageGiven += p.damageGiven;
      damageTaken += p.damageTaken;
    }
    if (game.ctf) {
      ++ctfGames;
      flagTakes += p.flagTakes;
      flagCaptures += p.flagCaptures;
      flagSaves += p.flagSaves;
      flagLosses += p.flagLosses;
    }
    for (const CountRow& row : p.items) AddCount(items, row.label, row.count);
    for (const CountRow& row : p.suicideKinds) AddCount(suicideKinds, row.label, row.count);
    AddName(p.name);
    AddUrbanTerrorGame(urbanTerror, game, p);
  }

  // The names he played under: at most kMaxRows, the least used giving way
  // to a new one, so that a player who changes his name each game keeps a
  // small record.
  void AddName(const std::string& name) {
    for (CountRow& row : names) {
      if (row.label == name) {
        ++row.count;
        return;
      }
    }
    if (names.size() >= kMaxRows) {
      auto least =
          std::min_element(names.begin(), names.end(),
                           [](const CountRow& a, const CountRow& b) { return a.count < b.count; });
      *least = {name, 1};
      return;
    }
    names.push_back({name, 1});
  }

  static void AddCount(std::vector<CountRow>& rows, const std::string& label, std::int64_t n) {
    for (CountRow& row : rows) {
      if (row.label == label) {
        row.count += n;
        return;
      }
    }
    if (rows.size() < kMaxRows) rows.push_back({label, n});
  }

  // The rows of each list a career keeps: the tables' weapons and items fit,
  // and a hostile log's invented names stay bounded.
  static constexpr std::size_t kMaxRows = 64;
};

std::vector<RatedSide> SidesOfGame(const GameView& game, bool rankBots) {
  std::vector<RatedSide> sides;
  // A player is rated once a game, even where two persons share his key (two
  // bots of one name): the first of them counts.
  std::set<std::int64_t> seen;
  auto counts = [&](const GamePlayer& p) {
    return (rankBots || !p.bot) && TookPart(p) && seen.insert(p.key.id).second;
  };
  if (game.teamGame && !game.tournament) {
    RatedSide red, blue;
    for (const GamePlayer& p : game.players) {
      if (!counts(p)) continue;
      if (p.team == 1) red.members.push_back(p.key);
      if (p.team == 2) blue.members.push_back(p.key);
    }
    if (red.members.empty() || blue.members.empty()) return {};
    const int r = game.summary.redScore, b = game.summary.blueScore;
    red.rank = r >= b ? 1 : 2;
    blue.rank = b >= r ? 1 : 2;
    sides.push_back(std::move(red));
    sides.push_back(std::move(blue));
    return sides;
  }
  if (game.tournament) {
    // The two the server scored (or who played longest), one side each.
    const Duel duel = DuelOf(game);
    if (duel.first < 0 || duel.second < 0) return {};
    const GamePlayer& a = game.players[static_cast<std::size_t>(duel.first)];
    const GamePlayer& b = game.players[static_cast<std::size_t>(duel.second)];
    if (!counts(a) || !counts(b)) return {};  // both tested: each takes his key
    sides.push_back({{a.key}, duel.winner == duel.second ? 2 : 1});
    sides.push_back({{b.key}, duel.winner == duel.first ? 2 : 1});
    return sides;
  }
  std::vector<const GamePlayer*> in;
  for (std::size_t i : ScoreboardOrder(game)) {
    const GamePlayer& p = game.players[i];
    if (counts(p)) in.push_back(&p);
  }
  std::vector<long long> values;
  for (const GamePlayer* p : in) values.push_back(RankingValue(game, *p));
  const std::vector<int> ranks = RanksFromScores(values);
  for (std::size_t i = 0; i < in.size(); ++i) sides.push_back({{in[i]->key}, ranks[i]});
  if (sides.size() < 2) return {};
  return sides;
}

bool IsPracticeGame(const GameView& game, int minHumans) {
  if (minHumans <= 0) return false;
  // The humans are persons: a player in two slots (he came back) is one.
  std::vector<std::int64_t> humans;
  for (const GamePlayer& p : game.players) {
    if (!p.bot && TookPart(p) && std::find(humans.begin(), humans.end(), p.key.id) == humans.end())
      humans.push_back(p.key.id);
  }
  if (humans.size() < static_cast<std::size_t>(minHumans)) return true;
  for (std::size_t i = 0; i < game.kills.size(); ++i) {
    for (std::size_t j = 0; j < game.kills[i].size(); ++j) {
      if (i != j && game.kills[i][j] > 0) return false;
    }
  }
  return true;
}

bool MarkPracticeGame(GameView& game, int minHumans) {
  game.practice = IsPracticeGame(game, minHumans);
  if (game.practice) game.summary.winner.clear();
  return game.practice;
}

void WriteGamePages(SiteWriter& out, const GameView& game) {
  out.Write(game.summary.dir + "/GLOBALS.HTM", BuildGamePage(game));
  for (std::size_t i = 0; i < game.players.size(); ++i) {
    // The file is named by slot, not by place in the list: the player in slot 7 gets 7D.HTM even
    // if he is the third player.
    out.Write(game.summary.dir + "/" + std::to_string(game.players[i].slot) + "D.HTM",
              BuildGamePlayerPage(game, i));
  }
  if (!game.chat.empty()) out.Write(game.summary.dir + "/CHATLOG.HTM", BuildChatPage(game));
}

SiteBuilder::SiteBuilder(SiteWriter& out, const SiteOptions& options, SiteCache& cache, bool fresh)
    : out_(out), options_(options), cache_(cache), fresh_(fresh) {
  cache_.Start(fresh_);
  maps_ = std::make_unique<MapPages>(cache_, options_, fresh_);
  if (!fresh_) {
    totals_.Load(cache_);
    awards_.Load(cache_);
    gamesBefore_ = static_cast<std::size_t>(totals_.games());
  }
}

SiteBuilder::SiteBuilder(SiteWriter& out, const SiteOptions& options)
    : out_(out),
      options_(options),
      ownCache_(std::make_unique<MemorySiteCache>()),
      cache_(*ownCache_),
      fresh_(true) {
  cache_.Start(true);
  maps_ = std::make_unique<MapPages>(cache_, options_, true);
}

// Defined here, where Player is a complete type, since the unique_ptrs in players_ need that to
// delete their players.
SiteBuilder::~SiteBuilder() = default;

std::optional<Rating> SiteBuilder::RatingOf(PlayerKey key) {
  // The working set is asked first, because the cache lags behind it until the next SaveAll. The
  // lookup in the cache does not add the player to the set.
  auto it = players_.find(key.id);
  if (it != players_.end()) {
    if (!it->second->summary.rated) return std::nullopt;
    return it->second->rating;
  }
  CachedPlayer cached;
  if (!cache_.GetPlayer(key.id, false, cached)) return std::nullopt;
  PlayerSummary summary;
  double trend = 0;
  Decoder d(cached.summary);
  Get(d, summary, trend);
  if (!summary.rated) return std::nullopt;
  return Rating{summary.mu, summary.sigma};
}

// The player of the working set, fetched from the cache or started anew on first use. The
// reference is good until SaveAll, which destroys the players.
SiteBuilder::Player& SiteBuilder::Load(const GamePlayer& p) {
  std::unique_ptr<Player>& slot = players_[p.key.id];
  if (slot) return *slot;
  slot = std::make_unique<Player>();
  Player& pl = *slot;
  CachedPlayer cached;
  if (cache_.GetPlayer(p.key.id, true, cached)) {
    // Read past and dropped: Save works the trend out again from the history.
    double trend = 0;
    Decoder d(cached.summary);
    Get(d, pl.summary, trend);
    pl.ReadDetail(cached.detail);
  } else {
    pl.summary.key = p.key;
    pl.rating = InitialRating();
  }
  return pl;
}

void SiteBuilder::Save(Player& pl) {
  double trend = 0;
  if (!pl.history.empty()) {
    const RatingStep& now = pl.history.back();
    const std::size_t back = options_.trendGames;
    // Against the rating `back` games ago, or the start rating.
    double before = InitialRating().Conservative();
    if (pl.history.size() > back) {
      const RatingStep& then = pl.history[pl.history.size() - 1 - back];
      before = then.mu - 3 * then.sigma;
    }
    trend = (now.mu - 3 * now.sigma) - before;
  }
  CachedPlayer cached;
  cached.id = pl.summary.key.id;
  cached.name = pl.summary.name;
  cached.frags = pl.summary.frags;
  cached.hidden = IsHidden(options_.hidden, cached.id);
  cached.ranked = Ranked(pl.summary) && !cached.hidden;
  cached.modes = cached.hidden ? std::vector<ModeListing>{} : ModeListingsOf(pl.summary, options_);
  Encoder summary;
  Put(summary, pl.summary, trend);
  cached.summary = std::move(summary.bytes());
  cached.detail = pl.Detail();
  cache_.PutPlayer(cached);
  std::sort(pl.killed.begin(), pl.killed.end());
  for (std::size_t i = 0; i < pl.killed.size();) {
    const std::int64_t victim = pl.killed[i].first;
    int kills = 0;
    for (; i < pl.killed.size() && pl.killed[i].first == victim; ++i) kills += pl.killed[i].second;
    cache_.AddKills(cached.id, victim, kills);
  }
  pl.killed.clear();
}

bool SiteBuilder::Ranked(const PlayerSummary& s) const {
  return s.rated && s.games >= options_.minimumGames && (!s.bot || options_.rankBots);
}

void SiteBuilder::SaveAll() {
  for (auto& [id, pl] : players_) Save(*pl);
  // This ends the life of every Player handed out by Load, so AddGame calls SaveAll before it
  // takes pointers to the players of a game, not while it holds them.
  players_.clear();
  gamesSinceSave_ = 0;
}

void SiteBuilder::TrimPairs(std::int64_t id) {
  const std::vector<PairCounts> pairs = cache_.PairsOf(id);
  for (std::size_t k = kOpponentsKept; k < pairs.size(); ++k) {
    const PairCounts& pair = pairs[k];
    RemoveHeadToHead(pair);
    cache_.RemovePair(pair.a, pair.b);
    if (!fresh_) {
      rivalsChanged_.insert(pair.a);
      rivalsChanged_.insert(pair.b);
    }
  }
}

void SiteBuilder::RemoveHeadToHead(const PairCounts& pair) {
  if (pair.shownGames <= 0) return;
  const GamePaging paging{static_cast<std::size_t>(pair.shownGames), options_.gamesPerPage};
  for (std::size_t page = 1; page <= paging.Pages(); ++page) {
    out_.Remove(HeadToHeadPath(pair.a, pair.b, paging, page));
  }
}

void SiteBuilder::WriteHeadToHead(const PairCounts& pair, std::size_t from) {
  HeadToHeadView view;
  view.counts = pair;
  for (auto [id, who] : {std::pair{pair.a, &view.a}, std::pair{pair.b, &view.b}}) {
    CachedPlayer cached;
    who->key.id = id;
    if (!cache_.GetPlayer(id, false, cached)) continue;
    double trend = 0;
    Decoder d(cached.summary);
    Get(d, *who, trend);
  }
  const GamePaging paging{static_cast<std::size_t>(pair.games), options_.gamesPerPage};
  std::size_t page = paging.Pages(), onPage = 0;
  if (paging.games == 0) return;
  cache_.ForEachPairGame(pair.a, pair.b,
                         [&](std::int64_t, std::string_view row, std::string_view gameRow) {
                           PairGame& g = view.games.emplace_back();
                           Decoder d(gameRow);
                           d.View();  // its row of the index
                           Get(d, g.game);
                           ReadPairGame(row, g);
                           if (++onPage < paging.Count(page)) return true;
                           out_.Write(HeadToHeadPath(pair.a, pair.b, paging, page),
                                      BuildHeadToHeadPage(view, paging, page));
                           view.games.clear();
                           onPage = 0;
                           return --page >= std::max<std::size_t>(from, 1);
                         });
  // What a longer list of theirs left (before a rebuild, or a loss of the
  // counts): its pages from the one that is INDEX.HTM now on.
  if (from > 1) return;
  const std::string folder = HeadToHeadOlderFolder(pair.a, pair.b) + "/";
  for (std::size_t left = paging.Pages();; ++left) {
    if (out_.Has(folder + OlderGamePageName(left))) {
      out_.Remove(folder + OlderGamePageName(left));
    } else if (left >= 2) {
      break;
    }
  }
}

void SiteBuilder::WriteHeadToHeads() {
  // The players whose pairs are looked at: every one when fresh.
  std::vector<std::int64_t> ids;
  std::set<std::int64_t> due;
  if (fresh_) {
    cache_.ForEachPlayer(false, [&](const CachedPlayer& p) { ids.push_back(p.id); });
  } else {
    due.insert(played_.begin(), played_.end());
    due.insert(rivalsChanged_.begin(), rivalsChanged_.end());
    ids.assign(due.begin(), due.end());
  }
  // The pairs each player lists, for the players looked at and their
  // opponents; bounded, as those of one player are looked up one after
  // another.
  using PairKey = std::pair<std::int64_t, std::int64_t>;
  constexpr std::size_t kListsKept = 4096;
  std::unordered_map<std::int64_t, std::vector<PairKey>> lists;
  auto listsPair = [&](std::int64_t id, const PairKey& key) {
    auto it = lists.find(id);
    if (it == lists.end()) {
      if (lists.size() >= kListsKept) lists.clear();
      std::vector<PairKey>& list = lists[id];
      const std::vector<PairCounts> pairs = cache_.PairsOf(id);
      for (std::size_t k = 0; k < pairs.size() && k < kRivalsListed; ++k) {
        list.emplace_back(pairs[k].a, pairs[k].b);
      }
      it = lists.find(id);
    }
    return std::find(it->second.begin(), it->second.end(), key) != it->second.end();
  };
  for (std::int64_t id : ids) {
    const std::vector<PairCounts> pairs = cache_.PairsOf(id);
    if (lists.size() >= kListsKept) lists.clear();
    std::vector<PairKey>& own = lists[id];
    own.clear();
    for (std::size_t k = 0; k < pairs.size() && k < kRivalsListed; ++k) {
      own.emplace_back(pairs[k].a, pairs[k].b);
    }
    for (const PairCounts& pair : pairs) {
      const PairKey key{pair.a, pair.b};
      // A pair of two players looked at is done from its first.
      if (id == pair.b && (fresh_ || due.contains(pair.a))) continue;
      const bool listed = listsPair(pair.a, key) || listsPair(pair.b, key);
      if (!listed) {
        if (pair.shownGames > 0) {
          RemoveHeadToHead(pair);
          cache_.SetPairShown(pair.a, pair.b, 0);
        }
        continue;
      }
      // As the index: the pages from the one that was last on (and the one
      // before it, whose "Newer" link named INDEX.HTM); every page of a
      // pair newly listed, or of a player who took a new name.
      std::size_t from = 1;
      if (!fresh_ && pair.shownGames > 0 && !renamed_.contains(pair.a) &&
          !renamed_.contains(pair.b)) {
        if (!pairsPlayed_.contains(key)) continue;
        const GamePaging paging{static_cast<std::size_t>(pair.games), options_.gamesPerPage};
        const std::size_t before =
            GamePaging{static_cast<std::size_t>(pair.shownGames), options_.gamesPerPage}.Pages();
        from = before < paging.Pages() ? std::max<std::size_t>(before, 2) - 1 : paging.Pages();
      }
      WriteHeadToHead(pair, from);
      cache_.SetPairShown(pair.a, pair.b, pair.games);
    }
  }
}

void SiteBuilder::AddGame(const GameView& game) {
  // A game of a hidden player is folded as its pages show it (a copy: such
  // games are few).
  for (const GamePlayer& p : game.players) {
    if (!p.hidden && IsHidden(options_.hidden, p.key.id)) {
      GameView shown = game;
      HideForgotten(shown, options_.hidden);
      AddGame(shown);
      return;
    }
  }
  if (IsPracticeGame(game, options_.minHumans)) {
    // Its pages only, without a winner (a copy: such games are few), and
    // its summary without a row of the index, so that its pages can be
    // made again.
    GameView shown = game;
    MarkPracticeGame(shown, options_.minHumans);
    WriteGamePages(out_, shown);
    if (options_.json) out_.Write(JsonPath(shown.summary.dir + "/GLOBALS.HTM"), GameJson(shown));
    Encoder row;
    row.Text({});
    Put(row, shown.summary);
    cache_.PutGame(shown.summary.number, row.bytes());
    totals_.AddPractice();
    return;
  }
  WriteGamePages(out_, game);
  if (options_.json) out_.Write(JsonPath(game.summary.dir + "/GLOBALS.HTM"), GameJson(game));
  // The working set stays bounded: between games, when it is full or has
  // gathered the kills of many games, it goes to the cache.
  if (players_.size() >= kWorkingPlayers || ++gamesSinceSave_ > kGamesPerSave) SaveAll();

  {
    // The game's row of the index as a page shows it, then its summary.
    std::string html;
    AppendIndexRow(html, game.summary);
    Encoder row;
    row.Text(html);
    Put(row, game.summary);
    cache_.PutGame(game.summary.number, row.bytes());
  }

  // Who won: the best team, or the players of the best ranking value.
  const std::vector<std::size_t> order = ScoreboardOrder(game);
  std::vector<bool> won(game.players.size(), false);
  if (game.teamGame) {
    const int r = game.summary.redScore, b = game.summary.blueScore;
    const int team = r > b ? 1 : b > r ? 2 : 0;
    for (std::size_t i = 0; i < game.players.size(); ++i)
      won[i] = team != 0 && game.players[i].team == team;
  } else if (game.tournament) {
    const Duel duel = DuelOf(game);
    if (duel.winner >= 0) won[static_cast<std::size_t>(duel.winner)] = true;
  } else if (!order.empty()) {
    const int best = RankingValue(game, game.players[order[0]]);
    std::size_t atBest = 0;
    for (const GamePlayer& p : game.players) atBest += RankingValue(game, p) == best;
    if (atBest == 1) won[order[0]] = true;
  }

  // The totals of each player.
  std::vector<Player*> byIndex;
  // Two persons of one key (two bots of one name) are one game and at most
  // one win of that player.
  std::set<std::int64_t> inGame, wonGame;
  for (std::size_t i = 0; i < game.players.size(); ++i) {
    const GamePlayer& p = game.players[i];
    Player& pl = Load(p);
    byIndex.push_back(&pl);
    PlayerSummary& s = pl.summary;
    if (!fresh_) {
      played_.insert(p.key.id);
      if (s.games > 0 && s.name != p.name) renamed_.insert(p.key.id);
      if (s.games > 0) letters_.insert(DirectoryBucketOf(s.name));
      letters_.insert(DirectoryBucketOf(p.name));
    }
    s.name = p.name;
    s.bot = s.bot || p.bot;
    const bool once = inGame.insert(p.key.id).second;
    s.games += once;
    s.wins += won[i] && wonGame.insert(p.key.id).second;
    s.frags += p.frags;
    s.deaths += p.deaths;
    s.suicides += p.suicides;
    s.seconds += p.seconds;
    for (const WeaponCount& w : p.weapons) AddWeapon(pl.weapons, w);
    pl.AddFacts(game, p);
    for (int m = 0; m < kMedalCount; ++m) pl.medals[m] += p.medals[m];
    if (once && (options_.rankBots || !p.bot)) {
      for (int award : pl.awards.Add(game, p, won[i], {s.frags, s.games, s.wins, 0})) {
        // A player hidden on his request holds no award on the awards page.
        if (!p.hidden) awards_.Take(award, p.key, p.name, p.bot, *pl.awards.Of(award));
      }
    }
    CareerGame entry;
    entry.game.number = game.summary.number;
    entry.game.dir = game.summary.dir;
    entry.game.started = game.summary.started;
    entry.game.map = game.summary.map;
    entry.game.gameType = game.summary.gameType;
    entry.score = p.score;
    entry.frags = p.frags;
    entry.deaths = p.deaths;
    entry.won = won[i];
    if (!once) continue;
    pl.lastGames.push_back(std::move(entry));
    if (pl.lastGames.size() > options_.lastGames) pl.lastGames.pop_front();
  }
  for (std::size_t i = 0; i < game.kills.size() && i < byIndex.size(); ++i) {
    for (std::size_t j = 0; j < game.kills[i].size() && j < byIndex.size(); ++j) {
      const int k = game.kills[i][j];
      if (k <= 0 || i == j) continue;
      byIndex[i]->killed.emplace_back(byIndex[j]->summary.key.id, k);
    }
  }
  {
    // The pairs are trimmed game by game, in the order of the players'
    // numbers, so that what is kept follows from the games alone, however
    // they come in runs.
    std::set<std::int64_t> met;
    for (const Meeting& m : MeetingsOf(game)) {
      cache_.AddPairGame(m.counts, game.summary.number, m.row);
      met.insert(m.counts.a);
      met.insert(m.counts.b);
      if (!fresh_) pairsPlayed_.insert({m.counts.a, m.counts.b});
    }
    for (std::int64_t id : met) TrimPairs(id);
  }

  // The ratings.
  std::vector<RatedSide> rated = SidesOfGame(game, options_.rankBots);
  std::vector<Side> sides;
  for (const RatedSide& r : rated) {
    Side side;
    side.rank = r.rank;
    for (PlayerKey key : r.members) {
      Player& pl = *players_[key.id];
      pl.summary.rated = true;
      side.members.push_back(&pl.rating);
    }
    sides.push_back(side);
  }
  RateGame(sides);
  for (const RatedSide& r : rated) {
    for (PlayerKey key : r.members) {
      Player& pl = *players_[key.id];
      pl.summary.mu = pl.rating.mu;
      pl.summary.sigma = pl.rating.sigma;
      pl.history.push_back({game.summary.number, pl.rating.mu, pl.rating.sigma});
      // One more than the chart shows, for the trend.
      if (pl.history.size() > std::max(options_.ratingPoints, options_.trendGames + 1)) {
        pl.history.pop_front();
      }
    }
  }
  if (const std::optional<RatingMode> mode = ModeOfGame(game)) RateMode(game, *mode, rated);

  totals_.Add(game, won);
  maps_->Add(game, won);
}

void SiteBuilder::RateMode(const GameView& game, RatingMode mode,
                           std::span<const RatedSide> sides) {
  const auto m = static_cast<std::size_t>(mode);
  RateInMode(sides,
             [&](PlayerKey key) -> ModeRating& { return players_[key.id]->summary.modes[m]; });
  for (const RatedSide& side : sides) {
    for (PlayerKey key : side.members) {
      Player& pl = *players_[key.id];
      std::vector<RatingStep>& steps = pl.modeHistory[m];
      if (!steps.empty() && steps.back().game == game.summary.number) continue;  // two slots
      const ModeRating& now = pl.summary.modes[m];
      steps.push_back({game.summary.number, now.mu, now.sigma});
      if (steps.size() > options_.ratingPoints) steps.erase(steps.begin());
    }
  }
}

void SiteBuilder::WriteCareer(const CachedPlayer& cached) {
  Player pl;
  double trend = 0;
  Decoder d(cached.summary);
  Get(d, pl.summary, trend);
  pl.ReadDetail(cached.detail);
  CareerView career;
  career.player = pl.summary;
  career.weapons = std::move(pl.weapons);
  career.medals = pl.medals;
  auto nameOf = [&](std::int64_t id, std::string& name) {
    CachedPlayer other;
    if (id != 0 && cache_.GetPlayer(id, false, other)) name = std::move(other.name);
  };
  career.nemesisKills = cached.nemesisKills;
  nameOf(cached.nemesis, career.nemesis);
  career.victimKills = cached.victimKills;
  nameOf(cached.victim, career.victim);
  const std::size_t skip =
      pl.history.size() > options_.ratingPoints ? pl.history.size() - options_.ratingPoints : 0;
  career.rating.assign(pl.history.begin() + static_cast<std::ptrdiff_t>(skip), pl.history.end());
  career.lastGames.assign(std::make_move_iterator(pl.lastGames.rbegin()),
                          std::make_move_iterator(pl.lastGames.rend()));
  career.accuracy = std::move(pl.accuracy);
  career.damageGames = pl.damageGames;
  career.damageGiven = pl.damageGiven;
  career.damageTaken = pl.damageTaken;
  career.ctfGames = pl.ctfGames;
  career.flagTakes = pl.flagTakes;
  career.flagCaptures = pl.flagCaptures;
  career.flagSaves = pl.flagSaves;
  career.flagLosses = pl.flagLosses;
  career.items = std::move(pl.items);
  career.suicideKinds = std::move(pl.suicideKinds);
  career.names = std::move(pl.names);
  career.urbanTerror = std::move(pl.urbanTerror);
  career.awards = pl.awards.Lines();
  const std::vector<PairCounts> pairs = cache_.PairsOf(pl.summary.key.id);
  for (std::size_t k = 0; k < pairs.size() && k < kRivalsListed; ++k) {
    const PairCounts& pair = pairs[k];
    const bool first = pair.a == pl.summary.key.id;
    RivalRow& row = career.rivals.emplace_back();
    row.opponent.key.id = first ? pair.b : pair.a;
    CachedPlayer other;
    if (cache_.GetPlayer(row.opponent.key.id, false, other)) {
      double otherTrend = 0;
      Decoder od(other.summary);
      Get(od, row.opponent, otherTrend);
    }
    row.games = pair.games;
    row.kills = first ? pair.killsAB : pair.killsBA;
    row.deaths = first ? pair.killsBA : pair.killsAB;
    row.wins = first ? pair.winsA : pair.winsB;
    row.losses = first ? pair.winsB : pair.winsA;
    row.headToHead = HeadToHeadNewest(pair.a, pair.b);
  }
  career.modeRating = std::move(pl.modeHistory);
  out_.Write(CareerPath(pl.summary.key), BuildCareerPage(career));
  if (options_.json) out_.Write(JsonPath(CareerPath(pl.summary.key)), CareerJson(career));
}

void SiteBuilder::Finish() {
  SaveAll();
  totals_.Save(cache_);
  awards_.Save(cache_);
  if (fresh_) {
    cache_.UpdateAllRivals();
  } else {
    for (std::int64_t id : played_) cache_.UpdateRivals(id);
  }

  // The careers: every one after a fresh build; else those of the players
  // of the new games and those that name one of them who took a new name.
  if (fresh_) {
    cache_.ForEachPlayer(true, [&](const CachedPlayer& p) {
      if (!p.hidden) WriteCareer(p);
    });
    // A hidden player's career goes (one made before he was hidden).
    for (std::int64_t id : options_.hidden) out_.Remove(CareerPath({id}));
  } else {
    std::set<std::int64_t> due(played_.begin(), played_.end());
    due.insert(rivalsChanged_.begin(), rivalsChanged_.end());
    for (std::int64_t id : renamed_) {
      for (std::int64_t other : cache_.PlayersNaming(id)) due.insert(other);
      // Those who list him among their rivals (a few dozen at most).
      for (const PairCounts& pair : cache_.PairsOf(id)) due.insert(pair.a == id ? pair.b : pair.a);
    }
    CachedPlayer cached;
    for (std::int64_t id : due) {
      if (cache_.GetPlayer(id, true, cached) && !cached.hidden) WriteCareer(cached);
    }
  }

  WriteHeadToHeads();
  WriteIndexPages();

  // The players page and the rankings, one after the other: the rankings
  // keep only the rows they list.
  WritePlayersList();
  WriteDirectory();
  std::vector<RankingRow> rankings;
  cache_.ForEachRankedPlayer([&](const CachedPlayer& p) {
    RankingRow& row = rankings.emplace_back();
    Decoder d(p.summary);
    Get(d, row.player, row.trend);
  });
  out_.Write(kRankingsPage, BuildRankingsPage(rankings, options_.minimumGames, options_.rankBots));
  if (options_.json) {
    out_.Write(JsonPath(kRankingsPage), RankingsJson(rankings, options_.minimumGames));
    out_.Write(JsonPath(kMapsPage), MapsJson(totals_.MapRows()));
  }
  rankings.clear();
  WriteModeRankings(cache_, out_, options_, fresh_, [](std::string_view bytes) {
    PlayerSummary summary;
    double trend = 0;
    Decoder d(bytes);
    Get(d, summary, trend);
    return summary;
  });

  maps_->Finish(out_);
  std::vector<MapRow> maps = totals_.MapRows();
  for (MapRow& row : maps) row.page = maps_->PageOf(row.map);
  out_.Write(kMapsPage, BuildMapsPage(maps));
  out_.Write(kTotalsPage, BuildTotalsPage(totals_.Totals(cache_.PlayerCount())));

  WriteIfChanged(std::string(kAwardsPage), BuildAwardsPage(awards_));
  WriteIfChanged(std::string(kHelpPage), BuildHelpPage(options_));
  out_.Write(kStyleSheetName, StyleSheet());
  out_.Write(kIconName, Icon());
}

void SiteBuilder::WriteIndexPages() {
  // Numbered from the oldest game, the pages before the last keep their
  // games: only the pages from the one that was last before these games on
  // are made (and the one before it, whose "Newer" link named INDEX.HTM), so
  // a run reads and writes what its games change, whatever the site's size.
  const GamePaging paging{static_cast<std::size_t>(totals_.games()), options_.gamesPerPage};
  const std::size_t pages = paging.Pages();
  std::size_t from = 1;
  if (!fresh_) {
    const std::size_t before = GamePaging{gamesBefore_, options_.gamesPerPage}.Pages();
    from = before < pages ? std::max<std::size_t>(before, 2) - 1 : pages;
  }
  // An older page gone from the disk (removed by hand) is made again: a run
  // looks for a few of them, the next run for the next few, and so round.
  std::set<std::size_t> missing;
  if (!fresh_ && pages > 1) {
    constexpr std::size_t kLookedAt = 16;
    const std::size_t older = pages - 1;
    std::size_t at = 0;
    if (const std::optional<std::string> was = cache_.Get("index look")) {
      at = static_cast<std::size_t>(std::strtoull(was->c_str(), nullptr, 10)) % older;
    }
    for (std::size_t i = 0; i < kLookedAt && i < older; ++i) {
      const std::size_t look = (at + i) % older + 1;
      if (look < from && !out_.Has(OlderGamePageName(look))) missing.insert(look);
    }
    cache_.Put("index look", std::to_string((at + kLookedAt) % older));
  }
  const std::size_t first = missing.empty() ? from : std::min(from, *missing.begin());
  std::string rows;
  std::vector<GameSummary> listed;  // the rows' games, for the JSON beside the page
  std::size_t page = pages, onPage = 0;
  // The games the pages due hold; a practice game has no row (and no place).
  std::size_t count = paging.games - paging.First(first);
  if (count > 0) {
    cache_.ForEachNewestGame(-1, [&](std::int64_t, std::string_view bytes) {
      Decoder d(bytes);
      const std::string_view row = d.View();
      if (row.empty()) return true;
      const bool due = page >= from || missing.contains(page);
      if (due) rows += row;
      if (due && options_.json) Get(d, listed.emplace_back());
      if (++onPage == paging.Count(page)) {
        if (due) {
          out_.Write(GamePageName(paging, page),
                     BuildIndexPageOfRows(rows, paging, page, totals_.practiceGames()));
          if (options_.json) {
            out_.Write(JsonPath(GamePageName(paging, page)),
                       IndexJson(listed, paging, page, totals_.practiceGames()));
          }
        }
        listed.clear();
        rows.clear();
        onPage = 0;
        --page;
      }
      return --count > 0;
    });
  }
  if (paging.games == 0) {
    out_.Write(GamePageName(paging, 1),
               BuildIndexPageOfRows({}, paging, 1, totals_.practiceGames()));
    if (options_.json) {
      out_.Write(JsonPath(GamePageName(paging, 1)),
                 IndexJson({}, paging, 1, totals_.practiceGames()));
    }
  }
  // What a longer index left: its pages from the one that is INDEX.HTM now on.
  for (std::size_t left = pages;; ++left) {
    if (out_.Has(OlderGamePageName(left))) {
      out_.Remove(OlderGamePageName(left));
    } else if (left >= 2) {
      break;
    }
  }
}

// Removes the pages left from a time when the list was longer. It stops at the first page that
// does not exist, so it counts on page numbers without gaps.
void SiteBuilder::RemovePagesFrom(std::string (*name)(std::size_t), std::size_t from) {
  for (std::size_t page = from; out_.Has(name(page)); ++page) out_.Remove(name(page));
}

void SiteBuilder::WritePlayersList() {
  const IndexPaging list{static_cast<std::size_t>(cache_.PlayerCount()), options_.playersPerPage};
  RemovePagesFrom(PlayersPageName, list.Pages() + 1);
  // The pages due: those whose digest (their place among the pages and their
  // rows' digests) is not the one they were made with, and those whose file
  // is gone; every page after a fresh build. One walk of the digests alone
  // (the cache's index of the list) finds them.
  std::vector<std::size_t> due;
  {
    std::size_t page = 1, onPage = 0;
    std::uint64_t digest = 0;
    auto begin = [&] {
      onPage = 0;
      digest = SummaryDigest(std::to_string(page) + " " + std::to_string(list.Pages()) + " " +
                             std::to_string(list.games));
    };
    auto end = [&] {
      const std::string record = "players list " + std::to_string(page);
      const std::string shown = std::to_string(digest);
      if (fresh_ || cache_.Get(record) != shown || !out_.Has(PlayersPageName(page))) {
        due.push_back(page);
        cache_.Put(record, shown);
      }
      ++page;
      begin();
    };
    begin();
    cache_.ForEachListedDigest([&](std::uint64_t shown) {
      digest = (digest ^ shown) * 1099511628211ull;
      if (++onPage == list.Count(page)) end();
    });
    if (list.games == 0) end();
  }

  // Their rows, a stretch of due pages at a time (a new player moves every
  // page below his place down by a row): each stretch is read from its first
  // row to its last. When the stretches are many, one read runs from the
  // first page due to the last, past the rows of the pages between.
  std::vector<PlayerSummary> rows;
  auto make = [&](std::size_t page) {
    out_.Write(PlayersPageName(page), BuildPlayersPage(rows, list, page));
    rows.clear();
  };
  if (list.games == 0) {
    if (!due.empty()) make(1);
    return;
  }
  constexpr std::size_t kStretches = 16;
  std::vector<std::pair<std::size_t, std::size_t>> stretches;  // first and last page
  for (std::size_t page : due) {
    if (!stretches.empty() && stretches.back().second + 1 == page) {
      stretches.back().second = page;
    } else {
      stretches.emplace_back(page, page);
    }
  }
  if (stretches.size() > kStretches) stretches = {{due.front(), due.back()}};
  auto next = due.begin();
  for (const auto& [first, last] : stretches) {
    std::size_t page = first, onPage = 0;
    const std::size_t from = list.First(first), to = list.First(last) + list.Count(last);
    cache_.ForEachListedPlayer(static_cast<std::int64_t>(from),
                               static_cast<std::int64_t>(to - from), [&](const CachedPlayer& p) {
                                 const bool wanted = next != due.end() && *next == page;
                                 if (wanted) {
                                   double trend = 0;
                                   Decoder d(p.summary);
                                   Get(d, rows.emplace_back(), trend);
                                 }
                                 if (++onPage == list.Count(page)) {
                                   if (wanted) {
                                     make(page);
                                     ++next;
                                   }
                                   ++page;
                                   onPage = 0;
                                 }
                               });
  }
}

void SiteBuilder::WriteIfChanged(const std::string& path, std::string_view bytes) {
  const std::string record = "page " + path;
  const std::string shown = std::to_string(SummaryDigest(bytes));
  if (fresh_ || cache_.Get(record) != shown || !out_.Has(path)) {
    out_.Write(path, bytes);
    cache_.Put(record, shown);
  }
}

void SiteBuilder::WriteDirectory() {
  // A run of no game changes no page of it.
  if (!fresh_ && letters_.empty() && out_.Has(std::string(kFindPage))) return;
  // The names and counts of the players of the letters due: the directory
  // is sorted by name, which no walk of the cache gives (a few dozen bytes a
  // player). Every player's letter is counted, from his name alone.
  bool all = fresh_ || !out_.Has(std::string(kFindPage));
  // The entries are held a few letters at a time, at most kWindow of them
  // unless one letter has more: the first walk keeps them only while they
  // fit (as a run of a few games finds them), else a walk for each group of
  // letters gathers them.
  constexpr std::size_t kWindow = 4096;
  std::vector<DirectoryEntry> entries;
  std::array<std::size_t, kDirectoryBuckets> counts{};
  bool fits = true;
  const auto due = [&](std::size_t bucket) { return all || letters_.contains(bucket); };
  // The entries of the letters from `first` to `last` (and, with `count`,
  // every letter's count).
  const auto collect = [&](std::size_t first, std::size_t last, bool count) {
    entries.clear();
    if (count) counts.fill(0);
    cache_.ForEachPlayer(false, [&](const CachedPlayer& p) {
      if (p.hidden) return;
      const std::size_t bucket = DirectoryBucketOf(p.name);
      if (count) ++counts[bucket];
      if (bucket < first || bucket > last || !due(bucket)) return;
      if (count && (!fits || entries.size() == kWindow)) {
        fits = false;
        entries = {};
        return;
      }
      PlayerSummary summary;
      double trend = 0;
      Decoder d(p.summary);
      Get(d, summary, trend);
      entries.push_back(DirectoryEntryOf(summary));
    });
  };
  collect(0, kDirectoryBuckets - 1, true);
  // The letter bar of every page links the letters that have players: when
  // a letter gains its first player or loses its last, every page is due.
  std::string bar;
  for (std::size_t n : counts) bar += n == 0 ? '0' : '1';
  if (!all && cache_.Get("directory letters") != bar) {
    all = true;
    fits = true;
    collect(0, kDirectoryBuckets - 1, true);
  }
  cache_.Put("directory letters", bar);

  const std::size_t perPage = std::max<std::size_t>(options_.playersPerPage, 1);
  const auto write = [&](std::size_t first, std::size_t last) {
    SortDirectory(entries);
    std::span<const DirectoryEntry> rest(entries);
    for (std::size_t b = first; b <= last; ++b) {
      if (!due(b)) continue;
      std::size_t inBucket = 0;
      while (inBucket < rest.size() && rest[inBucket].bucket == b) ++inBucket;
      const std::span<const DirectoryEntry> rows = rest.first(inBucket);
      rest = rest.subspan(inBucket);
      const std::size_t pages = std::max<std::size_t>(1, (rows.size() + perPage - 1) / perPage);
      for (std::size_t page = 1; page <= pages; ++page) {
        const std::size_t from = (page - 1) * perPage;
        const std::span<const DirectoryEntry> on =
            rows.subspan(std::min(from, rows.size()), std::min(perPage, rows.size() - from));
        WriteIfChanged(DirectoryPageName(b, page), BuildDirectoryPage(b, on, page, pages, counts));
      }
      // What a longer list of that letter left.
      for (std::size_t page = pages + 1; out_.Has(DirectoryPageName(b, page)); ++page) {
        out_.Remove(DirectoryPageName(b, page));
      }
      WriteIfChanged(SearchIndexName(b), BuildSearchIndex(b, rows));
    }
  };
  if (fits) {
    write(0, kDirectoryBuckets - 1);
  } else {
    for (std::size_t first = 0; first < kDirectoryBuckets;) {
      std::size_t last = first, held = due(first) ? counts[first] : 0;
      while (last + 1 < kDirectoryBuckets &&
             held + (due(last + 1) ? counts[last + 1] : 0) <= kWindow) {
        held += due(++last) ? counts[last] : 0;
      }
      collect(first, last, false);
      write(first, last);
      first = last + 1;
    }
  }
  entries = {};
  WriteIfChanged(std::string(kFindPage), BuildFindPage(counts));
  WriteIfChanged(std::string(kFindScript), FindScript());
}

// The same summary object is filled again for each game, so a callback that wants to keep one has
// to copy it.
void ForEachCachedGame(SiteCache& cache, const std::function<void(const GameSummary&)>& each) {
  GameSummary game;
  cache.ForEachGame([&](std::int64_t, std::string_view bytes) {
    Decoder d(bytes);
    d.View();  // its row of the index
    Get(d, game);
    each(game);
  });
}

void ForEachNewestCachedGame(SiteCache& cache,
                             const std::function<bool(const GameSummary&, bool listed)>& each) {
  GameSummary game;
  cache.ForEachNewestGame(-1, [&](std::int64_t, std::string_view bytes) {
    Decoder d(bytes);
    const bool listed = !d.View().empty();
    Get(d, game);
    return each(game, listed);
  });
}

// Builds the whole site in one go with a cache that ends with the builder. Ratings carry over from
// game to game, so the order in which the source yields the games affects the result.
void BuildSite(GameSource& source, SiteWriter& out, const SiteOptions& options) {
  SiteBuilder builder(out, options);
  GameView view;
  while (source.Next(view)) builder.AddGame(view);
  builder.Finish();
}

}  // namespace zrp::site
