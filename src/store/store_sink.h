// The store as a sink of the log run: it taps every dispatched line for what
// the game record does not keep (kill events, identities, dates, accuracy,
// team scores), and is handed each finished game.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "dialect/game_extras.h"
#include "dialect/log_event.h"
#include "model/game_record.h"
#include "platform/clock.h"
#include "store/game_extras.h"
#include "store/store.h"

namespace zrp::store {

class StoreSink : public ExtrasSink {
 public:
  explicit StoreSink(std::unique_ptr<Store> store);

  Store& store() { return *store_; }
  // The log row of this run's games.
  void SetLog(std::int64_t logId) { logId_ = logId; }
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

  // An event as the read loop dispatches it, before its handlers: `game` as
  // it stands. In the classic reading (`classic`) the tap reads the dates and
  // accuracy lines itself; every other dialect hands them over in its
  // extras, which GameStored takes.
  void Tap(const GameRecord& game, const LogEvent& event, bool classic);

  // The finished game was appended to the games database as game `number`;
  // `now` dates it when its log gave no date. Every kGamesPerCommit games the
  // store commits and goes on in a new transaction: its log of changes stays
  // small. Those games are ahead of GAMES.QDB until the run's commit, and the
  // next run deletes them if this one stops before.
  static constexpr std::uint32_t kGamesPerCommit = 1000;
  void GameStored(const GameRecord& game, std::uint32_t number, const LocalTime& now,
                  const zrp::GameExtras& logExtras);
  // The finished game was dropped (too short).
  void GameDropped();

  void OnDate(const GameDate& date) override;
  void OnAccuracy(const AccuracyRow& row) override;
  void OnDamage(std::int32_t slot, const DamageRow& row) override;

  const GameExtras& extras() const { return extras_; }

 private:
  void Started(const GameRecord& game);
  // The counters of a foreign means of death or item, made when new.
  static std::array<std::int32_t, 3>& ForeignCounter(std::vector<ForeignCount>& counts,
                                                     std::int32_t slot, std::uint8_t name);
  void CountForeignKill(const KillEvent& kill, std::uint8_t name);
  void TakeChat(const LogEvent& event, bool classic);
  // The identity of the slot's player, cleared first when the slot was left.
  SlotIdentity& Occupant(std::int32_t slot);

  std::optional<std::int64_t> LineStart(const GameRecord& game) const;
  std::optional<std::int64_t> LineLast(const GameRecord& game) const;

  std::unique_ptr<Store> store_;
  std::optional<std::int64_t> logId_;
  std::optional<std::uint64_t> byteBase_;
  std::int32_t lineNumber_ = 0;
  std::uint64_t lineStart_ = 0;
  std::uint64_t lineEnd_ = 0;
  GameExtras extras_;
  bool started_ = false;  // a line of the current game has been seen
  bool keepChat_ = false;
  std::uint32_t uncommitted_ = 0;              // games written since the last commit
  std::array<bool, kLastSlot + 1> vacated_{};  // left since its identity was read
};

// The start of a game that lasted `seconds` and whose end was read at `now`
// (the run's clock, to the minute).
GameDate RunClockDate(const LocalTime& now, std::uint32_t seconds);

}  // namespace zrp::store
