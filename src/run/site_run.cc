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

// The games of the games database, one at a time, with what the folder of
// each game holds (its chat page, the level shot).
class DatabaseGameSource : public site::GameSource {
 public:
  explicit DatabaseGameSource(RunContext& ctx)
      : ctx_(ctx), database_(OpenGamesDatabase(ctx)), count_(ctx.database.count) {
    ctx_.gameNumber = 0;
  }
  void Close() { database_->Close(); }

  std::size_t Count() override { return count_; }

  bool Next(site::GameView& view) override {
    if (next_ > count_) return false;
    const std::uint32_t k = next_++;
    LoadStoredGame(ctx_, *database_, k);
    AwardMedals(ctx_.game);
    ++ctx_.gameNumber;
    view = site::ViewOfRecord(ctx_.game, k, keys_);
    ctx_.game.gameDirName = view.summary.dir;
    // The chat file a game of this run left in LOGS goes to its folder, as
    // on the classic site; the game page links it.
    std::string dir = "LOGS";
    dir += ctx_.sep();
    dir += view.summary.dir;
    (void)ctx_.fs.MakeDir(ctx_.SitePath(dir));
    if (ctx_.game.hasChatLog) MoveChatFile(ctx_);
    dir += ctx_.sep();
    view.chatPage = FileExists(ctx_, ctx_.SitePath(dir + "CHATLOG.HTM"));
    if (ctx_.settings.LINKLEVELSHOTS) {
      Text shot = FindLevelShot(ctx_, ctx_.game.mapName);
      if (!shot.empty()) view.levelShot = "../../DATA/LEVELSHOTS/" + std::string(shot.view());
    }
    ctx_.console.Progress("game", k, count_);
    return true;
  }

 private:
  RunContext& ctx_;
  std::unique_ptr<File> database_;
  std::uint32_t count_;
  std::uint32_t next_ = 1;
  site::NameKeys keys_;
};

void BuildModernSite(RunContext& ctx) {
  ctx.console.Line("Writing the site from GDB...");
  FileSiteWriter writer(ctx);
  site::SiteOptions options;
  options.minimumGames = ctx.settings.RANKMINGAMES;
  options.rankBots = ctx.settings.RANKBOTS;
  DatabaseGameSource source(ctx);
  site::BuildSite(source, writer, options);
  source.Close();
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
