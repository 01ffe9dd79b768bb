#include "model/game_record.h"

namespace zrp {

void ClearSlots(GameRecord& game) {
  for (int slot = kWorldSlot; slot <= kLastSlot; ++slot) {
    game.players[slot] = PlayerRecord{};
    // The world slot keeps number 0: -1 does not fit the unsigned byte.
    if (slot >= kFirstSlot) game.players[slot].slotNumber = static_cast<std::uint8_t>(slot);
  }
}

void RestartSlots(GameRecord& game) {
  for (int slot = kWorldSlot; slot <= kLastSlot; ++slot) {
    PlayerRecord& player = game.players[slot];
    // A player who left before the line is gone; one who only connected
    // may still begin later.
    const bool stays = slot >= kFirstSlot && player.inUse != 0 &&
                       !(player.leaveTime != 0 && player.leaveTime >= player.beginTime);
    PlayerRecord fresh;
    if (slot >= kFirstSlot) fresh.slotNumber = static_cast<std::uint8_t>(slot);
    if (stays) {
      fresh.name = player.name;
      fresh.team = player.team;
      fresh.model = player.model;
      fresh.inUse = player.inUse;
      // Time 0 of the restarted clock (0 itself means "not set").
      if (player.beginTime != 0) fresh.beginTime = 1;
    }
    player = fresh;
  }
}

void ResetGame(GameRecord& game) {
  ClearSlots(game);
  game.teamNames[1].clear();
  game.teamNames[2].clear();
  game.hasChatLog = false;
  game.isCTF = false;
  game.isOneFlagCTF = false;
  game.isTeamGame = false;
  game.isTournament = false;
  game.hasScores = false;
  game.sawGameStart = false;
  ++game.resets;
}

}  // namespace zrp
