// The game being read from the log or restored from the games database: 50
// player slots (-1 = the world, 0..48 = client numbers), the game's texts,
// times and flags, and the per-run list of games written.
#pragma once

#include <cstdint>
#include <vector>

#include "model/game_list.h"
#include "model/indexed_array.h"
#include "model/tables.h"
#include "platform/text.h"

namespace zrp {

inline constexpr int kWorldSlot = -1;
inline constexpr int kFirstSlot = 0;
inline constexpr int kLastSlot = 48;

// One slot. The fields are those of the 703-byte stored record; its byte
// layout lives with the games database's format.
struct PlayerRecord {
  std::uint8_t slotNumber = 0;
  ShortString<20> name;
  IndexedArray<std::int16_t, 1, kModCount> killsByMod;
  IndexedArray<std::int16_t, 1, kModCount> deathsByMod;
  IndexedArray<std::int16_t, 1, kModCount> suicidesByMod;
  IndexedArray<std::uint16_t, kWorldSlot, kLastSlot> deathsByPlayer;
  IndexedArray<std::uint16_t, kWorldSlot, kLastSlot> killsByPlayer;
  IndexedArray<std::uint16_t, kWorldSlot, kLastSlot> tournamentGames;
  IndexedArray<std::uint16_t, kWorldSlot, kLastSlot> tournamentWins;
  IndexedArray<std::uint16_t, 1, kItemCount> itemPickups;
  std::uint16_t beginTime = 0;
  std::uint16_t leaveTime = 0;
  std::uint8_t team = 0;
  ShortString<15> model;
  std::uint16_t flagTakes = 0;
  std::uint16_t flagCaptures = 0;
  std::uint16_t flagSaves = 0;
  std::uint16_t flagLosses = 0;
  std::int16_t score = 0;
  std::int16_t ping = 0;
  std::uint8_t carriedFlag = 0;  // 0 none, 1 red, 2 blue, 255 neutral
  IndexedArray<std::uint8_t, 1, kMedalCount> medals;
  std::uint8_t inUse = 0;
};

inline constexpr std::uint8_t kNeutralFlagCarried = 255;

// Counters of a player record grow by one and wrap at their width.
template <typename T>
inline void Bump(T& counter) {
  counter = static_cast<T>(counter + 1);
}

// What a game record keeps from one game to the next (ResetGame leaves it):
// a game whose log gives no start line takes these from the one before. The
// record, the commit record's marks (run/commit_record.h) and the games
// database's game header (database/games_format.h) are all made of this one
// description; a field added here reaches each of them (and their byte
// layouts, which say where it goes).
struct GameCarry {
  // Seconds on the log's clock, held at 65,535: the games database's width,
  // which the classic pages read.
  std::uint16_t startTime = 0;
  std::uint16_t endTime = 0;
  std::uint16_t durationMinutes = 0;
  // The same start and end in full seconds (startTime and endTime are these
  // held at 65,535): what the store and the modern site read.
  std::uint32_t fullStartTime = 0;
  std::uint32_t fullEndTime = 0;
  Text mapName;
  Text fragLimit;
  Text captureLimit;
  Text timeLimit;
  Text gameType;
  Text serverName;

  friend bool operator==(const GameCarry&, const GameCarry&) = default;
};

// A time in full seconds as the 16-bit fields hold it.
inline std::uint16_t HeldSeconds(std::uint32_t seconds) {
  return static_cast<std::uint16_t>(seconds < 65535 ? seconds : 65535);
}

// The start and end of `carry` in full seconds. A full time is never below
// its 16-bit one: a record whose full times nobody set (one put together by
// hand) gives its 16-bit ones.
inline std::uint32_t FullStart(const GameCarry& carry) {
  return carry.fullStartTime > carry.startTime ? carry.fullStartTime : carry.startTime;
}
inline std::uint32_t FullEnd(const GameCarry& carry) {
  return carry.fullEndTime > carry.endTime ? carry.fullEndTime : carry.endTime;
}

// Calls `time` on each 16-bit time of `carry` (start, end, duration), then
// `fullTime` on each full one (start, end) and then `text` on each text (map
// name, frag, capture and time limit, game type, server name): the order in
// which a mark of the commit record stores them.
template <typename Carry, typename TimeField, typename FullTimeField, typename TextField>
void ForEachCarriedField(Carry& carry, TimeField&& time, FullTimeField&& fullTime,
                         TextField&& text) {
  time(carry.startTime);
  time(carry.endTime);
  time(carry.durationMinutes);
  fullTime(carry.fullStartTime);
  fullTime(carry.fullEndTime);
  text(carry.mapName);
  text(carry.fragLimit);
  text(carry.captureLimit);
  text(carry.timeLimit);
  text(carry.gameType);
  text(carry.serverName);
}

struct GameRecord : GameCarry {
  IndexedArray<ShortString<25>, 1, 2> teamNames;
  IndexedArray<PlayerRecord, kWorldSlot, kLastSlot> players;
  PlayerRecord recordBuffer;
  std::int32_t lineNumber = 0;
  bool hasChatLog = false;
  bool isTeamGame = false;
  bool isTournament = false;
  bool isCTF = false;
  bool hasScores = false;
  bool isOneFlagCTF = false;
  // A game start line has been handled since the last reset (an end line
  // that comes before any game start and with no slot in use ends nothing).
  bool sawGameStart = false;
  // How many times ResetGame has cleared this record (a reader can tell that a
  // line ended a game).
  std::uint32_t resets = 0;
  // Entry k (from 1) describes game number k of the run; grows as needed.
  GameList gameList;
};

// The carried fields of `game`, and the same set back into it.
inline GameCarry CarryOf(const GameRecord& game) { return static_cast<const GameCarry&>(game); }
inline void RestoreCarry(const GameCarry& carry, GameRecord& game) {
  static_cast<GameCarry&>(game) = carry;
}

// Every slot zeroed and renumbered; the rest of the game stays.
void ClearSlots(GameRecord& game);

// The game proper starts with the players who are there: each slot in use
// that has not been left keeps its name, team and model, and its stay
// begins at time 0 when it had begun; every count starts afresh and every
// other slot is zeroed (as ClearSlots does).
void RestartSlots(GameRecord& game);

// Clears the game for the next one: every slot zeroed and renumbered, team
// names and the six flags cleared. Times, texts, the record
// buffer, the game list and the line counter stay.
void ResetGame(GameRecord& game);

}  // namespace zrp
