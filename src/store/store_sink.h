// The store as a sink of the log run: its collector of facts takes every
// dispatched event for what the game record does not keep (kill events,
// identities, dates, accuracy, team scores), and it is handed each finished
// game.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "dialect/log_event.h"
#include "model/game_record.h"
#include "platform/clock.h"
#include "store/fact_collector.h"
#include "store/game_extras.h"
#include "store/store.h"

namespace zrp::store {

class StoreSink {
 public:
  explicit StoreSink(std::unique_ptr<Store> store) : store_(std::move(store)) {}

  Store& store() { return *store_; }
  // The log row of this run's games.
  void SetLog(std::int64_t logId) { logId_ = logId; }
  // The read goes on in a followed log from where an earlier run stopped:
  // its games are new whatever their lines, never repeats of stored ones.
  void SetContinuation(bool continuation) { continuation_ = continuation; }
  // FactCollector::KeepChat, SetByteBase and AtLine.
  void KeepChat(bool keep) { facts_.KeepChat(keep); }
  void SetByteBase(std::optional<std::uint64_t> base) { facts_.SetByteBase(base); }
  void AtLine(std::int32_t number, std::uint64_t start, std::uint64_t end) {
    facts_.AtLine(number, start, end);
  }
  // FactCollector::Line.
  void Line(std::string_view text) { facts_.Line(text); }

  // An event as the read loop dispatches it, before the game model applies
  // it: `game` as it stands.
  void Collect(const GameRecord& game, const LogEvent& event) { facts_.Take(game, event); }

  // Whether the run's clock may date the games whose log gives no date: the
  // run follows a log written to within kClockDateMinutes of the clock (off
  // by default). A game so dated keeps its date only while the games after
  // it in this run last no longer than kClockDateMinutes in all: its end was
  // read within minutes. Any other game without a date of its log is stored
  // with none (its date source "late").
  static constexpr int kClockDateMinutes = 10;
  void SetLiveClock(bool live) { liveClock_ = live; }

  // The finished game was appended to the games database as game `number`;
  // `now` dates it when its log gave no date (see SetLiveClock). Every kGamesPerCommit games the
  // store commits and goes on in a new transaction: its log of changes stays
  // small. Those games are ahead of GAMES.QDB until the run's commit, and the
  // next run deletes them if this one stops before. A game of the same
  // server and lines as a stored one is not stored again: its number is
  // noted as a repeat of that game (and in repeats()).
  static constexpr std::uint32_t kGamesPerCommit = 1000;
  void GameStored(const GameRecord& game, std::uint32_t number, const LocalTime& now);
  // The finished game was dropped (too short).
  void GameDropped() { facts_.Clear(); }

  const GameExtras& extras() const { return facts_.facts(); }
  // The games of this run that repeated stored games, in their order.
  const std::vector<Store::Repeat>& repeats() const { return repeats_; }

 private:
  // The stored game that the finished `game` repeats, if any; sets the
  // digest its row is to have.
  std::optional<std::uint32_t> Repeated(const GameRecord& game);

  std::unique_ptr<Store> store_;
  std::optional<std::int64_t> logId_;
  FactCollector facts_;
  std::uint32_t uncommitted_ = 0;  // games written since the last commit
  bool liveClock_ = false;
  // The games of this run dated by its clock that may keep it: their numbers
  // and the seconds of the games after them.
  std::deque<std::pair<std::uint32_t, std::uint32_t>> clockDated_;
  std::vector<Store::Repeat> repeats_;
  bool continuation_ = false;
};

}  // namespace zrp::store
