#include "store/stored_view.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "site/labels.h"
#include "site/record_view.h"

namespace zrp::store {

using site::CountRow;
using site::GamePlayer;
using site::GameView;

namespace {

bool IsSlot(std::int32_t slot) { return slot >= kFirstSlot && slot <= kLastSlot; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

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
    if (suicides > 0) p.suicideKinds.push_back({labels[c.name], suicides});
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
    const int i = player(c.slot);
    if (i < 0 || c.name >= stored.foreignItems.size() || c.counts[0] == 0) continue;
    const std::string label = site::ItemLabel(stored.foreignItems[c.name]);
    view.players[static_cast<std::size_t>(i)].items.push_back({label, c.counts[0]});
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

// Adds one slot's counts into a person's, by label, keeping the first's order.
void AddCounts(std::vector<site::CountRow>& into, const std::vector<site::CountRow>& from) {
  for (const site::CountRow& row : from) {
    auto same = std::find_if(into.begin(), into.end(),
                             [&](const site::CountRow& r) { return r.label == row.label; });
    if (same == into.end()) {
      into.push_back(row);
    } else {
      same->count += row.count;
    }
  }
}

// One line per person: the slots that one person held (he reconnected) are
// summed into the line of the slot he played longest in, which names him;
// his team is the one he played longest in. `mainSlot` maps each slot to
// that line's slot.
void MergePersons(const StoredGame& stored, GameView& view,
                  std::array<int, kLastSlot + 1>& mainSlot) {
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
    mainSlot[static_cast<std::size_t>(slot)] = slot;
  const std::size_t n = view.players.size();
  auto person = [&](std::size_t i) {
    const auto slot = static_cast<std::size_t>(view.players[i].slot);
    // A slot stored before persons is a person of its own.
    return stored.persons[slot] != 0 ? stored.persons[slot] : -1 - view.players[i].slot;
  };
  std::vector<int> group(n, -1);  // index of the line each player goes to
  std::vector<GamePlayer> merged;
  std::vector<std::array<int, 4>> teamSeconds;
  for (std::size_t i = 0; i < n; ++i) {
    if (group[i] >= 0) continue;
    // The slot he played longest in; the later one on a tie.
    std::size_t main = i;
    for (std::size_t j = i; j < n; ++j) {
      if (person(j) != person(i)) continue;
      group[j] = static_cast<int>(merged.size());
      if (view.players[j].seconds >= view.players[main].seconds) main = j;
    }
    merged.push_back(view.players[main]);
    GamePlayer& m = merged.back();
    std::array<int, 4> byTeam{};
    for (std::size_t j = i; j < n; ++j) {
      if (group[j] != group[i]) continue;
      const GamePlayer& p = view.players[j];
      mainSlot[static_cast<std::size_t>(p.slot)] = m.slot;
      const int team = p.spectator ? 3 : p.team;
      if (p.timeKnown) byTeam[static_cast<std::size_t>(team)] += p.seconds;
      if (j == main) continue;
      m.bot = m.bot || p.bot;
      m.score += p.score;
      m.frags += p.frags;
      m.deaths += p.deaths;
      m.suicides += p.suicides;
      if (p.timeKnown) m.seconds += p.seconds;
      m.timeKnown = m.timeKnown || p.timeKnown;
      m.flagTakes += p.flagTakes;
      m.flagCaptures += p.flagCaptures;
      m.flagSaves += p.flagSaves;
      m.flagLosses += p.flagLosses;
      for (std::size_t k = 0; k < m.medals.size(); ++k)
        m.medals[k] = std::max(m.medals[k], p.medals[k]);
      for (const site::WeaponCount& w : p.weapons) site::AddWeapon(m.weapons, w);
      AddCounts(m.items, p.items);
      AddCounts(m.suicideKinds, p.suicideKinds);
      for (const site::AccuracyCount& a : p.accuracy) {
        auto same =
            std::find_if(m.accuracy.begin(), m.accuracy.end(),
                         [&](const site::AccuracyCount& b) { return b.weapon == a.weapon; });
        if (same == m.accuracy.end()) {
          m.accuracy.push_back(a);
        } else {
          same->shots += a.shots;
          same->hits += a.hits;
          same->kills += a.kills;
          same->deaths += a.deaths;
        }
      }
      if (p.hasDamage) {
        m.hasDamage = true;
        m.damageGiven += p.damageGiven;
        m.damageTaken += p.damageTaken;
      }
      if (p.serverScore && (!m.serverScore || *p.serverScore > *m.serverScore))
        m.serverScore = p.serverScore;
    }
    int team = m.spectator ? 3 : m.team;
    for (std::size_t t = 0; t < byTeam.size(); ++t) {
      if (byTeam[t] > byTeam[static_cast<std::size_t>(team)]) team = static_cast<int>(t);
    }
    m.spectator = team == 3;
    m.team = team == 3 ? 0 : team;
  }
  if (merged.size() == n) return;

  std::vector<std::vector<int>> kills(merged.size(), std::vector<int>(merged.size(), 0));
  for (std::size_t i = 0; i < view.kills.size() && i < n; ++i) {
    for (std::size_t j = 0; j < view.kills[i].size() && j < n; ++j) {
      const auto a = static_cast<std::size_t>(group[i]), b = static_cast<std::size_t>(group[j]);
      if (a != b) kills[a][b] += view.kills[i][j];
    }
  }
  view.players = std::move(merged);
  view.kills = std::move(kills);
  view.summary.players = static_cast<int>(view.players.size());
}

}  // namespace

namespace {

// Urban Terror's rounds, and each player's assists, hits per body region
// (all his victims together), fastest capture, kills and best streak, rounds
// won and flag events. A person's slots count on his line (`mainSlot`);
// `deaths` tells which foreign means end a life.
void AddUrbanTerror(const StoredGame& stored, const std::vector<bool>& deaths,
                    const std::array<int, kLastSlot + 1>& mainSlot, GameView& view) {
  // A game stored before the store said so is one when it has such rows.
  view.urbanTerror = stored.urbanTerror || !stored.hits.empty() || !stored.assists.empty() ||
                     !stored.rounds.empty() || !stored.captureTimes.empty() ||
                     !stored.flagActions.empty();
  if (!view.urbanTerror) return;
  std::map<int, GamePlayer*> bySlot;
  for (GamePlayer& p : view.players) bySlot[p.slot] = &p;
  auto player = [&](std::int32_t slot) -> GamePlayer* {
    if (!IsSlot(slot)) return nullptr;
    auto at = bySlot.find(mainSlot[static_cast<std::size_t>(slot)]);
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
  for (const FlagAction& flag : stored.flagActions) {
    GamePlayer* p = player(flag.slot);
    if (!p) continue;
    for (std::size_t a = 0; a < std::size(site::kFlagActions); ++a) {
      if (flag.action.view() == site::kFlagActions[a]) ++p->flagEvents[a];
    }
  }
  // Kills and streaks: a kill of another player adds to the killer's run, a
  // death of any kind ends the victim's; a means that ends no life (a team
  // switch) does neither.
  std::map<GamePlayer*, int> run;
  for (const KillEvent& kill : stored.kills) {
    if (kill.foreign != 0 && (kill.foreign - 1u >= deaths.size() || !deaths[kill.foreign - 1u]))
      continue;
    GamePlayer* killer = player(kill.killer);
    GamePlayer* victim = player(kill.victim);
    if (killer && victim && killer != victim) {
      ++killer->kills;
      killer->bestStreak = std::max(killer->bestStreak, ++run[killer]);
    }
    if (victim) run[victim] = 0;
  }
  int number = 0;
  for (const RoundRow& round : stored.rounds) {
    site::RoundLine& line = view.rounds.emplace_back();
    line.number = ++number;
    line.start = round.start;
    line.end = round.end ? *round.end : -1;
    line.winner = round.winner.view();
    // The winning side: a team as written, or a player in a mode without
    // teams.
    int team = 0;
    if (EqualsNoCase(line.winner, "Red")) team = 1;
    if (EqualsNoCase(line.winner, "Blue")) team = 2;
    for (GamePlayer& p : view.players) {
      if (team != 0 && p.team == team) ++p.roundsWon;
    }
    if (line.winner.empty()) {
      if (GamePlayer* p = player(round.winnerSlot)) {
        line.winner = p->name;
        ++p->roundsWon;
      }
    }
  }
}

// Each player's best run of kills of opponents without dying between, and
// who drew first blood, from the kill events in the log's order. A kill of
// a team mate or of himself (in another slot) is no kill of an opponent; any
// death, by a player or by the world, ends his run.
void AddStreaks(const StoredGame& stored, const std::vector<bool>& deaths,
                const std::array<int, kLastSlot + 1>& mainSlot, GameView& view) {
  std::array<int, kLastSlot + 1> run{}, best{};
  for (const KillEvent& kill : stored.kills) {
    if (kill.foreign != 0 && (kill.foreign - 1u >= deaths.size() || !deaths[kill.foreign - 1u]))
      continue;
    if (!IsSlot(kill.victim) || !stored.record.players[kill.victim].inUse) continue;
    const int victim = mainSlot[static_cast<std::size_t>(kill.victim)];
    run[static_cast<std::size_t>(victim)] = 0;
    if (!IsSlot(kill.killer) || !stored.record.players[kill.killer].inUse) continue;
    const int killer = mainSlot[static_cast<std::size_t>(kill.killer)];
    const bool mate = view.teamGame && kill.killerTeam > 0 && kill.killerTeam == kill.victimTeam;
    if (killer == victim || mate) continue;
    if (view.firstBlood < 0) view.firstBlood = killer;
    int& now = run[static_cast<std::size_t>(killer)];
    best[static_cast<std::size_t>(killer)] =
        std::max(best[static_cast<std::size_t>(killer)], ++now);
  }
  for (GamePlayer& p : view.players) p.bestStreak = best[static_cast<std::size_t>(p.slot)];
}

}  // namespace

GameView ViewOfStoredGame(const StoredGame& stored) {
  GameView view = site::ViewOfRecord(stored.record, stored.number);
  // The length that was played, in full seconds.
  view.summary.durationSeconds = static_cast<int>(
      std::min<std::uint32_t>(stored.lengthSeconds, std::numeric_limits<int>::max()));
  // One map is one map on the site, named as first seen.
  if (!stored.mapShown.empty()) view.summary.map = stored.mapShown;
  for (GamePlayer& p : view.players) {
    const auto slot = static_cast<std::size_t>(p.slot);
    if (!stored.names[slot].empty()) p.name = stored.names[slot];
    p.key.id = stored.playerIds[slot];
    p.bot = stored.bots[slot];
    p.timeKnown = stored.seconds[slot].has_value();
    p.seconds = stored.seconds[slot].value_or(0);
    p.serverScore = stored.serverScores[slot];
    if (const std::optional<DamageRow>& damage = stored.damage[slot]) {
      p.hasDamage = true;
      p.damageGiven = damage->given;
      p.damageTaken = damage->received;
    }
  }
  for (const AccuracyRow& row : stored.accuracy) {
    for (GamePlayer& p : view.players) {
      if (p.slot != row.slot) continue;
      p.accuracy.push_back(
          {std::string(row.weapon.view()), row.shots, row.hits, row.kills, row.deaths});
      break;
    }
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
  std::array<int, kLastSlot + 1> mainSlot;
  MergePersons(stored, view, mainSlot);
  site::SetWinner(view);
  if (stored.endedBy == "shutdown" || stored.endedBy == "cut") view.endedShort = stored.endedBy;
  AddUrbanTerror(stored, deaths, mainSlot, view);

  // Frags over time: +1 for a kill of another player, -1 for a suicide or a
  // death without a killer (the world's number is no player slot). A foreign
  // means that ends no life (a team switch) counts nothing.
  std::map<int, int> frags;
  const double start = stored.record.fullStartTime;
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
    // A person's slots are one line.
    slot = mainSlot[static_cast<std::size_t>(slot)];
    const int now = frags[slot] += change;
    const double minute = kill.time >= start ? (kill.time - start) / 60.0 : 0.0;
    view.scoreSteps.push_back({slot, minute, now});
  }
  AddStreaks(stored, deaths, mainSlot, view);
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
