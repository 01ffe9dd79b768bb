// The stored games read back one at a time, in game-number order: each as
// the game record the games database would restore, plus what only the
// store keeps (whole names, the merged player numbers, bots, the date, the
// log's team scores and the kill events). The modern site is built from it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/game_record.h"
#include "store/game_extras.h"
#include "store/store.h"

namespace zrp::store {

// A flag event of an Urban Terror game: who did it (-1 none) and what, as
// the store names it ("taken", "dropped", "returned", "captured").
struct FlagAction {
  std::int32_t slot = -1;
  ShortString<16> action;
};

struct StoredGame {
  std::uint32_t number = 0;
  // Slots, texts, times, flags and every count of the record; the medals as
  // stored (none for imported games). Its start and end are full
  // (fullStartTime, fullEndTime); its 16-bit times hold them at 65,535.
  GameRecord record;
  // The length that was played, in seconds (games.length_seconds).
  std::uint32_t lengthSeconds = 0;
  // The map as the store first met it, whatever the letter case of this
  // game's (record.mapName, as its log spells it).
  std::string mapShown;
  std::string serverKey;  // its server's SERVERKEY (empty for a game stored before keys)
  std::string date;       // "YYYY-MM-DD HH:MM:SS", empty when unknown
  bool dateApproximate = false;
  std::optional<std::int32_t> redScore, blueScore;
  bool imported = false;
  std::string endedBy;       // the games table's ended_by, empty when null
  bool urbanTerror = false;  // read by Urban Terror's rules
  // Per slot in use: the name as shown (whole), the player's number (after
  // the aliases' merges) and whether a bot plays it.
  std::array<std::string, kLastSlot + 1> names;
  std::array<std::int64_t, kLastSlot + 1> playerIds{};
  std::array<bool, kLastSlot + 1> bots{};
  // Per slot in use: its person of the game (slots of one person share it;
  // 0 for a game stored before persons, where each slot is one), its time
  // played (empty when unknown) and the score of its "score:" line.
  std::array<int, kLastSlot + 1> persons{};
  std::array<std::optional<std::int32_t>, kLastSlot + 1> seconds;
  std::array<std::optional<std::int32_t>, kLastSlot + 1> serverScores;
  std::vector<KillEvent> kills;  // in the order of the log
  // The accuracy lines' rows (per slot and weapon) and damage totals, where
  // the log had them.
  std::vector<AccuracyRow> accuracy;
  std::array<std::optional<DamageRow>, kLastSlot + 1> damage;
  // Means of death and items that the program's tables lack, by the names
  // the log gave them (KillEvent::foreign and ForeignCount::name index
  // these), and each player's counts of them: kills, deaths and suicides per
  // means, pickups per item.
  std::vector<std::string> foreignMods, foreignItems;
  std::vector<ForeignCount> modCounts, itemCounts;
  // Urban Terror's rows (none for a game of another kind).
  std::vector<HitCount> hits;
  std::vector<AssistEvent> assists;
  std::vector<RoundRow> rounds;
  std::vector<CaptureTime> captureTimes;
  std::vector<FlagAction> flagActions;  // in the order of the log
};

class GameReader {
 public:
  // Reads the games numbered `first` to `last` (those the games database
  // counts), of the store's server when it is shared (Store::SetServer).
  GameReader(Store& store, std::uint32_t last, std::uint32_t first = 1);
  ~GameReader();
  GameReader(const GameReader&) = delete;
  GameReader& operator=(const GameReader&) = delete;

  // The number of games Next gives.
  std::uint32_t Count();
  // The next game; false after the last.
  bool Next(StoredGame& game);

 private:
  struct Statements;
  // Urban Terror's rows of game `n`.
  void ReadUrbanTerror(std::int64_t n, StoredGame& out);
  Store& store_;
  std::uint32_t last_;
  std::uint32_t first_;
  std::unique_ptr<Statements> s_;
  bool started_ = false;
  // The names of the rows above the program's tables, by row.
  std::vector<std::pair<std::int64_t, std::string>> modNames_, itemNames_;
};

// The stored chat lines of one game at a time, in the order of the log (none
// for a game stored without them).
class ChatReader {
 public:
  explicit ChatReader(Store& store);
  ~ChatReader();
  ChatReader(const ChatReader&) = delete;
  ChatReader& operator=(const ChatReader&) = delete;

  // Replaces `chat` with the lines of game `number` (of the store's server
  // when it is shared).
  void Read(std::uint32_t number, std::vector<ChatEvent>& chat);

 private:
  std::unique_ptr<Statement> query_;
  std::string server_;  // the server of a shared store
};

}  // namespace zrp::store
