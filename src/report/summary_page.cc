#include "report/summary_page.h"

#include <cerrno>
#include <cstdint>

#include "model/tables.h"
#include "platform/checked.h"
#include "platform/line_reader.h"
#include "platform/run_stop.h"
#include "platform/text_writer.h"
#include "report/chat_page.h"
#include "report/page_frame.h"

namespace zrp {
namespace {

// A path below the output directory, from parts joined by the build's separator.
std::string SitePathOf(const PageContext& ctx, std::initializer_list<std::string_view> parts) {
  std::string tail;
  for (std::string_view part : parts) {
    if (!tail.empty()) tail += ctx.sep();
    tail += part;
  }
  return ctx.SitePath(tail);
}

// The summary page's sums are checked: a partial sum outside the signed
// 16-bit range stops the run.
std::int16_t CheckedSum(const IndexedArray<std::int16_t, 1, kModCount>& counts, int from, int to) {
  std::int16_t sum = 0;
  for (int k = from; k <= to; ++k) sum = Checked<std::int16_t>(sum + counts[k]);
  return sum;
}

// The label of a team byte; a byte above 2 can only come from a foreign
// database and has no label of its own.
std::string_view TeamText(std::uint8_t team) { return team <= 2 ? TeamLabel(team) : TeamLabel(0); }

ShortString<16> TimeText(const PlayerRecord& player) {
  // A player who never began has no time of his own: his leave time alone
  // would show the log clock.
  if (player.beginTime == 0 || player.leaveTime < player.beginTime) return ShortString<16>("n/a");
  unsigned seconds = static_cast<unsigned>(player.leaveTime - player.beginTime);
  ShortString<16> text;
  if (seconds / 60 > 0) {
    text = Dec(seconds / 60);
    text += "min";
  } else {
    text = Dec(seconds);
    text += "sec";
  }
  return text;
}

bool HasMedal(const PlayerRecord& player) {
  for (int k = 1; k <= kMedalCount; ++k) {
    if (player.medals[k] == 1) return true;
  }
  return false;
}

void WriteTeamBlock(const PageContext& ctx, const GameRecord& game) {
  struct Sums {
    std::uint16_t takes = 0, captures = 0, saves = 0, losses = 0;
  } sums[3];
  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    const PlayerRecord& p = game.players[s];
    if (!p.inUse || (p.team != 1 && p.team != 2)) continue;
    Sums& t = sums[p.team];
    t.takes = static_cast<std::uint16_t>(t.takes + p.flagTakes);
    t.captures = static_cast<std::uint16_t>(t.captures + p.flagCaptures);
    t.saves = static_cast<std::uint16_t>(t.saves + p.flagSaves);
    t.losses = static_cast<std::uint16_t>(t.losses + p.flagLosses);
  }
  TextWriter& page = ctx.page;
  int winner = 0;
  if (sums[1].captures > 0 && sums[1].captures >= sums[2].captures) {
    winner = 1;
  } else if (sums[2].captures > sums[1].captures) {
    winner = 2;
  }
  if (winner != 0) page.Write("Winner team: ").Write(TeamLabel(winner)).Line("<br>");
  page.Line("<br><table border=0 cellpadding=1>");
  page.Line(
      "<tr><td class=r>Team</td><td class=r>Takes</td><td class=r>Captures</td>"
      "<td class=r>Saves</td><td class=r>Losses</td></tr>");
  for (int t = 1; t <= 2; ++t) {
    Text label;
    if (!game.teamNames[t].empty()) {
      // Team names are the server's (and a team command lets players set them).
      label = EscapeHtml(game.teamNames[t].view());
      label += " (";
      label += TeamLabel(t);
      label += ")";
    } else {
      label = TeamLabel(t);
    }
    page.Write("<tr><td class=w>").Write(label);
    page.Write("</td><td class=w>").Num(sums[t].takes);
    page.Write("</td><td class=w>").Num(sums[t].captures);
    page.Write("</td><td class=w>").Num(sums[t].saves);
    page.Write("</td><td class=w>").Num(sums[t].losses).Line("</td></tr>");
  }
  page.Line("</table>");
}

void WritePlayerRow(const PageContext& ctx, const GameRecord& game, int slot) {
  const PlayerRecord& p = game.players[slot];
  std::int16_t kills = CheckedSum(p.killsByMod, 1, kModCount);
  std::int16_t suicides = CheckedSum(p.suicidesByMod, 1, kModCount);
  // Deaths without a killer (crushed, fallen, ...) are suicides, not deaths.
  std::int16_t deaths = CheckedSum(p.deathsByMod, kFirstKillMod, kModCount);
  std::int16_t frags = Checked<std::int16_t>(kills - suicides);

  TextWriter& page = ctx.page;
  page.Write("<tr><td class=w><a href=\"").Num(slot).Write("D.HTM").Write("\" class=\"b\">");
  page.Write(EscapeHtml(p.name)).Write("</a></td><td class=w>").Num(frags);
  page.Write("</td><td class=w>").Num(kills);
  page.Write("</td><td class=w>").Num(deaths);
  page.Write("</td><td class=w>").Num(suicides);
  page.Write("</td><td class=w>").Write(TimeText(p)).Line("</td>");
  if (game.hasScores) {
    page.Write("<td class=w>").Num(p.score).Write("</td>");
    page.Write("<td class=w>").Num(p.ping).Line("</td>");
  }
  if (game.isCTF || game.isTeamGame) {
    page.Write("<td class=w>").Write(TeamText(p.team)).Write("</td>");
    for (std::uint16_t value : {p.flagTakes, p.flagCaptures, p.flagSaves, p.flagLosses}) {
      page.Write("<td class=w>").Num(value).Write("</td>");
    }
    page.EndLine();
  }
  page.Line("</tr>");
}

void WritePlayerTable(const PageContext& ctx, const GameRecord& game) {
  TextWriter& page = ctx.page;
  page.Line("<p><table border=0 cellpadding=1>");
  page.Write(
      "<tr><td class=r></td> <td class=r>Frags</td><td class=r>Kills</td><td class=r>Deaths</td>");
  page.Line("<td class=r>Suicides</td><td class=r>Time</td>");
  if (game.hasScores) page.Line("<td class=r>Score</td><td class=r>Ping</td>");
  if (game.isCTF || game.isTeamGame) {
    page.Line(
        "<td class=r>Team</td><td class=r>fTakes</td><td class=r>fCapts</td>"
        "<td class=r>fSaves</td><td class=r>fLosses</td>");
  }
  page.Line("</tr>");
  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    if (game.players[s].inUse) WritePlayerRow(ctx, game, s);
  }
  page.Line("</tr></table>");
}

void WriteMedalBlock(const PageContext& ctx, const GameRecord& game) {
  bool any = false;
  for (int s = kFirstSlot; s <= kLastSlot && !any; ++s) any = HasMedal(game.players[s]);
  if (!any) return;
  TextWriter& page = ctx.page;
  page.Line("---=== MEDAL SCORING IN THIS GAME ===---<p>");
  page.Line("<p><table border=0 cellpadding=1><tr>");
  page.Line("<td class=r></td><td class=r>Earned Medals</td>  <tr>");
  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    const PlayerRecord& p = game.players[s];
    if (!p.inUse || !HasMedal(p)) continue;
    page.Write("<tr><td class=w><a href=\"").Num(s).Write("D.HTM").Write("\" class=\"b\">");
    page.Write(EscapeHtml(p.name)).Write("</a></td>").Line("<td class=w>");
    for (int k = 1; k <= kMedalCount; ++k) {
      if (p.medals[k] != 1) continue;
      Text icon("../../DATA/");
      icon += MedalIcon(k);
      WriteImageLine(ctx.page, icon);
    }
    page.Line("</td></tr>");
  }
  page.Line("</tr></table>");
}

}  // namespace

void MoveChatFile(const PageContext& ctx, std::uint32_t gameNumber, std::string_view dirName) {
  Dec number(gameNumber);
  std::string source = ChatFilePath(ctx, gameNumber);
  if (!FileExists(ctx.fs, source)) return;
  std::string target = SitePathOf(ctx, {ctx.flavor.dos ? "logs" : "LOGS", dirName, "CHATLOG.HTM"});
  std::string moveSource = source;
  if (ctx.flavor.dos) {
    // The DOS build names the moved file in lower case; its path layer finds
    // the same file.
    moveSource = ctx.SitePath("logs\\chatlog.");
    moveSource += number.view();
  }
  MoveTextFile(ctx, moveSource, target);
  // The file is gone from LOGS: nothing of it is left for a later discard.
  if (ctx.chatPath == source) ctx.chatPath.clear();
}

GameDirectory BeginSummaryPage(const PageContext& ctx, const GameRecord& game,
                               std::uint32_t gameNumber) {
  GameDirectory made;
  made.name = ZeroPadded(gameNumber, 8).view();
  made.name += ".LOG";
  std::string dir = SitePathOf(ctx, {"LOGS", made.name});
  // The directory may exist from an earlier run; any other failure is
  // reported as it is (a read-only LOGS), not as a page that cannot be made.
  // A directory made here is empty: its pages need no look for old ones.
  int error = ctx.fs.MakeDir(dir);
  if (error != 0 && error != EEXIST) throw RunStop::FileError(error, "create", dir);
  made.isNew = error == 0;
  ctx.page.Create(ctx.fs, SitePathOf(ctx, {"LOGS", made.name, "GLOBALS.HTM"}), made.isNew);
  Text title("Q3A Fragnote: [");
  title += EscapeHtml(game.serverName);
  title += "] --- by Mortvane";
  WritePageHead(ctx.page, title);
  WriteImageLine(ctx.page, "../../DATA/ZRPLOGO.JPG");
  ctx.page.Line("<br>");
  return made;
}

bool WriteSummaryBody(const PageContext& ctx, const GameRecord& game, std::uint32_t gameNumber,
                      const GameDirectory& dir) {
  TextWriter& page = ctx.page;

  page.Line("<p>");
  page.Line("<table border=1 cellpadding=1>");
  // The game type is stored escaped where it needs to be.
  page.Write("<tr><td class=i>Game type</td><td class=u>").Write(game.gameType);
  page.Write("</td></tr> <tr><td class=i>Server name</td> <td class=u>");
  page.Write(EscapeHtml(game.serverName)).Line("</td></tr></table>");

  page.Line("<table border=0 cellpadding=1>");
  page.Line(
      "<tr><td rowspan=1 class=r>FragLimit</td> <td rowspan=1 class=r>FlagLimit</td> "
      "<td rowspan=1 class=r>TimeLimit</td> <td rowspan=1 class=r>MapName</td>");
  // The limits and the map name are server-side values, but the log is
  // outside input all the same: they are escaped like every text from it.
  page.Write("</tr><tr><td class=w>").Write(EscapeHtml(game.fragLimit));
  page.Write("</td><td class=w>").Write(EscapeHtml(game.captureLimit));
  page.Write("</td><td class=w>").Write(EscapeHtml(game.timeLimit));
  page.Write("</td><td class=w>").Write(EscapeHtml(game.mapName)).Line("</td>");
  page.Line("</tr></table>");

  bool levelShotLinked = false;
  if (ctx.settings.linkLevelShots) {
    Text shot = FindLevelShot(ctx, game.mapName);
    levelShotLinked = !shot.empty();
    if (!shot.empty()) page.Write("<img src=\"../../DATA/LEVELSHOTS/").Write(shot).Line("\">");
  }
  if (game.hasChatLog) {
    page.Line("<p><a href=\"CHATLOG.HTM\" class=\"a\">View CHAT logfile</a>");
    // Only a game that made a chat file moves one: a file under this number
    // without it was left by another game.
    MoveChatFile(ctx, gameNumber, dir.name.view());
  }
  page.Line("<p>global game statistics:");
  if (game.isCTF || game.isTeamGame) WriteTeamBlock(ctx, game);
  WritePlayerTable(ctx, game);
  page.Write("<p>TOTAL game duration: ").Num(game.durationMinutes).Line(" minutes.<p>");
  WriteMedalBlock(ctx, game);
  page.Line("<p> <p> <p>");
  return levelShotLinked;
}

Text FindLevelShot(const PageContext& ctx, std::string_view mapName) {
  // The map name comes from the log: it must not lead the lookup out of the
  // level shot directory (nor be cut short by a NUL in the host path).
  if (mapName.find_first_of(std::string_view("/\\\0", 3)) != std::string_view::npos ||
      mapName.find("..") != std::string_view::npos) {
    return Text();
  }
  Text name = UpperCase<255>(mapName);
  name += ".JPG";
  if (!FileExists(ctx.fs, SitePathOf(ctx, {"DATA", "LEVELSHOTS", name}))) return Text();
  return name;
}

bool FileExists(FileSystem& fs, std::string_view path) { return CanOpen(fs, path); }

namespace {

// The longest line that the copy below keeps whole.
constexpr std::size_t kLongestCopiedLine = 16384;

// True when the copy would write `file` back byte for byte: every line ends
// with the build's line end and none is longer than the copy keeps; by DOS
// rules also every CR is followed by its LF and no byte 26 cuts the file
// short. A chat file that this run wrote and closed always is such a file.
bool CopyKeepsEveryByte(File& file, bool dos) {
  std::unique_ptr<char[]> block(new char[TextWriter::kBufferSize]);
  std::size_t lineLength = 0;
  bool atLineStart = true;  // an empty file is unchanged
  bool afterCr = false;
  for (;;) {
    std::size_t got = file.Read(block.get(), TextWriter::kBufferSize);
    if (got == 0) break;
    for (std::size_t i = 0; i < got; ++i) {
      char c = block[i];
      if (dos) {
        if (afterCr) {
          // A CR without its LF ends a line that the copy ends with both.
          if (c != '\n') return false;
          afterCr = false;
          atLineStart = true;
          lineLength = 0;
          continue;
        }
        if (c == 26) return false;
        if (c == '\r') {
          afterCr = true;
          continue;
        }
        // A lone LF is a character of the line.
      } else if (c == '\n') {
        atLineStart = true;
        lineLength = 0;
        continue;
      }
      atLineStart = false;
      if (++lineLength > kLongestCopiedLine) return false;
    }
  }
  return atLineStart && !afterCr;
}

}  // namespace

void MoveTextFile(const PageContext& ctx, std::string_view source, std::string_view target) {
  {
    // A file that the copy would not change is moved by renaming it: one
    // system call instead of a new file, its bytes and the erase. Any failure
    // of the rename leaves the copy below to do the move, and to report what
    // goes wrong there as it always did.
    std::unique_ptr<File> in = OpenOrStop(ctx.fs, source, OpenMode::kRead);
    bool unchanged = CopyKeepsEveryByte(*in, ctx.flavor.dos);
    in->Close();
    // A writer that updates leaves a target with the same bytes alone: a
    // rename would replace it all the same.
    bool replaces = ctx.page.updating() && ctx.fs.Exists(target);
    if (unchanged && !replaces && ctx.fs.Rename(source, target) == 0) return;
  }
  std::unique_ptr<File> in = OpenOrStop(ctx.fs, source, OpenMode::kRead);
  TextWriter out(ctx.flavor.lineEnd);
  out.SetUpdating(ctx.page.updating());
  out.Create(ctx.fs, target);
  LineReader reader(*in, ctx.flavor.dos ? LineRules::kDos : LineRules::kLinux);
  // Rows are copied whole: a chat row is at most 281 bytes, far below this.
  ShortString<kLongestCopiedLine> line;
  bool terminated = false;
  while (reader.Next(line, &terminated)) out.Line(line);
  out.Close();
  in->Close();
  if (int error = ctx.fs.Remove(source); error != 0)
    throw RunStop::FileError(error, "erase", source);
}

}  // namespace zrp
