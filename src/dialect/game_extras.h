// The extras of the game being read, held until the game ends: the sinks of
// a finished game (the store) read them there. Fixed capacity; what does not
// fit is counted, not kept.
#pragma once

#include <cstdint>

#include "dialect/log_event.h"

namespace zrp {

class GameExtras : public LogExtras {
 public:
  static constexpr int kMaxDates = 4;
  static constexpr int kMaxStats = 64;
  static constexpr int kMaxForeignKills = 256;
  static constexpr int kMaxForeignItems = 256;

  void OnDate(const LogDate& date) override {
    if (dateCount_ < kMaxDates) dates_[dateCount_++] = date;
  }
  void OnWeaponStats(const WeaponStats& stats) override {
    if (statsCount_ < kMaxStats) {
      stats_[statsCount_++] = stats;
    } else {
      ++lost_;
    }
  }
  void OnForeignKill(const ForeignKill& kill) override {
    if (foreignCount_ < kMaxForeignKills) {
      foreign_[foreignCount_++] = kill;
    } else {
      ++lost_;
    }
  }
  void OnForeignItem(const ForeignItem& item) override {
    if (itemCount_ < kMaxForeignItems) {
      items_[itemCount_++] = item;
    } else {
      ++lost_;
    }
  }
  // Forgets everything: a new game (or the game proper after its warm-up) begins.
  void Clear() {
    dateCount_ = 0;
    ClearRows();
  }
  // Forgets the rows but keeps the dates: the game proper begins after its
  // warm-up.
  void ClearRows() {
    statsCount_ = foreignCount_ = itemCount_ = 0;
    lost_ = 0;
  }

  // The game's dates in the order the log gives them (the first is the
  // log's own date of the game).
  int dateCount() const { return dateCount_; }
  const LogDate& date(int i) const { return dates_[i]; }
  int statsCount() const { return statsCount_; }
  const WeaponStats& stats(int i) const { return stats_[i]; }
  int foreignKillCount() const { return foreignCount_; }
  const ForeignKill& foreignKill(int i) const { return foreign_[i]; }
  int foreignItemCount() const { return itemCount_; }
  const ForeignItem& foreignItem(int i) const { return items_[i]; }
  // Rows that did not fit.
  std::uint32_t lost() const { return lost_; }

 private:
  LogDate dates_[kMaxDates];
  int dateCount_ = 0;
  WeaponStats stats_[kMaxStats];
  int statsCount_ = 0;
  ForeignKill foreign_[kMaxForeignKills];
  int foreignCount_ = 0;
  ForeignItem items_[kMaxForeignItems];
  int itemCount_ = 0;
  std::uint32_t lost_ = 0;
};

}  // namespace zrp
