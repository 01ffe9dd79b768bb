// Fuzzes the DOS build's log conversion and the read loop over its working
// copy: any bytes as the server log.
#include <cstdio>

#include "fuzz_support.h"
#include "platform/run_stop.h"
#include "run/log_files.h"
#include "run/read_loop.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zrp;
  fuzz::ScratchScope scratch;
  for (const Flavor* flavor : {&Flavor::Dos(), &Flavor::Linux()}) {
    fuzz::ClearScratch();
    fuzz::WriteFile("GAMES.LOG", std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::FuzzPlatform platform(*flavor);
    RunContext ctx(platform.platform());
    ctx.settings.processChatLogs = true;
    ctx.settings.logZeroTimes = true;
    ResetGame(ctx.game);
    try {
      std::string_view log = "GAMES.LOG";
      if (flavor->dos) {
        ConvertLog(ctx, "GAMES.LOG", "zrplog.tmp");
        log = "zrplog.tmp";
      }
      auto file = OpenOrStop(ctx.fs, log, OpenMode::kRead);
      ReadLog(ctx, *file);
    } catch (const RunStop&) {
    }
  }
  return 0;
}
