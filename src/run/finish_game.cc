#include "run/finish_game.h"

#include "database/games_database.h"
#include "model/parsers.h"
#include "report/chat_page.h"
#include "report/page_frame.h"
#include "report/player_pages.h"
#include "report/summary_page.h"
#include "store/store_sink.h"

namespace zrp {

namespace {

bool AnySlotInUse(const GameRecord& game) {
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    if (game.players[slot].inUse != 0) return true;
  }
  return false;
}

}  // namespace

void FinishGame(RunContext& ctx, std::uint16_t endTime) {
  GameRecord& game = ctx.game;
  // An end line with no game behind it (no game start since the last reset,
  // nobody in the game) ends nothing: it is the "ShutdownGame:" that follows
  // a tournament's end, or a log that starts mid-way.
  if (!game.sawGameStart && !AnySlotInUse(game)) return;

  game.endTime = endTime;
  // A clock that seems to run backwards (four-digit minutes misread by the
  // fixed columns of the time stamp) gives a game of 0 minutes.
  game.durationMinutes = game.endTime < game.startTime
                             ? 0
                             : static_cast<std::uint16_t>((game.endTime - game.startTime) / 60);

  if (!ctx.settings.LOGZEROTIMES && game.durationMinutes == 0 && !game.isTournament) {
    // Dropped: its chat file must not land in the next game's directory.
    if (game.hasChatLog) DiscardChatPage(ctx);
    if (ctx.store) ctx.store->GameDropped();
    ResetGame(game);
    ++ctx.notes.droppedShort;
    return;
  }
  ++ctx.notes.keptGames;

  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    if (game.players[slot].leaveTime == 0) game.players[slot].leaveTime = game.endTime;
  }
  AwardMedals(game);
  if (game.hasChatLog) CloseChatPage(ctx);

  if (ctx.settings.LOCALDATABASE) {
    AppendGame(ctx);
    if (ctx.store) {
      ctx.store->GameStored(game, ctx.database.storedCount + ctx.database.appendedGames,
                            ctx.clock.Now());
    }
    ResetGame(game);
    return;
  }

  BeginSummaryPage(ctx);
  WriteSummaryBody(ctx);
  WritePageFoot(ctx);
  Text prefix = game.gameDirName;
  prefix.push_back(ctx.sep());
  WritePlayerPages(ctx, prefix);
  ResetGame(game);
}

}  // namespace zrp
