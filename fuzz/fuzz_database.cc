// Fuzzes loading a games database: any bytes as "DB/GAMES.QDB", in both
// builds, read in the two ways a run reads it:
// - a rebuild: probed at start-up, then every stored game loaded, awarded and
//   written as pages;
// - a log run's first append: the file opened, its counted blocks walked and
//   any tail cut, one game appended and committed; then the result rebuilt.
#include "database/games_database.h"
#include "database/regenerate.h"
#include "fuzz_support.h"
#include "model/parsers.h"
#include "platform/run_stop.h"

namespace {

void Prepare(std::string_view bytes) {
  zrp::fuzz::ClearScratch();
  zrp::fuzz::WriteFile("DB/GAMES.QDB", bytes);
  // What a stored game's pages may take in: a chat file left by the log run
  // of game 1, level shots.
  zrp::fuzz::WriteFile("LOGS/CHATLOG.1", "<tr><td>say: a: hi</td></tr>\n");
  zrp::fuzz::WriteLevelShots();
}

// A game of one player, as the log run's end of game hands it on.
void MakeGame(zrp::RunContext& ctx) {
  zrp::ResetGame(ctx.game);
  zrp::ConsoleSkips skips(ctx.console);
  zrp::ParserEnv env{ctx.console, skips, nullptr};
  zrp::ParseInitGame(ctx.game, ctx.gameNumber,
                     {"  0:00 InitGame: \\g_gametype\\0\\mapname\\q3dm17\\sv_hostname\\x", 0});
  zrp::ParseUserinfo(ctx.game, env,
                     {"  0:01 ClientUserinfoChanged: 0 n\\A\\t\\0\\model\\sarge", 1});
  zrp::ParseClientBegin(ctx.game, {"  0:01 ClientBegin: 0", 1});
  ctx.game.endTime = 60;
  ctx.game.durationMinutes = 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zrp;
  if (size > 256 * 1024) return 0;
  fuzz::ScratchScope scratch;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const Flavor* flavor : {&Flavor::Dos(), &Flavor::Linux()}) {
    {
      Prepare(bytes);
      fuzz::FuzzPlatform platform(*flavor);
      RunContext ctx(platform.platform());
      ctx.settings.localDatabase = true;
      ctx.settings.linkLevelShots = true;
      try {
        ProbeGamesDatabase(ctx.Database());
        RegenerateFromDatabase(ctx.Database());
      } catch (const RunStop&) {
      }
    }
    {
      Prepare(bytes);
      fuzz::FuzzPlatform platform(*flavor);
      RunContext ctx(platform.platform());
      ctx.settings.localDatabase = true;
      ctx.settings.linkLevelShots = true;
      try {
        ProbeGamesDatabase(ctx.Database());
        MakeGame(ctx);
        AppendGame(ctx.Database(), ctx.game);
        CommitGamesDatabase(ctx.Database());
        RegenerateFromDatabase(ctx.Database());
      } catch (const RunStop&) {
      }
    }
  }
  return 0;
}
