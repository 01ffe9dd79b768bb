/*
 * Turns the counters of each player in use into one HTML page. For a slot, Tally first sums the
 * per-weapon, per-item and medal arrays; these sums decide which sections appear, while the
 * sections go back to the arrays for their rows. The sections write in turn to the one shared
 * ctx.page, so a page must be closed by its foot before the next slot creates its own. Two kinds
 * of sum meet here: the tallies wrap silently, whereas sums made through Checked stop the run when
 * they don't fit.
 */
#include "report/player_pages.h"

#include <charconv>
#include <cstdint>

#include "model/tables.h"
#include "platform/checked.h"
#include "platform/text.h"
#include "report/page_frame.h"

namespace zrp {
namespace {

// Counters of one player, as the page reads them: the sums wrap at their
// width, as the counters do.
struct Tallies {
  std::int16_t kills = 0;     // K
  std::int16_t deaths = 0;    // D
  std::int16_t suicides = 0;  // S
  std::uint16_t pickups = 0;  // I
  bool medal = false;         // M
};

// A sum past its width wraps instead of stopping: 30000 and 30000 kills make 60000, kept as -5536,
// and 65535 and 1 pickups make 0. The page then leaves out the sections that need that sum above
// zero.
Tallies Tally(const PlayerRecord& p) {
  Tallies t;
  for (int k = 1; k <= kModCount; ++k) {
    t.kills = static_cast<std::int16_t>(t.kills + p.killsByMod[k]);
    t.deaths = static_cast<std::int16_t>(t.deaths + p.deathsByMod[k]);
    t.suicides = static_cast<std::int16_t>(t.suicides + p.suicidesByMod[k]);
  }
  for (int k = 1; k <= kItemCount; ++k)
    t.pickups = static_cast<std::uint16_t>(t.pickups + p.itemPickups[k]);
  // Only the value 1 counts as an earned medal. The icon loop in WritePlayerPage uses the same
  // test, so the two must change together.
  for (int k = 1; k <= kMedalCount; ++k) t.medal = t.medal || p.medals[k] == 1;
  return t;
}

// Cells placed two to a row: every row is one line "<tr>", one or two cells, "</tr>".
class TwoColumnRows {
 public:
  explicit TwoColumnRows(TextWriter& page) : page_(page) {}
  // Call before writing a cell.
  void BeginCell() {
    // The first cell sees count_ 1 and opens a row, the second sees 2 and does not.
    if (count_ % 2 == 1) page_.Write("<tr>");
  }
  // Call after writing a cell.
  void EndCell() {
    if (count_ % 2 == 0) page_.Write("</tr>").EndLine();
    ++count_;
  }
  // Closes a row that holds one cell.
  void Finish() {
    // After three cells count_ is 4, so the second row is still open and is closed here; after
    // none or two it is odd and nothing is written.
    if (count_ % 2 == 0) page_.Write("</tr>").EndLine();
  }

 private:
  TextWriter& page_;
  // Number of the cell to be written next, not of cells written: odd is a left cell, even a right
  // one.
  unsigned count_ = 1;
};

// `kills` is the player's kill sum and must not be zero, as it is the divisor. With 1, 2 and 2
// kills the first weapon with 2 is named, at 2 * 100 / 5 = 40.00%.
void WriteMostKills(TextWriter& page, const PlayerRecord& p, std::int16_t kills) {
  int best = 1;
  for (int k = 2; k <= kModCount; ++k) {
    // Strictly greater, so that on a tie the lower index stays.
    if (p.killsByMod[k] > p.killsByMod[best]) best = k;
  }
  double share = p.killsByMod[best] * 100.0 / kills;
  // As printf's "%.2f" writes it (to_chars with a precision is specified so),
  // without the cost of the format machinery.
  char text[64];
  // to_chars writes no ending NUL, hence the length taken from result.ptr. A 16-bit count times
  // 100 has at most seven digits before the point, so 64 characters are ample.
  auto result = std::to_chars(text, text + sizeof text, share, std::chars_format::fixed, 2);
  page.Write("Most kills with a Weapon: ").Write(ModTable(best).displayName);
  page.Write(" (").Write(std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
  page.Write("%)").Line("<p>");
}

void WriteWeaponEvents(TextWriter& page, const PlayerRecord& p) {
  page.Line("<table border=0 cellpadding=1>");
  page.Line("<tr> <td class=i>Player Weapon events</td></tr></table>");
  page.Line("<table border=0 cellpadding=1>");
  page.Line("<tr><td class=r>MOD type</td> <td class=r>Kills</td> <td class=r>Deaths</td></tr>");
  for (int k = 1; k <= kModCount; ++k) {
    // The 16-bit terms are added as int, so 20000 + 20000 reaches the check as 40000 and stops the
    // run.
    if (Checked<std::int16_t>(p.killsByMod[k] + p.deathsByMod[k]) <= 0) continue;
    page.Write("<tr><td class=w>").Write(ModTable(k).displayName);
    page.Write("</td> <td class=w>").Num(p.killsByMod[k]);
    page.Write("</td> <td class=w>").Num(p.deathsByMod[k]).Line("</td> </tr>");
  }
  page.Line("</table>");
}

void WriteSuicides(TextWriter& page, const PlayerRecord& p) {
  page.Line("<table border=0 cellpadding=1>");
  page.Line("<tr> <td class=i>Player Suicides by type:</td></tr></table>");
  page.Line("<table border=0 cellpadding=1>");
  page.Line("<tr><td class=r>Suicide Reason</td> <td class=r>Counter</td></tr>");
  for (int k = 1; k <= kModCount; ++k) {
    if (p.suicidesByMod[k] <= 0) continue;
    page.Write("<tr><td class=w>").Write(ModTable(k).displayName);
    page.Write("</td> <td class=w>").Num(p.suicidesByMod[k]).Line("</td> </tr>");
  }
  page.Line("</table>");
}

void WriteEnemies(TextWriter& page, const GameRecord& game, int slot) {
  const PlayerRecord& p = game.players[slot];
  page.Line("<p> <table border=0><tr>");
  page.Write("<td class=\"r\">Enemy</td><td class=\"r\">Kills</td><td class=\"r\">Deaths</td>");
  page.Line("<td class=\"r\">Enemy</td><td class=\"r\">Kills</td><td class=\"r\">Deaths</td></tr>");
  TwoColumnRows rows(page);
  for (int j = kFirstSlot; j <= kLastSlot; ++j) {
    // The counters here are unsigned, so 50000 is a valid count and only a sum above 65535 stops
    // the run. The test looks at the counters alone: an enemy slot need not be in use to be
    // listed.
    if (j == slot || Checked<std::uint16_t>(p.killsByPlayer[j] + p.deathsByPlayer[j]) == 0)
      continue;
    rows.BeginCell();
    page.Write("<td class=w>").Write(EscapeHtml(game.players[j].name));
    page.Write("</td><td class=w>").Num(p.killsByPlayer[j]);
    page.Write("</td><td class=w>").Num(p.deathsByPlayer[j]).Write("</td>");
    rows.EndCell();
  }
  rows.Finish();
  page.Line("<p>");
}

void WritePickups(TextWriter& page, const GameRecord& game, const PlayerRecord& p) {
  page.Line("<table border=0 cellpadding=1>");
  page.Line("<tr> <td class=i>Player item pickups by type:</td></tr></table>");
  page.Line("<table border=0 cellpadding=1>");
  page.Line(
      "<tr><td class=r>Item/Object</td> <td class=r>No.</td><td class=r>Item/Object</td> "
      "<td class=r>No.</td></tr>");
  TwoColumnRows rows(page);
  // The red and blue flags have counters of their own below.
  for (int k = 1; k < kItemRedFlag; ++k) {
    if (p.itemPickups[k] == 0) continue;
    rows.BeginCell();
    page.Write("<td class=w>").Write(ItemTable(k).displayName);
    page.Write("</td> <td class=w>").Num(p.itemPickups[k]).Write("</td>");
    rows.EndCell();
  }
  rows.Finish();
  page.Line("</table>");
  // Flag pickups count in the tally that led here, so the table above can consist of its head
  // alone.
  if (!game.isCTF) return;
  page.Line("<table border=1>");
  page.Write("<tr> <td class=\"r\"> Enemy flag takes </td>").Write("<td class=\"w\"> ");
  page.Num(p.flagTakes).Line("</td></tr>");
  page.Write("<tr> <td class=\"r\"> Flag captures </td>").Write("<td class=\"w\"> ");
  page.Num(p.flagCaptures).Line("</td></tr>");
  page.Write("<tr> <td class=\"r\"> Own Flag saves </td>").Write("<td class=\"w\"> ");
  page.Num(p.flagSaves).Line("</td></tr>");
  page.Write("<tr> <td class=\"r\"> Flag losses </td>").Write("<td class=\"w\"> ");
  page.Num(p.flagLosses).Line("</td></tr>");
  page.Line("</table><p>");
}

void WriteTournamentRecord(TextWriter& page, const PlayerRecord& p, int slot) {
  std::uint16_t games = 0;
  std::uint16_t wins = 0;
  for (int j = kFirstSlot; j <= kLastSlot; ++j) {
    if (j == slot) continue;
    games = static_cast<std::uint16_t>(games + p.tournamentGames[j]);
    wins = static_cast<std::uint16_t>(wins + p.tournamentWins[j]);
  }
  page.Line("<table border=1>");
  page.Write("<tr><td class=r> Tournament games </td>")
      .Write("<td class=w>")
      .Num(games)
      .Line("</td></tr>");
  page.Write("<tr><td class=r> Tournaments WON </td>")
      .Write("<td class=w>")
      .Num(wins)
      .Line("</td></tr>");
  page.Line("</table><p>");
}

void WritePlayerPage(const PageContext& ctx, const GameRecord& game, const GameDirectory& dir,
                     int slot) {
  const PlayerRecord& p = game.players[slot];
  Tallies t = Tally(p);
  // Checked before the page is created, so that an overflow here leaves no half-written page open.
  std::int16_t weaponEvents = Checked<std::int16_t>(t.kills + t.deaths);  // W

  std::string tail("LOGS");
  tail += ctx.sep();
  tail += dir.name.view();
  tail += ctx.sep();
  tail += Dec(slot).view();
  tail += "D.HTM";
  ctx.page.Create(ctx.fs, ctx.SitePath(tail), dir.isNew);
  TextWriter& page = ctx.page;

  Text name = EscapeHtml(p.name);
  Text title("Individual stats for [");
  title += name;
  title += "]  --- by mortvane";
  WritePageHead(ctx.page, title);
  WriteImageLine(ctx.page, "../../DATA/ZRPLOGO.JPG");
  page.Write("<p><p>Individual Tallix for: ").Write(name).Line("<br>");

  // A team byte above 2 (only a foreign database holds one) shows as no team.
  const std::uint8_t team = p.team > 2 ? 0 : p.team;
  page.Write("<table border=0> <tr><td class=r>Model/Team:</td><td class=w>");
  // The model is the player's own text, like his name.
  page.Write(EscapeHtml(p.model)).Write("/").Write(TeamLabel(team)).Line("</td></tr></table><br>");

  // A sum above zero is also what keeps the division in WriteMostKills valid.
  if (t.kills > 0) WriteMostKills(page, p, t.kills);
  if (weaponEvents > 0) WriteWeaponEvents(page, p);
  if (t.suicides > 0) WriteSuicides(page, p);
  // Depends on kills alone: a player who only died gets no enemy table.
  if (t.kills > 0) WriteEnemies(page, game, slot);
  if (t.pickups > 0) WritePickups(page, game, p);
  if (game.isTournament) WriteTournamentRecord(page, p, slot);
  if (t.medal) {
    page.Line("EARNED MEDALS IN THIS GAME:<br>");
    for (int k = 1; k <= kMedalCount; ++k) {
      if (p.medals[k] != 1) continue;
      Text icon("../../DATA/");
      icon += MedalIcon(k);
      WriteImageLine(ctx.page, icon);
    }
  }
  WritePageFoot(ctx.page);
}

}  // namespace

void WritePlayerPages(const PageContext& ctx, const GameRecord& game, const GameDirectory& dir) {
  // Every player the summary page links gets a page, even one with nothing
  // to show, so that no link leads nowhere.
  for (int s = kFirstSlot; s <= kLastSlot; ++s) {
    if (game.players[s].inUse) WritePlayerPage(ctx, game, dir, s);
  }
}

}  // namespace zrp
