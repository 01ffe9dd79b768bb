#include "database/game_index.h"

#include <memory>
#include <string>

#include "database/regenerate.h"
#include "model/tables.h"
#include "platform/line_reader.h"
#include "platform/run_stop.h"
#include "report/page_frame.h"

namespace zrp {

namespace {

constexpr std::string_view kTitle = "Q3A Quick Tallix by Mortvane - nJoy/it";
// The index lies in LOGS, one level above the game directories.
constexpr std::string_view kStyleSheet = "../DATA/DEFAULTS.DAT";
constexpr std::string_view kLogo = "../DATA/ZRPLOGO.JPG";

// Where row n's server and map names come from: the control file that the
// regeneration wrote, or this run's game list.
class RowSource {
 public:
  explicit RowSource(const DatabaseContext& ctx) : ctx_(ctx) {
    if (!ctx.settings.localDatabase) return;
    file_ = OpenOrStop(ctx.fs, kControlFile, OpenMode::kRead);
    reader_ =
        std::make_unique<LineReader>(*file_, ctx.flavor.dos ? LineRules::kDos : LineRules::kLinux);
  }

  // Row n's server and map names. A control file that ends early, or a game
  // list entry never filled, gives empty names.
  void Load(std::size_t n, Text& server, Text& map) {
    server.clear();
    map.clear();
    if (reader_) {
      bool terminated = false;
      reader_->Next(server, &terminated);
      reader_->Next(map, &terminated);
    } else if (n <= ctx_.game.gameList.size()) {
      server = ctx_.game.gameList[n - 1].serverName;
      map = ctx_.game.gameList[n - 1].mapName;
    }
  }

  // With the database: closes the control file and erases it.
  void Finish() {
    if (!file_) return;
    reader_.reset();
    file_->Close();
    file_.reset();
    if (int error = ctx_.fs.Remove(kControlFile); error != 0) {
      throw RunStop::FileError(error, "erase", kControlFile);
    }
  }

 private:
  const DatabaseContext& ctx_;
  std::unique_ptr<File> file_;
  std::unique_ptr<LineReader> reader_;
};

}  // namespace

Text FormatStamp(const DatabaseContext& ctx) {
  const LocalTime now = ctx.clock.Now();
  Text stamp(MonthName(now.month));
  stamp += " ";
  stamp += ZeroPadded(static_cast<unsigned>(now.day), 2);
  stamp += ". ";
  stamp += Dec(now.year);
  stamp += " -- ";
  stamp += ZeroPadded(static_cast<unsigned>(now.hour), 2);
  stamp += ":";
  stamp += ZeroPadded(static_cast<unsigned>(now.minute), 2);
  if (now.month == kBirthdayMonth && now.day == kBirthdayDay) {
    stamp += "<br><a href=\"mailto:";
    stamp += kContactAddress;
    stamp += "?ZRP - happy birthday, mortvane :-)\">Today: Mortvane's birthday</a>";
  }
  return stamp;
}

void WriteGameIndex(const DatabaseContext& ctx) {
  ctx.console.Line("Building game index...");
  RowSource rows(ctx);

  TextWriter& page = ctx.page;
  page.Create(ctx.fs, ctx.SitePath(ctx.flavor.dos ? "logs\\index.htm" : "LOGS/INDEX.HTM"));
  WritePageHead(ctx.page, kTitle, kStyleSheet);
  WriteImageLine(ctx.page, kLogo);
  page.Write("<br>").Write(ctx.flavor.version).Line("<br>");
  page.Write("Stats created @ ").Write(FormatStamp(ctx)).Line("<br><hr>");
  page.Line("<br><a href=\"OVERALL.HTM\" class=\"b\">tallix through all games</a>");
  if (ctx.settings.linkDocs) {
    page.Line(
        "<br><a href=\"../DOCS/ZRP_STAT.HTM\" class=\"b\">--== how this stat system works "
        "(documentation) ==--</a>");
  }
  page.Line("<p>");
  page.Line("recent games logged:<p>");
  page.Line("<table border=0 cellpadding=1>");
  Text server;
  Text map;
  for (std::size_t n = 1; n <= ctx.gameNumber; ++n) {
    rows.Load(n, server, map);
    // The row number keeps its last three digits: game 1234 is row 234.
    page.Write("<tr><td class=i>").Write(ZeroPadded(n % 1000, 3)).Line("</td><td class=i>");
    // The marks around the server name are escaped with it.
    Text linkText("> ");
    linkText += server;
    linkText += " <";
    page.Write("<a href=\"").Write(ZeroPadded(n, 8)).Write(".LOG/GLOBALS.HTM\" class=\"b\">");
    page.Write(EscapeHtml(linkText)).Write("</a></td><td class=i>");
    page.Write(EscapeHtml(map)).Line("</td></tr>");
  }
  page.Line("</table>");
  rows.Finish();
  WritePageFoot(ctx.page);
}

}  // namespace zrp
