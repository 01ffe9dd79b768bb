// A game read back from the store as a game view: the record's view with
// what only the store keeps laid over it (whole names, players across games,
// bots, the date, the log's team scores, and each player's frags over the
// game from the kill events).
#pragma once

#include <cstdint>
#include <vector>

#include "site/views.h"
#include "store/game_reader.h"

namespace zrp::store {

site::GameView ViewOfStoredGame(const StoredGame& game);

// The game's stored chat lines as the view's chat, each at its time into the
// game that started at `startTime` on the log clock.
void AddStoredChat(const std::vector<ChatEvent>& chat, std::uint32_t startTime,
                   site::GameView& view);

}  // namespace zrp::store
