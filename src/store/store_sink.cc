#include "store/store_sink.h"

namespace zrp::store {

// A log may hold games of the same lines (a server whose clock starts at
// 0:00 each map and whose log has no dates): the k-th of them in one read
// is stored with the digest of its lines and k, so that each is a game of
// its own. A game is a repeat of the stored game of its lines and count
// that neither this read stored nor another of its games repeated; a read
// that goes on from where an earlier one stopped has none.
std::optional<std::uint32_t> StoreSink::Repeated(const GameRecord& game) {
  GameExtras& facts = facts_.mutableFacts();
  if (!facts.digest) return std::nullopt;
  const std::string base = facts.digest->Hex();
  for (int count = 1;; ++count) {
    facts.digestText = base;
    if (count > 1) {
      facts.digestText += '-';  // two steps, as in hints.cc
      facts.digestText += std::to_string(count);
    }
    const auto stored = store_->GameOfDigest(game.serverName.view(), facts.digestText);
    if (!stored) return std::nullopt;
    if (continuation_ || (stored->logId && logId_ && *stored->logId == *logId_)) continue;
    if (logId_ && store_->RepeatedBy(stored->number, *logId_)) continue;
    return stored->number;
  }
}

void StoreSink::GameStored(const GameRecord& game, std::uint32_t number, const LocalTime& now) {
  facts_.Finish(game, now, liveClock_);
  store_->Begin();
  if (const std::optional<std::uint32_t> sameAs = Repeated(game)) {
    store_->AddRepeat(number, *sameAs, logId_);
    repeats_.push_back({number, *sameAs});
    GameDropped();
    return;
  }
  store_->AddGame(game, number, &facts_.facts(), logId_);
  // The games before it were read this much longer after their end: those
  // now too long before the clock lose its date (a few at most are kept).
  const std::uint32_t start = FullStart(game), end = FullEnd(game);
  const std::uint32_t seconds = end >= start ? end - start : 0;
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
