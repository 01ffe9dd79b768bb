#include "store/store_sink.h"

namespace zrp::store {

void StoreSink::GameStored(const GameRecord& game, std::uint32_t number, const LocalTime& now) {
  facts_.Finish(game, now, liveClock_);
  store_->Begin();
  store_->AddGame(game, number, &facts_.facts(), logId_);
  // The games before it were read this much longer after their end: those
  // now too long before the clock lose its date (a few at most are kept).
  const std::uint32_t seconds = game.endTime >= game.startTime ? game.endTime - game.startTime : 0;
  for (auto& [dated, after] : clockDated_) after += seconds;
  while (!clockDated_.empty() && clockDated_.front().second > kClockDateMinutes * 60) {
    store_->ForgetRunDate(clockDated_.front().first);
    clockDated_.pop_front();
  }
  if (facts_.facts().date && facts_.facts().date->source == DateSource::kRunClock) {
    clockDated_.emplace_back(number, 0);
  }
  if (++uncommitted_ >= kGamesPerCommit) {
    uncommitted_ = 0;
    store_->Commit(false);
    store_->Begin();
  }
  GameDropped();
}

}  // namespace zrp::store
