// The store's collector of facts: it takes the typed events of the log, as
// the read loop dispatches them, for what the store keeps beyond the game
// record (kill events, identities, dates, accuracy, team scores, chat, the
// lines and bytes a game spans). It reads the events' fields, never a line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "dialect/log_event.h"
#include "model/game_record.h"
#include "platform/clock.h"
#include "store/game_extras.h"

namespace zrp::store {

class FactCollector {
 public:
  FactCollector() { facts_.Clear(); }

  // Whether the games keep their public chat lines (the run's chat pages
  // are on). Private messages are never kept.
  void KeepChat(bool keep) { keepChat_ = keep; }
  // The log's offset of the first byte that the read loop reads, when the
  // lines it reads are the log's own bytes; none (the default) leaves the
  // games' byte ranges empty.
  void SetByteBase(std::optional<std::uint64_t> base);
  // Line `number`, just read, spans [start, end) of what the read loop
  // reads. A game whose first or last event is of another line (a dialect
  // that holds a line back) gets no byte range.
  void AtLine(std::int32_t number, std::uint64_t start, std::uint64_t end) {
    lineNumber_ = number;
    lineStart_ = start;
    lineEnd_ = end;
  }

  // The text of the line just read (its line end left out), before its
  // events: the game's digest is made of the lines from its first to its
  // last. A run that never calls it stores its games without a digest.
  void Line(std::string_view text) {
    if (started_ && !lineAdded_) digest_.Add(line_);
    line_.HashLine(text);
    lineAdded_ = false;
    sawLines_ = true;
  }

  // An event as the read loop dispatches it, before the game model applies
  // it: `game` as it stands.
  void Take(const GameRecord& game, const LogEvent& event);

  // The game ends with its current line: its last line and byte, and when
  // the log gave no date, the start that `now` (the run's clock at its end)
  // gives it; without `clockDates` (the run read the end too late for the
  // clock to tell) it has none, its source kReadLate.
  void Finish(const GameRecord& game, const LocalTime& now, bool clockDates = true);
  // Forgets the game: it was stored or dropped.
  void Clear();

  const GameExtras& facts() const { return facts_; }
  // The facts, for the store to set what it derives from them.
  GameExtras& mutableFacts() { return facts_; }

 private:
  // What an event of `word` adds; `part`: it is the cut part of a line.
  void TakeFields(const GameRecord& game, const LogEvent& event, EventWord word, bool part);
  void TakeKill(const GameRecord& game, const KillFields& kill);
  void TakeChat(const LogEvent& event);
  void TakeWeaponStats(const WeaponStats& stats);
  void TakeScore(const GameRecord& game, const ScoreFields& fields);
  // Urban Terror's own words (and its flag takes, which are Item lines).
  void TakeUrbanTerror(const LogEvent& event, EventWord word);
  void AddObjective(const LogEvent& event, std::string_view kind, std::string_view action,
                    std::int32_t slot, std::int32_t other, std::string_view target);
  void Started(const GameRecord& game);
  void OnDate(const LogDate& date);
  // The counters of a foreign means of death or item, made when new.
  static std::array<std::int32_t, 3>& ForeignCounter(std::vector<ForeignCount>& counts,
                                                     std::int32_t slot, std::uint8_t name);
  void CountForeignKill(const KillEvent& kill, std::uint8_t name);
  // The identity of the slot's player, cleared first when the slot was left.
  SlotIdentity& Occupant(std::int32_t slot);

  std::optional<std::int64_t> LineStart(const GameRecord& game) const;
  std::optional<std::int64_t> LineLast(const GameRecord& game) const;

  GameExtras facts_;
  std::optional<std::uint64_t> byteBase_;
  std::int32_t lineNumber_ = 0;
  std::uint64_t lineStart_ = 0;
  std::uint64_t lineEnd_ = 0;
  bool started_ = false;    // a line of the current game has been seen
  LineDigest line_;         // the hash of the current line
  LineDigest digest_;       // the game's lines before the current one, from its first
  bool lineAdded_ = false;  // line_ is in digest_
  bool sawLines_ = false;   // Line has been called
  bool keepChat_ = false;
  // The game is read by Urban Terror's rules, and its mode plays rounds.
  bool urbanTerror_ = false;
  bool playsRounds_ = false;
  std::array<bool, kLastSlot + 1> vacated_{};  // left since its identity was read
};

// The start of a game that lasted `seconds` and whose end was read at `now`
// (the run's clock, to the minute).
GameDate RunClockDate(const LocalTime& now, std::uint32_t seconds);

}  // namespace zrp::store
