/*
 * Turns a stored game record into the view the pages are built from, and works out from a view who
 * won. ViewOfRecord copies the game's own fields, then appends one player for each slot in use,
 * then fills the kill matrix and the weapon and item totals from those slots. Team scores and
 * winner come last, since both are computed from the finished players and the game's flags. In a
 * tournament the winner is taken from DuelOf, which first picks the two duellists.
 */
#include "site/record_view.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/text.h"
#include "site/html_text.h"

namespace zrp::site {

// Splits the players into those with a server score and those who have none and are not
// spectators, sorts each list best first and takes the first two of the lists joined. A server
// score thus counts even for a player marked as a spectator. The sorts are stable, so equals keep
// their order in view.players.
Duel DuelOf(const GameView& view) {
  std::vector<int> scored, others;
  for (std::size_t i = 0; i < view.players.size(); ++i) {
    const GamePlayer& p = view.players[i];
    if (p.serverScore) {
      scored.push_back(static_cast<int>(i));
    } else if (!p.spectator) {
      others.push_back(static_cast<int>(i));
    }
  }
  auto player = [&](int i) -> const GamePlayer& {
    return view.players[static_cast<std::size_t>(i)];
  };
  std::stable_sort(scored.begin(), scored.end(),
                   [&](int a, int b) { return *player(a).serverScore > *player(b).serverScore; });
  std::stable_sort(others.begin(), others.end(),
                   [&](int a, int b) { return player(a).seconds > player(b).seconds; });
  std::vector<int> pair;
  for (int i : scored) {
    if (pair.size() < 2) pair.push_back(i);
  }
  for (int i : others) {
    if (pair.size() < 2) pair.push_back(i);
  }
  Duel duel;
  if (pair.empty()) return duel;
  duel.first = pair[0];
  // A lone duellist wins unopposed, and second stays -1.
  if (pair.size() < 2) {
    duel.winner = duel.first;
    return duel;
  }
  duel.second = pair[1];
  const GamePlayer& a = player(duel.first);
  const GamePlayer& b = player(duel.second);
  // Both duellists are measured on one scale: when only one has a server score, both fall back to
  // score or frags.
  auto value = [&](const GamePlayer& p) {
    if (a.serverScore && b.serverScore) return *p.serverScore;
    return view.hasScores ? p.score : p.frags;
  };
  if (value(a) != value(b)) duel.winner = value(a) > value(b) ? duel.first : duel.second;
  return duel;
}

void SetWinner(GameView& view) {
  view.summary.winner.clear();
  if (view.teamGame || view.players.empty()) return;
  if (view.tournament) {
    const Duel duel = DuelOf(view);
    if (duel.winner >= 0)
      view.summary.winner = view.players[static_cast<std::size_t>(duel.winner)].name;
    return;
  }
  const GamePlayer* best = nullptr;
  bool tie = false;
  for (const GamePlayer& p : view.players) {
    const int v = view.hasScores ? p.score : p.frags;
    const int b = best ? (view.hasScores ? best->score : best->frags) : 0;
    // The test of best lets the first player in even with a value below 0. A new best clears the
    // tie: 10, 10, 12 is won by the third player, while 12, 10, 12 ends tied.
    if (!best || v > b) {
      best = &p;
      tie = false;
    } else if (v == b) {
      tie = true;
    }
  }
  if (!tie) view.summary.winner = best->name;
}

void AddWeapon(std::vector<WeaponCount>& into, const WeaponCount& w) {
  for (WeaponCount& have : into) {
    if (have.weapon == w.weapon) {
      have.kills += w.kills;
      have.deaths += w.deaths;
      return;
    }
  }
  into.push_back(w);
}

void SetTeamScoresOfPlayers(GameView& view) {
  GameSummary& s = view.summary;
  // Resetting first leaves a game without teams at 0 to 0 and keeps a second call from counting
  // the points twice.
  s.redScore = s.blueScore = 0;
  if (!s.teamGame) return;
  for (const GamePlayer& p : view.players) {
    const int points = view.ctf ? p.flagCaptures : p.frags;
    if (p.team == 1) s.redScore += points;
    if (p.team == 2) s.blueScore += points;
  }
}

std::string GameFolderName(std::int64_t number) {
  // Game 42 gives 00000042.LOG.
  return std::string(ZeroPadded(static_cast<unsigned long long>(number), 8).view()) + ".LOG";
}

GameView ViewOfRecord(const GameRecord& game, std::int64_t number) {
  GameView view;
  GameSummary& s = view.summary;
  s.number = number;
  s.dir = GameFolderName(number);
  s.server = std::string(game.serverName.view());
  s.map = std::string(game.mapName.view());
  // The stored game type is escaped for the classic pages already.
  std::string type(game.gameType.view());
  if (type == "&lt;UNKNOWN MATCH&gt;") type = "<UNKNOWN MATCH>";
  s.gameType = type;
  // A record that ends before it starts gets the length 0, not a negative one.
  s.durationSeconds = game.endTime >= game.startTime ? game.endTime - game.startTime : 0;
  s.teamGame = game.isTeamGame || game.isCTF;
  view.hasScores = game.hasScores;
  view.teamGame = s.teamGame;
  view.ctf = game.isCTF;
  view.tournament = game.isTournament;
  for (int t = 1; t <= 2; ++t) view.teamNames[t] = std::string(game.teamNames[t].view());

  // The slots in use, in slot order (a fixed array: the record has 49).
  std::array<int, kLastSlot + 1> inUse{};
  std::size_t used = 0;
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    const PlayerRecord& p = game.players[slot];
    if (!p.inUse) continue;
    // inUse and view.players grow together, so the same index means the same player in both; the
    // kill matrix below depends on that.
    inUse[used++] = slot;
    GamePlayer g;
    g.slot = slot;
    g.name = std::string(p.name.view());
    // Team 3 becomes the spectator flag with team 0, so spectators add to neither team's score.
    g.team = p.team <= 2 ? p.team : 0;
    g.spectator = p.team == 3;
    int kills = 0, deaths = 0, suicides = 0;
    // Kills and suicides are summed from 1, deaths only from kFirstKillMod. With 12 kills and 3
    // suicides a player has 9 frags; with suicides alone his frags are negative.
    for (int m = 1; m <= kModCount; ++m) {
      kills += p.killsByMod[m];
      suicides += p.suicidesByMod[m];
      if (m >= kFirstKillMod) deaths += p.deathsByMod[m];
    }
    g.frags = kills - suicides;
    g.deaths = deaths;
    g.suicides = suicides;
    g.score = p.score;
    g.ping = p.ping;
    g.seconds = p.beginTime != 0 && p.leaveTime >= p.beginTime ? p.leaveTime - p.beginTime : 0;
    g.flagTakes = p.flagTakes;
    g.flagCaptures = p.flagCaptures;
    g.flagSaves = p.flagSaves;
    g.flagLosses = p.flagLosses;
    // The record counts medals from 1, the view from 0.
    for (int m = 1; m <= kMedalCount; ++m) g.medals[static_cast<std::size_t>(m - 1)] = p.medals[m];
    for (int m = kFirstKillMod; m <= kModCount; ++m) {
      if (p.killsByMod[m] != 0 || p.deathsByMod[m] != 0) {
        g.weapons.push_back(
            {std::string(ModTable(m).displayName), p.killsByMod[m], p.deathsByMod[m]});
      }
    }
    g.model = std::string(p.model.view());
    for (int m = 1; m <= kModCount; ++m) {
      if (p.suicidesByMod[m] > 0) {
        g.suicideKinds.push_back({std::string(ModTable(m).displayName), p.suicidesByMod[m]});
      }
    }
    // The flags are counted as takes, not as pickups.
    for (int item = 1; item < kItemRedFlag; ++item) {
      if (p.itemPickups[item] != 0) {
        g.items.push_back({std::string(ItemTable(item).displayName), p.itemPickups[item]});
      }
    }
    for (int other = kFirstSlot; other <= kLastSlot; ++other) {
      if (other == slot) continue;
      g.tournamentGames += p.tournamentGames[other];
      g.tournamentWins += p.tournamentWins[other];
    }
    view.players.push_back(g);
  }
  s.players = static_cast<int>(view.players.size());

  const std::span<const int> slots(inUse.data(), used);
  view.kills.assign(slots.size(), std::vector<int>(slots.size(), 0));
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // Rows and columns are positions in view.players, not slots: kills[i][j] is what player i did
    // to player j. The diagonal stays 0.
    for (std::size_t j = 0; j < slots.size(); ++j) {
      if (i != j) view.kills[i][j] = game.players[slots[i]].killsByPlayer[slots[j]];
    }
  }
  // The game's weapon rows carry kills only; their deaths stay 0, unlike in the players' own rows.
  for (int m = kFirstKillMod; m <= kModCount; ++m) {
    WeaponCount w{std::string(ModTable(m).displayName), 0, 0};
    for (int slot : slots) w.kills += game.players[slot].killsByMod[m];
    if (w.kills > 0) view.weapons.push_back(w);
  }

  // The totals run up to kItemCount and do not stop at kItemRedFlag as each player's own list
  // does.
  for (int item = 1; item <= kItemCount; ++item) {
    CountRow row{std::string(ItemTable(item).displayName), 0};
    for (int slot : slots) row.count += game.players[slot].itemPickups[item];
    if (row.count != 0) view.items.push_back(row);
  }

  SetTeamScoresOfPlayers(view);
  SetWinner(view);
  return view;
}

}  // namespace zrp::site
