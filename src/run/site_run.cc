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
#include "site/stored_view.h"
#include "store/game_reader.h"
#include "store/store_sink.h"

namespace zrp {

namespace {

// Pages below LOGS in the output directory, with the build's separator;
// missing folders are made on the way.
class FileSiteWriter : public site::SiteWriter {
 public:
  // Writes a page only when its bytes change, as the classic site's writer
  // does (unless the run rebuilds).
  explicit FileSiteWriter(RunContext& ctx) : ctx_(ctx), page_(ctx.flavor.lineEnd) {
    page_.SetUpdating(ctx.page.updating());
  }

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

// The games of the store, in game order, as far as the games database
// counts them.
class StoreGameSource : public site::GameSource {
 public:
  StoreGameSource(store::Store& store, std::uint32_t last) : reader_(store, last), chat_(store) {}
  std::size_t Count() override { return reader_.Count(); }
  bool Next(site::GameView& view) override {
    if (!reader_.Next(game_)) return false;
    // The medals are worked out again, as the classic site does: games
    // imported from the games database are stored without them.
    AwardMedals(game_.record);
    view = site::ViewOfStoredGame(game_);
    view.hasChatLog = game_.record.hasChatLog;
    // Its stored chat lines, which make its chat page a modern one.
    chat_.Read(game_.number, lines_);
    site::AddStoredChat(lines_, game_.record.startTime, view);
    return true;
  }

 private:
  store::GameReader reader_;
  store::ChatReader chat_;
  store::StoredGame game_;
  std::vector<store::ChatEvent> lines_;
};

// What each game's folder holds, laid over the games of `inner`: the chat
// file a game of this run left in LOGS goes to its folder (as on the classic
// site) and is linked, and the level shot when LINKLEVELSHOTS asks for it.
class GameFolders : public site::GameSource {
 public:
  GameFolders(RunContext& ctx, site::GameSource& inner)
      : ctx_(ctx), inner_(inner), count_(inner.Count()) {
    ctx_.gameNumber = 0;
  }
  std::size_t Count() override { return count_; }
  bool Next(site::GameView& view) override {
    if (!inner_.Next(view)) return false;
    ctx_.gameNumber = static_cast<std::uint16_t>(view.summary.number);
    ctx_.game.gameDirName = view.summary.dir;
    std::string dir = "LOGS";
    dir += ctx_.sep();
    dir += view.summary.dir;
    (void)ctx_.fs.MakeDir(ctx_.SitePath(dir));
    if (view.hasChatLog) MoveChatFile(ctx_);
    dir += ctx_.sep();
    // Stored chat makes the modern chat page (over the moved classic one);
    // a game stored without it keeps the classic page, if it has one.
    view.chatPage = !view.chat.empty() || FileExists(ctx_, ctx_.SitePath(dir + "CHATLOG.HTM"));
    if (ctx_.settings.LINKLEVELSHOTS) {
      Text shot = FindLevelShot(ctx_, view.summary.map);
      if (!shot.empty()) view.levelShot = "../../DATA/LEVELSHOTS/" + std::string(shot.view());
    }
    ctx_.console.Progress("game", ++done_, count_);
    return true;
  }

 private:
  RunContext& ctx_;
  site::GameSource& inner_;
  const std::size_t count_;  // counted once: the store counts by a query
  unsigned long done_ = 0;
};

void BuildModernSite(RunContext& ctx) {
  ctx.console.Line("Writing the site from the store...");
  FileSiteWriter writer(ctx);
  site::SiteOptions options;
  options.minimumGames = ctx.settings.RANKMINGAMES;
  options.rankBots = ctx.settings.RANKBOTS;
  store::Store& store = ctx.store->store();
  // Games of this run that the games database did not count (a log that
  // could not be moved away) are not the site's: they are rolled back.
  if (store.InTransaction()) store.Rollback();
  StoreGameSource games(store, ctx.database.storedCount);
  GameFolders source(ctx, games);
  site::BuildSite(source, writer, options);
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
