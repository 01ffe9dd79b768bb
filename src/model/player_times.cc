// ClientBegin and ClientDisconnect: the times at which a player's stay in the
// game begins and ends.
#include <string_view>

#include "model/parsers.h"
#include "model/slots.h"

namespace zrp {

namespace {

// The time of the event, 0 counting as 1 second (0 means "not set" in
// beginTime and leaveTime).
std::uint16_t StayTime(const LogEvent& event) { return event.seconds == 0 ? 1 : event.seconds; }

}  // namespace

void ParseClientBegin(GameRecord& game, const LogEvent& event) {
  const std::int32_t client = event.client.client;
  // A client outside the slots (a server of more than 49 clients) is no
  // player of the model.
  if (!IsPlayerSlot(client)) return;
  PlayerRecord& player = game.players[client];
  player.beginTime = StayTime(event);
  player.inUse = 1;
}

void ParseClientDisconnect(GameRecord& game, const LogEvent& event) {
  const std::int32_t client = event.client.client;
  if (!IsPlayerSlot(client)) return;
  PlayerRecord& player = game.players[client];
  player.leaveTime = StayTime(event);
  player.inUse = 1;
}

}  // namespace zrp
