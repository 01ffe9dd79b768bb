#include "store/store_sink.h"

namespace zrp::store {

void StoreSink::GameStored(const GameRecord& game, std::uint32_t number, const LocalTime& now) {
  facts_.Finish(game, now);
  store_->Begin();
  store_->AddGame(game, number, &facts_.facts(), logId_);
  if (++uncommitted_ >= kGamesPerCommit) {
    uncommitted_ = 0;
    store_->Commit(false);
    store_->Begin();
  }
  GameDropped();
}

}  // namespace zrp::store
