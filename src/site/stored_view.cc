#include "site/stored_view.h"

#include <map>
#include <string>
#include <vector>

#include "site/record_view.h"

namespace zrp::site {

GameView ViewOfStoredGame(const store::StoredGame& stored) {
  GameView view = ViewOfRecord(stored.record, stored.number);
  for (GamePlayer& p : view.players) {
    const auto slot = static_cast<std::size_t>(p.slot);
    if (!stored.names[slot].empty()) p.name = stored.names[slot];
    p.key.id = stored.playerIds[slot];
    p.bot = stored.bots[slot];
  }
  // "2026-12-24 21:05:09" to the minute; a date from the run's clock is the
  // time the run read the game's end, marked as about.
  if (stored.date.size() >= 16) {
    view.summary.started = (stored.dateApproximate ? "~" : "") + stored.date.substr(0, 16);
  }
  if (view.teamGame && stored.redScore && stored.blueScore) {
    view.summary.redScore = *stored.redScore;
    view.summary.blueScore = *stored.blueScore;
  }
  SetWinner(view);

  // Frags over time: +1 for a kill of another player, -1 for a suicide or a
  // death without a killer (the world's number is no player slot).
  std::map<int, int> frags;
  const double start = stored.record.startTime;
  for (const store::KillEvent& kill : stored.kills) {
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

void AddStoredChat(const std::vector<store::ChatEvent>& chat, std::uint32_t startTime,
                   GameView& view) {
  view.chat.clear();
  view.chat.reserve(chat.size());
  for (const store::ChatEvent& line : chat) {
    // A line before the game's start (between two games) shows 0:00.
    const std::uint32_t seconds = line.time > startTime ? line.time - startTime : 0;
    std::string time = std::to_string(seconds / 60) + ":";
    time += static_cast<char>('0' + seconds % 60 / 10);
    time += static_cast<char>('0' + seconds % 10);
    view.chat.push_back({std::move(time), std::string(line.name.view()), std::string(line.text.view()),
                         line.team});
  }
}

}  // namespace zrp::site
