// The dialect layer: turns each line of a log into typed events (a time in
// seconds of the game's clock, the event word and its fields), which the
// game model and the store's collector of facts read.
//
// kBaseq3 is the classic reading, byte for byte: fixed stamp columns, the
// line as the parsers have always read it, no boundaries of its own. Every
// other dialect reads all stamp forms, starts each game's clock at its start
// line, splits cut lines, cuts the tails after a kill's means of death, and
// (OSP, CPMA, e+) knows warm-ups and Game_Start.
#pragma once

#include <cstdint>
#include <string_view>

#include "dialect/event_fields.h"
#include "dialect/log_event.h"
#include "dialect/stamp.h"

namespace zrp {

// The rules that the current game is read by (every dialect but kBaseq3),
// chosen by the dialect's rules from the start line.
enum class GameRules : std::uint8_t {
  kClassic,      // baseq3 and its kin: M:SS stamps, no warm-up rules
  kOsp,          // OSP, CPMA, e+: warm-ups, Game_Start, kill tails
  kOpenArena,    // OpenArena: the Unix time prefix, Team Arena means
  kUrbanTerror,  // Urban Terror: its own rules where the dialect reads them, else foreign
  kDefrag,       // likewise
};

// What a dialect is: how its lines are read and how the rules of each of its
// games are chosen. One row of a table for each LogDialect.
struct DialectRules {
  LogDialect dialect;
  // The classic reading: fixed stamp columns, the line as the classic rules
  // have always read it, no boundaries of its own.
  bool classicReading;
  // The rules of every game that its start line does not name as foreign.
  GameRules rules;
  // The rules come from the start line's gamename, else from the stamp's
  // form (AUTO); `rules` is then what a game of no known name gets.
  bool byGameName;
  // An Urban Terror game is read by its own rules (its modes, means, items
  // and words); else it is a foreign game, read for what it shares with
  // baseq3.
  bool readsUrbanTerror = false;
};

// The rules of `dialect`.
const DialectRules& RulesOf(LogDialect dialect);

class DialectReader {
 public:
  explicit DialectReader(LogDialect dialect) : dialect_(&RulesOf(dialect)) {}

  LogDialect dialect() const { return dialect_->dialect; }
  bool classic() const { return dialect_->classicReading; }
  // A tournament read by the classic rules (not the classic reading) is
  // open: its end line restarts its map, and the game goes on.
  bool TournamentGoesOn() const { return classicTournament_; }
  // The rules of the game that the last start line began.
  GameRules rules() const { return rules_; }
  // The game's Game_Start: line begins the game proper with the players
  // who are there (CPMA); OSP and its kin announce their clients again
  // after it, so nobody stays from the warm-up.
  bool KeepsPlayersAtGameStart() const { return keepsPlayers_; }
  // The game that the last start line began is read by Urban Terror's rules.
  bool urbanTerror() const { return urbanTerror_; }
  // True once after a start line that began a foreign game of a kind not
  // seen before in this reader's log.
  bool TakeForeignHint() {
    bool hint = foreignHint_;
    foreignHint_ = false;
    return hint;
  }

  // Reads `line` (the whole line as read) into its events; `lineNumber` is
  // the read loop's count. The events stay valid until the next Feed.
  void Feed(std::string_view line, std::int32_t lineNumber);
  // The next event of the line fed last (valid until the next Feed); null
  // when none is left.
  const LogEvent* Next() { return next_ < count_ ? &events_[next_++] : nullptr; }

 private:
  void FeedClassic(std::string_view line, std::int32_t lineNumber);
  void FeedPart(std::string_view line, std::int32_t lineNumber);
  // A new event at the end of the line's events (the last one again when
  // they are full). Only what every event holds is cleared: the fields of
  // its word are made whole by ReadFields.
  LogEvent& PushNew() {
    LogEvent& event = events_[count_ < kMaxEvents ? count_++ : kMaxEvents - 1];
    event.ClearHeader();
    event.urbanTerror = urbanTerror_;
    return event;
  }
  // Chooses the rules of the game that a start line begins and starts its
  // clock; true when the line goes on with the open game (a classic
  // tournament's restart), whose clock goes on.
  bool StartGame(const Stamp& stamp, std::string_view text);
  // The stamp's time on the game's clock, in full seconds.
  std::uint32_t GameSeconds(const Stamp& stamp) const;
  // Sets both times of `event` from `seconds` (full).
  static void SetTime(LogEvent& event, std::uint32_t seconds);
  void ReadFields(LogEvent& event, EventWord word) {
    ReadEventFields(word, classic(), event, stats_[&event - events_]);
  }

  static constexpr int kMaxEvents = 6;

  const DialectRules* dialect_;
  LogEvent events_[kMaxEvents];
  WeaponStats stats_[kMaxEvents];  // of the event at the same index
  int count_ = 0;
  int next_ = 0;

  // The game being read.
  GameRules rules_ = GameRules::kClassic;
  bool urbanTerror_ = false;
  bool hasBase_ = false;
  std::int64_t baseTenths_ = 0;    // the stamp that the game's clock counts from
  std::uint32_t lastSeconds_ = 0;  // the time of the game's last stamped line
  bool sawWarmup_ = false;
  bool sawGameStart_ = false;
  bool keepsPlayers_ = false;  // see KeepsPlayersAtGameStart
  // A tournament read by the classic rules is open: no Exit: or Warmup: has
  // ended it, and its next start line is a restart of its map.
  bool classicTournament_ = false;
  bool hintedUrbanTerror_ = false;
  bool hintedDefrag_ = false;
  bool foreignHint_ = false;
};

}  // namespace zrp
