#include "database/regenerate.h"

#include <memory>
#include <string>

#include "database/game_index.h"
#include "database/games_database.h"
#include "database/overall_page.h"
#include "model/parsers.h"
#include "report/page_frame.h"
#include "report/player_pages.h"
#include "report/summary_page.h"

namespace zrp {

void RegenerateFromDatabase(RunContext& ctx) {
  ctx.console.Line("Writing STATS from GDB...");
  std::unique_ptr<File> database = OpenGamesDatabase(ctx);
  ctx.gameNumber = 0;

  // The control file is a text file of the build, like the pages.
  TextWriter control(ctx.flavor.lineEnd);
  control.Create(ctx.fs, kControlFile);
  const std::uint16_t count = ctx.database.count;
  std::string prefix;
  for (std::uint32_t k = 1; k <= count; ++k) {
    LoadStoredGame(ctx, *database, k);
    AwardMedals(ctx.game);
    BeginSummaryPage(ctx);
    WriteSummaryBody(ctx);
    WritePageFoot(ctx);
    prefix.assign(ctx.game.gameDirName.view());
    prefix += ctx.sep();
    WritePlayerPages(ctx, prefix);
    control.Line(ctx.game.serverName);
    control.Line(ctx.game.mapName);
    ctx.console.Progress("game", k, count);
  }
  control.Close();
  database->Close();

  WriteGameIndex(ctx);
  WriteOverallPage(ctx);
}

}  // namespace zrp
