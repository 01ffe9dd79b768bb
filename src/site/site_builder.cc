#include "site/site_builder.h"

#include <algorithm>
#include <array>

#include "site/html_text.h"
#include "site/page_frame.h"
#include "site/pages.h"
#include "site/record_view.h"

namespace zrp::site {

namespace {

int RankingValue(const GameView& game, const GamePlayer& p) {
  return game.hasScores ? p.score : p.frags;
}

bool TookPart(const GamePlayer& p) {
  return p.seconds > 0 || p.frags != 0 || p.deaths != 0 || p.score != 0;
}

template <std::size_t N>
void CopyInto(std::array<char, N>& into, std::string_view text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.begin(), n, into.begin());
  into[n] = '\0';
}

}  // namespace

struct SiteBuilder::CareerEntry {
  std::uint32_t brief;  // index into briefs_
  std::int32_t score, frags, deaths;
  bool won;
};

struct SiteBuilder::GameBrief {
  std::int64_t number = 0;
  std::array<char, 24> dir{};
  std::array<char, 24> started{};
  std::uint32_t map = 0, type = 0;  // into texts_
};

std::uint32_t SiteBuilder::Intern(const std::string& text) {
  auto [it, added] = textIds_.try_emplace(text, static_cast<std::uint32_t>(texts_.size()));
  if (added) texts_.push_back(text);
  return it->second;
}

struct SiteBuilder::Player {
  PlayerSummary summary;
  Rating rating;
  std::vector<WeaponCount> weapons;
  std::unordered_map<std::int64_t, int> killed, killedBy;  // order-free: ties go to the lower number
  MedalCounts medals{};
  std::vector<RatingStep> history;
  // His last games, oldest first: small entries, the games' texts are
  // shared in the builder's table of games.
  std::vector<CareerEntry> lastGames;
};

struct SiteBuilder::Map {
  MapRow row;
  std::map<std::string, int> winners;  // by plain name
  std::map<std::string, std::string> shown;  // plain name -> the name as drawn
};

std::vector<RatedSide> SidesOfGame(const GameView& game, bool rankBots) {
  std::vector<RatedSide> sides;
  auto counts = [&](const GamePlayer& p) { return (rankBots || !p.bot) && TookPart(p); };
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
  std::vector<const GamePlayer*> in;
  for (std::size_t i : ScoreboardOrder(game)) {
    const GamePlayer& p = game.players[i];
    if (counts(p)) in.push_back(&p);
  }
  if (game.tournament && in.size() > 2) in.resize(2);
  std::vector<long long> values;
  for (const GamePlayer* p : in) values.push_back(RankingValue(game, *p));
  const std::vector<int> ranks = RanksFromScores(values);
  for (std::size_t i = 0; i < in.size(); ++i) sides.push_back({{in[i]->key}, ranks[i]});
  if (sides.size() < 2) return {};
  return sides;
}

SiteBuilder::SiteBuilder(SiteWriter& out, const SiteOptions& options, std::size_t totalGames)
    : out_(out), options_(options), totalGames_(totalGames) {}

SiteBuilder::~SiteBuilder() = default;

const Rating* SiteBuilder::RatingOf(PlayerKey key) const {
  auto it = players_.find(key.id);
  return it == players_.end() || !it->second->summary.rated ? nullptr : &it->second->rating;
}

void SiteBuilder::FlushIndexPage() {
  if (indexPage_ == 0) return;
  std::reverse(indexRows_.begin(), indexRows_.end());
  const IndexPaging paging{std::max(totalGames_, seen_), options_.gamesPerPage};
  out_.Write(IndexPageName(indexPage_), BuildIndexPage(indexRows_, paging, indexPage_));
  indexRows_.clear();
  indexPage_ = 0;
}

void SiteBuilder::AddGame(const GameView& game) {
  ++seen_;
  // The game's pages.
  out_.Write(game.summary.dir + "/GLOBALS.HTM", BuildGamePage(game));
  for (std::size_t i = 0; i < game.players.size(); ++i) {
    out_.Write(game.summary.dir + "/" + std::to_string(game.players[i].slot) + "D.HTM",
               BuildGamePlayerPage(game, i));
  }
  if (!game.chat.empty()) out_.Write(game.summary.dir + "/CHATLOG.HTM", BuildChatPage(game));

  // Its row of the index, newest first: the game seen k-th of N stands at
  // position N - k.
  const IndexPaging paging{std::max(totalGames_, seen_), options_.gamesPerPage};
  const std::size_t position = paging.games - seen_;
  const std::size_t page = paging.PageOf(position);
  if (page != indexPage_) {
    FlushIndexPage();
    indexPage_ = page;
  }
  indexRows_.push_back(game.summary);

  // The game's texts for the careers, in a small entry of its own.
  GameBrief brief;
  brief.number = game.summary.number;
  CopyInto(brief.dir, game.summary.dir);
  CopyInto(brief.started, game.summary.started);
  brief.map = Intern(game.summary.map);
  brief.type = Intern(game.summary.gameType);
  briefs_.push_back(brief);

  // Who won: the best team, or the players of the best ranking value.
  const std::vector<std::size_t> order = ScoreboardOrder(game);
  std::vector<bool> won(game.players.size(), false);
  if (game.teamGame) {
    const int r = game.summary.redScore, b = game.summary.blueScore;
    const int team = r > b ? 1 : b > r ? 2 : 0;
    for (std::size_t i = 0; i < game.players.size(); ++i) won[i] = team != 0 && game.players[i].team == team;
  } else if (!order.empty()) {
    const int best = RankingValue(game, game.players[order[0]]);
    std::size_t atBest = 0;
    for (const GamePlayer& p : game.players) atBest += RankingValue(game, p) == best;
    if (atBest == 1) won[order[0]] = true;
  }

  // The totals of each player.
  std::vector<Player*> byIndex;
  for (std::size_t i = 0; i < game.players.size(); ++i) {
    const GamePlayer& p = game.players[i];
    std::unique_ptr<Player>& slot = players_[p.key.id];
    if (!slot) {
      slot = std::make_unique<Player>();
      slot->summary.key = p.key;
      slot->rating = InitialRating();
    }
    Player& pl = *slot;
    byIndex.push_back(&pl);
    PlayerSummary& s = pl.summary;
    s.name = p.name;
    s.bot = s.bot || p.bot;
    ++s.games;
    s.wins += won[i];
    s.frags += p.frags;
    s.deaths += p.deaths;
    s.suicides += p.suicides;
    s.seconds += p.seconds;
    for (const WeaponCount& w : p.weapons) AddWeapon(pl.weapons, w);
    for (int m = 0; m < kMedalCount; ++m) pl.medals[m] += p.medals[m];
    pl.lastGames.push_back({static_cast<std::uint32_t>(seen_ - 1), p.score, p.frags, p.deaths, won[i]});
    if (pl.lastGames.size() > options_.lastGames) pl.lastGames.erase(pl.lastGames.begin());
  }
  for (std::size_t i = 0; i < game.kills.size() && i < byIndex.size(); ++i) {
    for (std::size_t j = 0; j < game.kills[i].size() && j < byIndex.size(); ++j) {
      const int k = game.kills[i][j];
      if (k <= 0 || i == j) continue;
      byIndex[i]->killed[byIndex[j]->summary.key.id] += k;
      byIndex[j]->killedBy[byIndex[i]->summary.key.id] += k;
    }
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
        pl.history.erase(pl.history.begin());
      }
    }
  }

  // The map and the server's totals.
  Map& map = maps_[game.summary.map];
  map.row.map = game.summary.map;
  ++map.row.games;
  map.row.seconds += game.summary.durationSeconds;
  for (const WeaponCount& w : game.weapons) {
    map.row.kills += w.kills;
    totals_.kills += w.kills;
    weaponTotals_[w.weapon] += w.kills;
  }
  for (std::size_t i = 0; i < game.players.size(); ++i) {
    if (!won[i]) continue;
    const std::string plain = PlainName(game.players[i].name);
    ++map.winners[plain];
    map.shown[plain] = game.players[i].name;
  }
  for (const CountRow& item : game.items) itemTotals_[item.label] += item.count;
  ++totals_.games;
  totals_.seconds += game.summary.durationSeconds;
  for (const GamePlayer& p : game.players) {
    totals_.suicides += p.suicides;
    for (int m = 0; m < kMedalCount; ++m) totals_.medals[m] += p.medals[m];
  }
}

void SiteBuilder::Finish() {
  FlushIndexPage();
  if (seen_ == 0) {
    out_.Write(IndexPageName(1), BuildIndexPage({}, {0, options_.gamesPerPage}, 1));
  }

  std::vector<PlayerSummary> summaries;
  std::vector<RankingRow> rankings;
  for (auto& [id, pl] : players_) {
    summaries.push_back(pl->summary);
    double trend = 0;
    if (!pl->history.empty()) {
      const RatingStep& now = pl->history.back();
      const std::size_t back = options_.trendGames;
      // Against the rating `back` games ago, or the start rating.
      double before = InitialRating().Conservative();
      if (pl->history.size() > back) {
        const RatingStep& then = pl->history[pl->history.size() - 1 - back];
        before = then.mu - 3 * then.sigma;
      }
      trend = (now.mu - 3 * now.sigma) - before;
    }
    rankings.push_back({pl->summary, trend});

    CareerView career;
    career.player = pl->summary;
    career.weapons = pl->weapons;
    career.medals = pl->medals;
    auto most = [&](const std::unordered_map<std::int64_t, int>& counts, std::string& name, int& kills) {
      std::int64_t who = 0;
      for (const auto& [other, k] : counts) {
        if (k > kills || (k == kills && other < who)) {
          kills = k;
          who = other;
        }
      }
      if (kills > 0) name = players_[who]->summary.name;
    };
    most(pl->killedBy, career.nemesis, career.nemesisKills);
    most(pl->killed, career.victim, career.victimKills);
    const std::size_t skip =
        pl->history.size() > options_.ratingPoints ? pl->history.size() - options_.ratingPoints : 0;
    career.rating.assign(pl->history.begin() + static_cast<std::ptrdiff_t>(skip), pl->history.end());
    for (auto it = pl->lastGames.rbegin(); it != pl->lastGames.rend(); ++it) {
      const GameBrief& brief = briefs_[it->brief];
      CareerGame entry;
      entry.game.number = brief.number;
      entry.game.dir = brief.dir.data();
      entry.game.started = brief.started.data();
      entry.game.map = texts_[brief.map];
      entry.game.gameType = texts_[brief.type];
      entry.score = it->score;
      entry.frags = it->frags;
      entry.deaths = it->deaths;
      entry.won = it->won;
      career.lastGames.push_back(std::move(entry));
    }
    out_.Write(CareerPath(pl->summary.key), BuildCareerPage(career));
  }
  out_.Write(kPlayersPage, BuildPlayersPage(summaries));
  out_.Write(kRankingsPage, BuildRankingsPage(rankings, options_.minimumGames, options_.rankBots));

  std::vector<MapRow> maps;
  for (auto& [name, map] : maps_) {
    MapRow row = map.row;
    std::vector<std::pair<std::string, int>> winners(map.winners.begin(), map.winners.end());
    std::stable_sort(winners.begin(), winners.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (auto& [plain, count] : winners) row.winners.push_back({map.shown[plain], count});
    maps.push_back(std::move(row));
  }
  out_.Write(kMapsPage, BuildMapsPage(maps));

  TotalsView totals = totals_;
  totals.players = static_cast<std::int64_t>(players_.size());
  for (const auto& [weapon, count] : weaponTotals_) totals.weapons.push_back({weapon, count});
  for (const auto& [item, count] : itemTotals_) totals.items.push_back({item, count});
  out_.Write(kTotalsPage, BuildTotalsPage(totals));

  out_.Write(kStyleSheetName, StyleSheet());
  out_.Write(kIconName, Icon());
}

void BuildSite(GameSource& source, SiteWriter& out, const SiteOptions& options) {
  SiteBuilder builder(out, options, source.Count());
  GameView view;
  while (source.Next(view)) builder.AddGame(view);
  builder.Finish();
}

}  // namespace zrp::site
