// Fuzzes the dispatch of log lines into a game record: the input is a few
// lines (split at LF), dispatched in order after a game start (a CTF game on
// a map with a level shot, unless the input's first line starts a game
// itself), in both builds, with and without the games database (appends
// committed at the end).
#include "database/games_database.h"
#include "fuzz_support.h"
#include "model/parsers.h"
#include "platform/run_stop.h"
#include "run/read_loop.h"

namespace {

// The input's lines, as the read loop hands them to the dialect layer.
class Lines : public zrp::RawLines {
 public:
  Lines(zrp::RunContext& ctx, std::string_view input) : ctx_(ctx), rest_(input) {}
  bool Next(std::string_view* line) override {
    ctx_.game.lineNumber++;
    if (rest_.empty()) return false;
    std::size_t end = rest_.find('\n');
    std::string_view piece = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    whole_ = piece.substr(0, 16384);
    *line = whole_;
    return true;
  }

 private:
  zrp::RunContext& ctx_;
  std::string_view rest_;
  std::string whole_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zrp;
  if (size > 64 * 1024) return 0;
  fuzz::ScratchScope scratch;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view first = input.substr(0, input.find('\n'));
  bool startsGame = first.substr(EventStart(first)).starts_with("InitGame: ");
  for (const Flavor* flavor : {&Flavor::Dos(), &Flavor::Linux()}) {
    for (bool database : {false, true}) {
      fuzz::ClearScratch();
      fuzz::WriteLevelShots();
      fuzz::FuzzPlatform platform(*flavor);
      RunContext ctx(platform.platform());
      ctx.settings.processChatLogs = true;
      // Games of 0 minutes are kept in two of the four runs, one with and one
      // without the database.
      ctx.settings.logZeroTimes = flavor->dos != database;
      ctx.settings.localDatabase = database;
      ctx.settings.linkLevelShots = true;
      // Two of the four runs read every dialect (AUTO), one per build.
      ctx.settings.logDialect = flavor->dos == database ? LogDialect::kAuto : LogDialect::kBaseq3;
      Lines lines(ctx, input);
      ResetGame(ctx.game);
      try {
        if (!startsGame) {
          ParseInitGame(
              ctx.game, ctx.gameNumber,
              LineView{"  0:00 InitGame: \\g_gametype\\4\\mapname\\q3ctf1\\sv_hostname\\x", 0});
        }
        ReadLines(ctx, lines);
        if (database) CommitGamesDatabase(ctx.Database());
      } catch (const RunStop&) {
      }
    }
  }
  return 0;
}
