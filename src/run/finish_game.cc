#include "run/finish_game.h"

#include "database/games_database.h"
#include "model/game_sink.h"
#include "model/parsers.h"
#include "report/chat_page.h"
#include "report/classic_pages.h"
#include "store/store_sink.h"

namespace zrp {

namespace {

bool AnySlotInUse(const GameRecord& game) {
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    if (game.players[slot].inUse != 0) return true;
  }
  return false;
}

// The store as a sink of finished games. It comes after the games database,
// whose number for the game it keeps (the database has just appended it);
// what the log says beyond the game record reached the store as its lines came.
class StoreGameSink : public GameSink {
 public:
  explicit StoreGameSink(RunContext& ctx) : ctx_(ctx) {}
  void GameEnded(const GameRecord& game) override {
    ctx_.store->GameStored(game, ctx_.database.storedCount + ctx_.database.appendedGames,
                           ctx_.clock.Now());
  }
  void GameDropped() override { ctx_.store->GameDropped(); }

 private:
  RunContext& ctx_;
};

// The sinks of the run's games, in the order they take each one: with the
// games database, the database and then the store (when it is on); without
// it, the classic pages.
class RunSinks {
 public:
  explicit RunSinks(RunContext& ctx)
      : database_(ctx.Database()), store_(ctx), pages_(ctx.Pages(), ctx.gameNumber) {
    if (ctx.settings.localDatabase) {
      Add(&database_);
      if (ctx.store) Add(&store_);
    } else {
      Add(&pages_);
    }
  }
  void GameEnded(const GameRecord& game) {
    for (int k = 0; k < count_; ++k) sinks_[k]->GameEnded(game);
  }
  void GameDropped() {
    for (int k = 0; k < count_; ++k) sinks_[k]->GameDropped();
  }

 private:
  void Add(GameSink* sink) { sinks_[count_++] = sink; }

  GamesDatabaseSink database_;
  StoreGameSink store_;
  ClassicPagesSink pages_;
  GameSink* sinks_[3] = {};
  int count_ = 0;
};

}  // namespace

void FinishGame(RunContext& ctx, std::uint16_t endTime, std::uint32_t fullEndTime) {
  GameRecord& game = ctx.game;
  // An end line with no game behind it (no game start since the last reset,
  // nobody in the game) ends nothing: it is the "ShutdownGame:" that follows
  // a tournament's end, or a log that starts mid-way.
  if (!game.sawGameStart && !AnySlotInUse(game)) return;

  game.endTime = endTime;
  game.fullEndTime = fullEndTime;
  // A clock that seems to run backwards (four-digit minutes misread by the
  // fixed columns of the time stamp) gives a game of 0 minutes.
  game.durationMinutes = game.endTime < game.startTime
                             ? 0
                             : static_cast<std::uint16_t>((game.endTime - game.startTime) / 60);

  RunSinks sinks(ctx);
  if (!ctx.settings.logZeroTimes && game.durationMinutes == 0 && !game.isTournament) {
    // Dropped: its chat file must not land in the next game's directory.
    if (game.hasChatLog) DiscardChatPage(ctx.Pages(), game);
    sinks.GameDropped();
    ResetGame(game);
    ++ctx.notes.droppedShort;
    return;
  }
  ++ctx.notes.keptGames;

  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    if (game.players[slot].leaveTime == 0) game.players[slot].leaveTime = game.endTime;
  }
  AwardMedals(game);
  if (game.hasChatLog) CloseChatPage(ctx.Pages());
  sinks.GameEnded(game);
  ResetGame(game);
}

}  // namespace zrp
