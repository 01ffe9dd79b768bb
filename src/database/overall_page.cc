/*
 * Adds up kills, suicides, flag actions, item pickups and medals over the stored games and writes
 * them as one HTML page. WriteOverallPage opens the page, then either ends it with a notice or
 * lets AddUpDatabase sum the games and WriteTotals print the result. Games are loaded one after
 * another into the shared ctx.game, so a game held there before is overwritten. The returned
 * totals can serve as the start of a later call.
 */
#include "database/overall_page.h"

#include <cstdint>
#include <memory>

#include "database/games_database.h"
#include "model/parsers.h"
#include "model/tables.h"
#include "platform/checked.h"
#include "report/page_frame.h"

namespace zrp {

namespace {

using Totals = OverallTotals;

// The sum is formed in 64 bits so that it cannot wrap before Checked sees it: 2147483647 + 1
// arrives as 2147483648 and stops the run instead of turning negative.
void Add(std::int32_t& total, long long value) {
  total = Checked<std::int32_t>(static_cast<long long>(total) + value);
}

void AddPlayer(Totals& totals, const PlayerRecord& player) {
  for (int mod = 1; mod <= kModCount; ++mod) {
    Add(totals.kills, player.killsByMod[mod]);
    Add(totals.suicides, player.suicidesByMod[mod]);
  }
  Add(totals.flagTakes, player.flagTakes);
  Add(totals.flagCaptures, player.flagCaptures);
  Add(totals.flagSaves, player.flagSaves);
  for (int item = 1; item <= kItemCount; ++item) Add(totals.items[item], player.itemPickups[item]);
  // Any flag that is not 0 counts (the pages show a flag that is 1).
  for (int medal = 1; medal <= kMedalCount; ++medal) {
    // A medal adds 1 per player and game whatever the stored value, so a flag of 7 still counts
    // once.
    if (player.medals[medal] != 0) Add(totals.medals[medal], 1);
  }
}

Totals AddUpDatabase(const DatabaseContext& ctx, const OverallStart* start) {
  Totals totals;
  std::unique_ptr<File> file = OpenExistingGamesDatabase(ctx);
  const std::uint32_t count = ctx.database.count;
  std::uint32_t first = 1;
  // A start that covers more games than the database now holds is ignored, and the sum begins at
  // game 1. With 10 games stored, a start of 8 leaves games 9 and 10 to read; a start of 10 leaves
  // none, and its totals are returned as they are.
  if (start != nullptr && start->games <= count) {
    totals = start->totals;
    first = start->games + 1;
    // When the start covers every game no block follows, so the file is moved only if there is one
    // to read.
    if (first <= count) file->Seek(start->offset);
  }
  for (std::uint32_t k = first; k <= count; ++k) {
    LoadStoredGame(ctx, *file, k);
    // This must come before AddPlayer, which reads the medal flags of the loaded players.
    AwardMedals(ctx.game);
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
      if (ctx.game.players[slot].inUse != 0) AddPlayer(totals, ctx.game.players[slot]);
    }
  }
  file->Close();
  return totals;
}

void WriteTotals(TextWriter& page, const Totals& t) {
  page.Line("<table border=0 cellpadding=1>");
  page.Line("<tr><td class=r>TOTAL KILLS</td><td class=r>TOTAL SUICIDES</td></tr>");
  page.Write("<tr><td class=w>")
      .Num(t.kills)
      .Write("</td><td class=w>")
      .Num(t.suicides)
      .Line("</td></tr>");
  page.Line("</table>");
  page.Line("<p>");
  page.Line("CTF Summary:<br>");
  page.Line("<table border=0 cellpadding=1>");
  page.Line("<tr><td class=r>Takes</td><td class=r>Captures</td><td class=r>Saves</td></tr>");
  page.Write("<tr><td class=w>").Num(t.flagTakes);
  page.Write("</td><td class=w>").Num(t.flagCaptures);
  page.Write("</td><td class=w>").Num(t.flagSaves).Line("</td></tr>");
  page.Line("</table><p>");
  page.Line("Total Items picked up:<br>");
  page.Line("<table border=0 cellpadding=1>");
  page.Line(
      "<tr><td class=r>Item type</td><td class=r>Picks</td><td class=r>Item type</td>"
      "<td class=r>Picks</td><td class=r>Item type</td><td class=r>Picks</td></tr>");
  page.Line("<tr>");
  for (int item = 1; item <= kItemCount; ++item) {
    page.Write("<td class=w>").Write(ItemTable(item).displayName);
    page.Write("</td><td class=w>").Num(t.items[item]).Line("</td>");
    // Three items to a row; the table ends with an empty row.
    if (item % 3 == 0) page.Line("</tr><tr>");
  }
  page.Line("</tr></table> <p>");
  page.Line("<p>");
  page.Line("Total Medals collected:<br>");
  for (int medal = 1; medal <= kMedalCount; ++medal) {
    page.Write("<IMG src=\"../DATA/").Write(MedalIcon(medal)).Write("\">");
    page.Num(t.medals[medal]).Line("<br>");
  }
  page.Line("<p>");
}

}  // namespace

void WriteOverallPage(const DatabaseContext& ctx) { (void)WriteOverallPage(ctx, nullptr); }

OverallTotals WriteOverallPage(const DatabaseContext& ctx, const OverallStart* start) {
  TextWriter& page = ctx.page;
  // The page is created before the mode is checked, so a run without the database also leaves a
  // page, with the notice on it.
  page.Create(ctx.fs, ctx.SitePath(ctx.flavor.dos ? "logs\\OVERALL.HTM" : "LOGS/OVERALL.HTM"));
  // The page lies in LOGS, one level above the game pages; its title stands
  // between blanks.
  WritePageHead(ctx.page, " Q3A Quick Tallix by Mortvane - nJoy/it ", "../DATA/DEFAULTS.DAT");
  WriteImageLine(ctx.page, "../DATA/ZRPLOGO.JPG");
  ctx.console.Line("Building overall game statistics...");
  page.Line("<p>");
  page.Line("--== OVERALL STATISTICS ==--<p>");
  if (!ctx.settings.localDatabase) {
    page.Line(
        "NO TOTALS AVAILABLE IN DYNAMIC MODE - USE LOG TO LOCAL DATABASE TO ENABLE OVERALL "
        "STATISTICS");
    WritePageFoot(ctx.page);
    return Totals();
  }
  Totals totals = AddUpDatabase(ctx, start);
  WriteTotals(page, totals);
  WritePageFoot(ctx.page);
  return totals;
}

}  // namespace zrp
