/*
 * Keeps a player's Urban Terror figures over his games, from folding to page. AddUrbanTerrorGame
 * adds one game's figures to the career, PutUrbanTerrorCareer and GetUrbanTerrorCareer carry the
 * career through a byte record, and AppendUrbanTerrorCareer draws it as HTML. Put and Get must
 * handle the same fields in the same order, as the record does not name them.
 */
#include "site/urt_career.h"

#include <algorithm>
#include <iterator>

#include "site/html_text.h"
#include "site/page_frame.h"
#include "site/record_view.h"

namespace zrp::site {

namespace {

std::string Num(long long v) { return std::to_string(v); }

// Label and value go out unescaped, so callers must pass text that is already fit for HTML.
void Card(std::string& out, std::string_view label, const std::string& value) {
  out += "<li>";
  out += label;
  out += "<b>" + value + "</b></li>";
}

}  // namespace

void AddUrbanTerrorGame(UrbanTerrorCareer& career, const GameView& game, const GamePlayer& p) {
  // Other games leave the career's game count at 0, and with that count the page section is left
  // out altogether.
  if (!game.urbanTerror) return;
  ++career.games;
  career.kills += p.kills;
  career.deaths += p.deaths;
  career.assists += p.assists;
  for (const CountRow& hit : p.hitRegions) {
    // Regions are matched by label, since games may list them in different orders. Once
    // kMaxRegions labels are kept, a new label is dropped while the known ones go on counting.
    auto at = std::find_if(career.hitRegions.begin(), career.hitRegions.end(),
                           [&](const CountRow& r) { return r.label == hit.label; });
    if (at != career.hitRegions.end()) {
      at->count += hit.count;
    } else if (career.hitRegions.size() < kMaxRegions) {
      career.hitRegions.push_back(hit);
    }
  }
  for (std::size_t a = 0; a < career.flagEvents.size(); ++a)
    career.flagEvents[a] += p.flagEvents[a];
  // 0 stands for no capture, so it must not win as the smallest time: from 0, a game of 9000 sets
  // 9000, one of 12000 changes nothing and one of 8500 replaces it.
  if (p.bestCaptureMs > 0 && (career.bestCaptureMs == 0 || p.bestCaptureMs < career.bestCaptureMs))
    career.bestCaptureMs = p.bestCaptureMs;
  career.rounds += static_cast<std::int64_t>(game.rounds.size());
  career.roundsWon += p.roundsWon;
  // An equal streak does not replace the kept one, so the link stays with the game that was folded
  // first.
  if (p.bestStreak > career.bestStreak) {
    career.bestStreak = p.bestStreak;
    career.bestStreakGame = game.summary.number;
  }
}

void PutUrbanTerrorCareer(Encoder& e, const UrbanTerrorCareer& c) {
  e.Int(c.games).Int(c.kills).Int(c.deaths).Int(c.assists);
  e.Int(static_cast<std::int64_t>(c.hitRegions.size()));
  for (const CountRow& r : c.hitRegions) e.Text(r.label).Int(r.count);
  // No count is written before these; the reader takes as many as its own flagEvents holds, so
  // changing that size changes the record's layout.
  for (std::int64_t n : c.flagEvents) e.Int(n);
  e.Int(c.bestCaptureMs).Int(c.rounds).Int(c.roundsWon).Int(c.bestStreak).Int(c.bestStreakGame);
}

void GetUrbanTerrorCareer(Decoder& d, UrbanTerrorCareer& c) {
  c.games = d.Int();
  c.kills = d.Int();
  c.deaths = d.Int();
  c.assists = d.Int();
  // Folding stops at kMaxRegions labels, so the cap only matters for a larger count, which then
  // cannot size the list.
  c.hitRegions.resize(std::min(d.Count(), kMaxRegions));
  for (CountRow& r : c.hitRegions) {
    r.label = d.Text();
    r.count = d.Int();
  }
  for (std::int64_t& n : c.flagEvents) n = d.Int();
  c.bestCaptureMs = d.Small();
  c.rounds = d.Int();
  c.roundsWon = d.Int();
  c.bestStreak = d.Small();
  c.bestStreakGame = d.Int();
}

void AppendUrbanTerrorCareer(std::string& out, const UrbanTerrorCareer& c) {
  if (c.games <= 0) return;
  out += "<h2>Urban Terror</h2>\n<ul class=\"cards\">";
  Card(out, "Games", Num(c.games));
  Card(out, "Kills", Num(c.kills));
  Card(out, "Deaths", Num(c.deaths));
  Card(out, "Assists", Num(c.assists));
  // A log without hit lines has no share to show.
  if (!c.hitRegions.empty()) Card(out, "Headshots", HeadshotShare(c.hitRegions));
  if (c.bestStreak > 0) {
    out += "<li>Best streak<b>" + Num(c.bestStreak) + "</b><span class=\"muted\"><a href=\"../";
    AppendEscaped(out, GameFolderName(c.bestStreakGame));
    out += "/GLOBALS.HTM\">game " + Num(c.bestStreakGame) + "</a></span></li>";
  }
  if (c.rounds > 0) Card(out, "Rounds won", Num(c.roundsWon) + " of " + Num(c.rounds));
  out += "</ul>\n";
  const std::int64_t flags = c.flagEvents[0] + c.flagEvents[1] + c.flagEvents[2] + c.flagEvents[3];
  // A best time alone is enough to show this list, even when the four counts are all 0.
  if (flags > 0 || c.bestCaptureMs > 0) {
    static constexpr const char* kLabels[4] = {"Flags taken", "Flags dropped", "Flags returned",
                                               "Flags captured"};
    out += "<ul class=\"cards\">";
    for (std::size_t a = 0; a < std::size(kLabels); ++a)
      Card(out, kLabels[a], Num(c.flagEvents[a]));
    Card(out, "Best capture", CaptureSeconds(c.bestCaptureMs));
    out += "</ul>\n";
  }
  if (!c.hitRegions.empty()) {
    out += "<h2>Hits by body region</h2>\n";
    AppendHitRegions(out, c.hitRegions);
  }
}

}  // namespace zrp::site
