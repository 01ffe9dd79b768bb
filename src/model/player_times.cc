// ClientBegin and ClientDisconnect: the times at which a player's stay in the
// game begins and ends.
#include <string_view>

#include "model/line_fields.h"
#include "model/parsers.h"

namespace zrp {

namespace {

// The time of `line`, 0 counting as 1 second (0 means "not set" in
// beginTime and leaveTime), and the client number of the 2 characters after
// `marker` (0 when they are no number).
struct PlayerTime {
  std::int32_t client = 0;
  std::uint16_t seconds = 0;
};

PlayerTime ReadPlayerTime(LineView line, std::string_view marker) {
  PlayerTime result;
  ToInt(WindowAfter(line.text, marker, 2), &result.client);
  result.seconds = line.seconds == 0 ? 1 : line.seconds;
  return result;
}

}  // namespace

void ParseClientBegin(GameRecord& game, LineView line) {
  PlayerTime time = ReadPlayerTime(line, "ClientBegin: ");
  // A client outside the slots (a server of more than 49 clients) is no
  // player of the model.
  if (!IsPlayerSlot(time.client)) return;
  PlayerRecord& player = game.players[time.client];
  player.beginTime = time.seconds;
  player.inUse = 1;
}

void ParseClientDisconnect(GameRecord& game, LineView line) {
  PlayerTime time = ReadPlayerTime(line, "ClientDisconnect: ");
  if (!IsPlayerSlot(time.client)) return;
  PlayerRecord& player = game.players[time.client];
  player.leaveTime = time.seconds;
  player.inUse = 1;
}

}  // namespace zrp
