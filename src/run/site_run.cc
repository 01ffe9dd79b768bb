#include "run/site_run.h"

#include <memory>
#include <set>
#include <string>

#include "database/games_database.h"
#include "database/regenerate.h"
#include "model/parsers.h"
#include "platform/text_writer.h"
#include "report/summary_page.h"
#include "site/record_view.h"
#include "site/site_builder.h"

namespace zrp {

namespace {

// Pages below LOGS in the output directory, with the build's separator;
// missing folders are made on the way.
class FileSiteWriter : public site::SiteWriter {
 public:
  explicit FileSiteWriter(RunContext& ctx) : ctx_(ctx), page_(ctx.flavor.lineEnd) {}

  void Write(std::string_view path, std::string_view bytes) override {
    std::string tail = "LOGS";
    std::size_t from = 0;
    for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
         slash = path.find('/', from)) {
      tail += ctx_.sep();
      tail.append(path.substr(from, slash - from));
      if (made_.insert(tail).second) (void)ctx_.fs.MakeDir(ctx_.SitePath(tail));
      from = slash + 1;
    }
    tail += ctx_.sep();
    tail.append(path.substr(from));
    page_.Create(ctx_.fs, ctx_.SitePath(tail));
    page_.Write(bytes);
    page_.Close();
  }

 private:
  RunContext& ctx_;
  TextWriter page_;
  std::set<std::string> made_;
};

void BuildModernSite(RunContext& ctx) {
  ctx.console.Line("Writing the site from GDB...");
  std::unique_ptr<File> database = OpenGamesDatabase(ctx);
  const std::uint16_t count = ctx.database.count;
  FileSiteWriter writer(ctx);
  site::SiteOptions options;
  options.minimumGames = ctx.settings.RANKMINGAMES;
  options.rankBots = ctx.settings.RANKBOTS;
  site::SiteBuilder builder(writer, options, count);
  site::NameKeys keys;
  ctx.gameNumber = 0;
  for (std::uint32_t k = 1; k <= count; ++k) {
    LoadStoredGame(ctx, *database, k);
    AwardMedals(ctx.game);
    ++ctx.gameNumber;
    site::GameView view = site::ViewOfRecord(ctx.game, k, keys);
    ctx.game.gameDirName = view.summary.dir;
    // The chat file a game of this run left in LOGS goes to its folder, as
    // on the classic site; the game page links it.
    std::string dir = "LOGS";
    dir += ctx.sep();
    dir += view.summary.dir;
    (void)ctx.fs.MakeDir(ctx.SitePath(dir));
    if (ctx.game.hasChatLog) MoveChatFile(ctx);
    dir += ctx.sep();
    view.chatPage = FileExists(ctx, ctx.SitePath(dir + "CHATLOG.HTM"));
    if (ctx.settings.LINKLEVELSHOTS) {
      Text shot = FindLevelShot(ctx, ctx.game.mapName);
      if (!shot.empty()) view.levelShot = "../../DATA/LEVELSHOTS/" + std::string(shot.view());
    }
    builder.AddGame(view);
    ctx.console.Progress("game", k, count);
  }
  database->Close();
  builder.Finish();
}

}  // namespace

void WriteSiteFromDatabase(RunContext& ctx) {
  if (ctx.settings.SITESTYLE == "MODERN") {
    BuildModernSite(ctx);
  } else {
    RegenerateFromDatabase(ctx);
  }
}

}  // namespace zrp
