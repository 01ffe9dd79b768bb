#include "store/stored_view.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "site/labels.h"
#include "site/record_view.h"

namespace zrp::store {

using site::CountRow;
using site::GamePlayer;
using site::GameView;

namespace {

bool IsSlot(std::int32_t slot) { return slot >= kFirstSlot && slot <= kLastSlot; }

// The means of death and items that the program's tables lack, counted as
// their labels: a kill, death or suicide of a means that ends a life counts
// as one of the tables' means would.
void AddForeign(const StoredGame& stored, const std::vector<bool>& deaths, GameView& view) {
  if (stored.foreignMods.empty() && stored.foreignItems.empty()) return;
  std::array<int, kLastSlot + 1> indexOf;
  indexOf.fill(-1);
  for (std::size_t i = 0; i < view.players.size(); ++i) {
    indexOf[static_cast<std::size_t>(view.players[i].slot)] = static_cast<int>(i);
  }
  auto player = [&](std::int32_t slot) -> int {
    return IsSlot(slot) ? indexOf[static_cast<std::size_t>(slot)] : -1;
  };

  std::vector<std::string> labels;
  for (const std::string& name : stored.foreignMods) labels.push_back(site::MeansLabel(name));
  for (const ForeignCount& c : stored.modCounts) {
    const int i = player(c.slot);
    if (i < 0 || c.name >= labels.size() || !deaths[c.name]) continue;
    GamePlayer& p = view.players[static_cast<std::size_t>(i)];
    const auto [kills, died, suicides] = c.counts;
    p.frags += kills - suicides;
    p.deaths += died;
    p.suicides += suicides;
    if (kills != 0 || died != 0) site::AddWeapon(p.weapons, {labels[c.name], kills, died});
    if (kills != 0) site::AddWeapon(view.weapons, {labels[c.name], kills, 0});
  }
  for (const KillEvent& kill : stored.kills) {
    const std::size_t name = kill.foreign - 1u;
    if (kill.foreign == 0 || name >= deaths.size() || !deaths[name] || kill.killer == kill.victim)
      continue;
    const int killer = player(kill.killer), victim = player(kill.victim);
    if (killer >= 0 && victim >= 0 && static_cast<std::size_t>(killer) < view.kills.size()) {
      ++view.kills[static_cast<std::size_t>(killer)][static_cast<std::size_t>(victim)];
    }
  }

  for (const ForeignCount& c : stored.itemCounts) {
    if (player(c.slot) < 0 || c.name >= stored.foreignItems.size() || c.counts[0] == 0) continue;
    const std::string label = site::ItemLabel(stored.foreignItems[c.name]);
    bool added = false;
    for (CountRow& row : view.items) {
      if (row.label == label) {
        row.count += c.counts[0];
        added = true;
        break;
      }
    }
    if (!added) view.items.push_back({label, c.counts[0]});
  }
  site::SetTeamScoresOfPlayers(view);
}

}  // namespace

namespace {

// Urban Terror's rounds, and each player's assists, hits per body region
// (all his victims together) and fastest capture.
void AddUrbanTerror(const StoredGame& stored, GameView& view) {
  view.urbanTerror = !stored.hits.empty() || !stored.assists.empty() || !stored.rounds.empty() ||
                     !stored.captureTimes.empty();
  if (!view.urbanTerror) return;
  std::map<int, GamePlayer*> bySlot;
  for (GamePlayer& p : view.players) bySlot[p.slot] = &p;
  auto player = [&](std::int32_t slot) -> GamePlayer* {
    auto at = bySlot.find(slot);
    return at == bySlot.end() ? nullptr : at->second;
  };
  for (const AssistEvent& assist : stored.assists) {
    if (GamePlayer* p = player(assist.assister)) ++p->assists;
  }
  for (const HitCount& hit : stored.hits) {
    GamePlayer* p = player(hit.attacker);
    if (!p) continue;
    auto row = std::find_if(p->hitRegions.begin(), p->hitRegions.end(),
                            [&](const site::CountRow& r) { return r.label == hit.region.view(); });
    if (row == p->hitRegions.end()) {
      p->hitRegions.push_back({std::string(hit.region.view()), hit.hits});
    } else {
      row->count += hit.hits;
    }
  }
  for (const CaptureTime& capture : stored.captureTimes) {
    GamePlayer* p = player(capture.slot);
    if (p && capture.milliseconds > 0 &&
        (p->bestCaptureMs == 0 || capture.milliseconds < p->bestCaptureMs))
      p->bestCaptureMs = capture.milliseconds;
  }
  int number = 0;
  for (const RoundRow& round : stored.rounds) {
    site::RoundLine& line = view.rounds.emplace_back();
    line.number = ++number;
    line.start = round.start;
    line.end = round.end ? *round.end : -1;
    line.winner = round.winner.view();
    if (line.winner.empty()) {
      if (GamePlayer* p = player(round.winnerSlot)) line.winner = p->name;
    }
  }
}

}  // namespace

GameView ViewOfStoredGame(const StoredGame& stored) {
  GameView view = site::ViewOfRecord(stored.record, stored.number);
  for (GamePlayer& p : view.players) {
    const auto slot = static_cast<std::size_t>(p.slot);
    if (!stored.names[slot].empty()) p.name = stored.names[slot];
    p.key.id = stored.playerIds[slot];
    p.bot = stored.bots[slot];
  }
  // Which foreign means end a life (a team switch does not).
  std::vector<bool> deaths;
  for (const std::string& name : stored.foreignMods) deaths.push_back(site::MeansIsDeath(name));
  AddForeign(stored, deaths, view);
  // "2026-12-24 21:05:09" to the minute; a date from the run's clock is the
  // time the run read the game's end, marked as about.
  if (stored.date.size() >= 16) {
    view.summary.started = (stored.dateApproximate ? "~" : "") + stored.date.substr(0, 16);
  }
  if (view.teamGame && stored.redScore && stored.blueScore) {
    view.summary.redScore = *stored.redScore;
    view.summary.blueScore = *stored.blueScore;
  }
  site::SetWinner(view);
  AddUrbanTerror(stored, view);

  // Frags over time: +1 for a kill of another player, -1 for a suicide or a
  // death without a killer (the world's number is no player slot). A foreign
  // means that ends no life (a team switch) counts nothing.
  std::map<int, int> frags;
  const double start = stored.record.startTime;
  for (const KillEvent& kill : stored.kills) {
    if (kill.foreign != 0 && (kill.foreign - 1u >= deaths.size() || !deaths[kill.foreign - 1u]))
      continue;
    const bool killerIsPlayer = kill.killer >= kFirstSlot && kill.killer <= kLastSlot;
    int slot = -1, change = 0;
    if (killerIsPlayer && kill.killer != kill.victim) {
      slot = kill.killer;
      change = 1;
    } else if (kill.victim >= kFirstSlot && kill.victim <= kLastSlot) {
      slot = kill.victim;
      change = -1;
    }
    if (slot < 0 || !stored.record.players[slot].inUse) continue;
    const int now = frags[slot] += change;
    const double minute = kill.time >= start ? (kill.time - start) / 60.0 : 0.0;
    view.scoreSteps.push_back({slot, minute, now});
  }
  return view;
}

void AddStoredChat(const std::vector<ChatEvent>& chat, std::uint32_t startTime, GameView& view) {
  view.chat.clear();
  view.chat.reserve(chat.size());
  for (const ChatEvent& line : chat) {
    // A line before the game's start (between two games) shows 0:00.
    const std::uint32_t seconds = line.time > startTime ? line.time - startTime : 0;
    std::string time = std::to_string(seconds / 60) + ":";
    time += static_cast<char>('0' + seconds % 60 / 10);
    time += static_cast<char>('0' + seconds % 10);
    view.chat.push_back(
        {std::move(time), std::string(line.name.view()), std::string(line.text.view()), line.team});
  }
}

}  // namespace zrp::store
