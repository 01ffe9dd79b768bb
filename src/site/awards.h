// The modern site's awards beyond the six medals: a fixed table of career
// milestones (a thousand frags, ten wins in a row), game records (the best
// kill streak, the most rail frags in one game, the fastest capture) and
// tallies (first bloods), each with its rule. The awards are folded game by
// game: a player's part (his milestones, his bests, his counts) is kept with
// his career, the site's part (each record's best few, each milestone's
// first and latest holders, each tally's leaders) in one small record of
// the site cache, so that a run folds only its games. Practice games count
// in none (the builder gives none); bots only where the rankings list bots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "site/page_frame.h"
#include "site/site_cache.h"
#include "site/views.h"

namespace zrp::site {

enum class AwardKind {
  kMilestone,  // reached once, when a career's count first comes to `mark`
  kRecord,     // the best value of one game
  kTally,      // a count of games over the career
};

// A career's counts that its milestones read, after the game.
struct AwardProgress {
  std::int64_t frags = 0, games = 0, wins = 0;
  std::int64_t winRun = 0;  // games won in a row up to this one
};

struct AwardEntry {
  std::string_view id;    // stable key in the cache's records
  std::string_view name;  // as shown
  std::string_view rule;  // the rule in a sentence, for the help page
  AwardKind kind;
  // kMilestone: the count read, and the mark it must come to.
  std::int64_t (*career)(const AwardProgress&) = nullptr;
  std::int64_t mark = 0;
  // kRecord: the player's value in the game, 0 for none (he has no part in
  // it); kTally: 1 when the game counts for him.
  std::int64_t (*inGame)(const GameView&, const GamePlayer&) = nullptr;
  bool lowerIsBetter = false;  // kRecord: the smaller value is the better
  std::string_view unit;       // kRecord and kTally: "frags", "kills", "ms"
};

// The table, in the order of the pages.
std::span<const AwardEntry> AwardTable();

// A value of award `entry` as shown: "1:23.456" for a time, else the number.
std::string AwardValueText(const AwardEntry& entry, std::int64_t value);

// One player's part of the awards: his win run, the milestones he reached
// (and the game), his best of each record (and the game) and his counts of
// each tally. Kept in his career's details.
class CareerAwards {
 public:
  // Folds in his game `p` of `game` (`won`: he won it), with `progress` his
  // career's counts after it (winRun is kept here and set by this call).
  // Returns the awards whose site part he may change, as rows of the table.
  std::vector<int> Add(const GameView& game, const GamePlayer& p, bool won, AwardProgress progress);
  void Put(std::string& bytes) const;
  void Read(std::string_view bytes);
  std::vector<CareerAward> Lines() const;
  const CareerAward* Of(int award) const;
  std::int64_t winRun() const { return winRun_; }

 private:
  std::int64_t winRun_ = 0;
  std::vector<CareerAward> awards_;  // by row of the table, at most one each
};

// The site's part of the awards: per record its best few (ties keep the
// earlier game first), per milestone its count of holders, the first few and
// the latest few, per tally its leaders. Bounded whatever the site's size.
class AwardBook {
 public:
  static constexpr std::size_t kRecordPlaces = 5;
  static constexpr std::size_t kFirstHolders = 5;
  static constexpr std::size_t kLatestHolders = 20;
  static constexpr std::size_t kTallyPlaces = 10;

  struct Holder {
    std::int64_t player = 0;
    std::string name;
    bool bot = false;
    std::int64_t value = 0;
    GameSummary game;  // number, dir, started and map; none for a tally
  };

  void Load(SiteCache& cache);
  void Save(SiteCache& cache) const;
  // Takes the line `line` of award `award` of player `key` (named `name`) as
  // his career now holds it.
  void Take(int award, PlayerKey key, const std::string& name, bool bot, const CareerAward& line);
  const std::vector<Holder>& Holders(int award) const { return holders_[award]; }
  const std::vector<Holder>& Latest(int award) const { return latest_[award]; }
  std::int64_t HolderCount(int award) const { return counts_[award]; }

 private:
  std::vector<std::vector<Holder>> holders_ = std::vector<std::vector<Holder>>(AwardTable().size());
  std::vector<std::vector<Holder>> latest_ = std::vector<std::vector<Holder>>(AwardTable().size());
  std::vector<std::int64_t> counts_ = std::vector<std::int64_t>(AwardTable().size());
};

// AWARDS.HTM: every award with its rule and its holders.
std::string BuildAwardsPage(const AwardBook& book);
// The awards section of a career page (nothing when he has none); the page
// is one folder below LOGS.
void AppendCareerAwards(std::string& out, std::span<const CareerAward> awards);
// The help page's list of the awards and their rules.
void AppendAwardRules(std::string& out);

}  // namespace zrp::site
