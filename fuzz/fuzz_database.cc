// Fuzzes loading a games database: any bytes as "DB/GAMES.QDB", probed at
// start-up, then every stored game loaded, awarded and written as pages, in
// both builds.
#include "database/games_database.h"
#include "database/regenerate.h"
#include "fuzz_support.h"
#include "platform/run_stop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zrp;
  if (size > 256 * 1024) return 0;
  fuzz::ScratchScope scratch;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const Flavor* flavor : {&Flavor::Dos(), &Flavor::Linux()}) {
    fuzz::ClearScratch();
    fuzz::WriteFile("DB/GAMES.QDB", bytes);
    // What a stored game's pages may take in: a chat file left by the log
    // run of game 1, level shots.
    fuzz::WriteFile("LOGS/CHATLOG.1", "<tr><td>say: a: hi</td></tr>\n");
    fuzz::WriteLevelShots();
    fuzz::FuzzPlatform platform(*flavor);
    RunContext ctx(platform.platform());
    ctx.settings.LOCALDATABASE = true;
    ctx.settings.LINKLEVELSHOTS = true;
    try {
      ProbeGamesDatabase(ctx);
      RegenerateFromDatabase(ctx);
    } catch (const RunStop&) {
    }
  }
  return 0;
}
