/*
 * Empties a game record in place; ResetGame clears fields by name, so one it does not name carries
 * over.
 */
#include "model/game_record.h"

namespace zrp {

void ClearSlots(GameRecord& game) {
  for (int slot = kWorldSlot; slot <= kLastSlot; ++slot) {
    game.players[slot] = PlayerRecord{};
    // The world slot keeps number 0: -1 does not fit the unsigned byte.
    if (slot >= kFirstSlot) game.players[slot].slotNumber = static_cast<std::uint8_t>(slot);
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
