// The byte layout of the games database "DB\GAMES.QDB".
//
// All integers are little-endian; there is no alignment and no padding.
//
//   file          := file_header game_block{file_header.count} [tail]
//   file_header   := magic:uint16 (= 210, bytes D2 00)  count:uint16
//   game_block    := game_header player_record{game_header.playerCount}
//   game_header   := 188 bytes, fields in header_layout below
//   player_record := 703 bytes, fields in player_layout below
//   string[N]     := length:u8 (0..N)  chars:u8{N}
//   bool          := u8 (0 = false, 1 = true)
//
// Game blocks start at offset 4 and follow one another without gaps, oldest
// first; a block is 188 + 703 * playerCount bytes (playerCount 0..49). The
// count in the file header, not the file's size, says how many blocks there
// are: bytes past the counted blocks (the tail of an append that never
// committed) are not part of the file's content.
//
// Writers put zeros in a string's bytes after its length and in the 13
// reserved bytes of the game header (once the game directory name); readers
// ignore both, and read a length byte above N as N.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "model/game_record.h"
#include "model/tables.h"
#include "platform/text.h"

namespace zrp {

namespace file_layout {
inline constexpr std::size_t kMagic = 0, kMagicSize = 2;
inline constexpr std::size_t kCount = 2, kCountSize = 2;
inline constexpr std::size_t kSize = 4;
inline constexpr std::size_t kFirstBlock = kSize;
static_assert(kMagic + kMagicSize == kCount && kCount + kCountSize == kSize);
}  // namespace file_layout

namespace player_layout {
inline constexpr std::size_t kSlotNumber = 0, kSlotNumberSize = 1;
inline constexpr std::size_t kName = 1, kNameCapacity = 20, kNameSize = 1 + kNameCapacity;
inline constexpr std::size_t kKillsByMod = 22, kKillsByModSize = 2 * kModCount;
inline constexpr std::size_t kDeathsByMod = 70, kDeathsByModSize = 2 * kModCount;
inline constexpr std::size_t kSuicidesByMod = 118, kSuicidesByModSize = 2 * kModCount;
inline constexpr std::size_t kPerSlotSize = 2 * (kLastSlot - kWorldSlot + 1);
inline constexpr std::size_t kDeathsByPlayer = 166, kDeathsByPlayerSize = kPerSlotSize;
inline constexpr std::size_t kKillsByPlayer = 266, kKillsByPlayerSize = kPerSlotSize;
inline constexpr std::size_t kTournamentGames = 366, kTournamentGamesSize = kPerSlotSize;
inline constexpr std::size_t kTournamentWins = 466, kTournamentWinsSize = kPerSlotSize;
inline constexpr std::size_t kItemPickups = 566, kItemPickupsSize = 2 * kItemCount;
inline constexpr std::size_t kBeginTime = 662, kBeginTimeSize = 2;
inline constexpr std::size_t kLeaveTime = 664, kLeaveTimeSize = 2;
inline constexpr std::size_t kTeam = 666, kTeamSize = 1;
inline constexpr std::size_t kModel = 667, kModelCapacity = 15, kModelSize = 1 + kModelCapacity;
inline constexpr std::size_t kFlagTakes = 683, kFlagTakesSize = 2;
inline constexpr std::size_t kFlagCaptures = 685, kFlagCapturesSize = 2;
inline constexpr std::size_t kFlagSaves = 687, kFlagSavesSize = 2;
inline constexpr std::size_t kFlagLosses = 689, kFlagLossesSize = 2;
inline constexpr std::size_t kScore = 691, kScoreSize = 2;
inline constexpr std::size_t kPing = 693, kPingSize = 2;
inline constexpr std::size_t kCarriedFlag = 695, kCarriedFlagSize = 1;
inline constexpr std::size_t kMedals = 696, kMedalsSize = kMedalCount;
inline constexpr std::size_t kInUse = 702, kInUseSize = 1;
inline constexpr std::size_t kSize = 703;

static_assert(kSlotNumber + kSlotNumberSize == kName);
static_assert(kName + kNameSize == kKillsByMod);
static_assert(kKillsByMod + kKillsByModSize == kDeathsByMod);
static_assert(kDeathsByMod + kDeathsByModSize == kSuicidesByMod);
static_assert(kSuicidesByMod + kSuicidesByModSize == kDeathsByPlayer);
static_assert(kDeathsByPlayer + kDeathsByPlayerSize == kKillsByPlayer);
static_assert(kKillsByPlayer + kKillsByPlayerSize == kTournamentGames);
static_assert(kTournamentGames + kTournamentGamesSize == kTournamentWins);
static_assert(kTournamentWins + kTournamentWinsSize == kItemPickups);
static_assert(kItemPickups + kItemPickupsSize == kBeginTime);
static_assert(kBeginTime + kBeginTimeSize == kLeaveTime);
static_assert(kLeaveTime + kLeaveTimeSize == kTeam);
static_assert(kTeam + kTeamSize == kModel);
static_assert(kModel + kModelSize == kFlagTakes);
static_assert(kFlagTakes + kFlagTakesSize == kFlagCaptures);
static_assert(kFlagCaptures + kFlagCapturesSize == kFlagSaves);
static_assert(kFlagSaves + kFlagSavesSize == kFlagLosses);
static_assert(kFlagLosses + kFlagLossesSize == kScore);
static_assert(kScore + kScoreSize == kPing);
static_assert(kPing + kPingSize == kCarriedFlag);
static_assert(kCarriedFlag + kCarriedFlagSize == kMedals);
static_assert(kMedals + kMedalsSize == kInUse);
static_assert(kInUse + kInUseSize == kSize);
static_assert(kNameCapacity == decltype(PlayerRecord::name)::kCapacity);
static_assert(kModelCapacity == decltype(PlayerRecord::model)::kCapacity);
}  // namespace player_layout

namespace header_layout {
inline constexpr std::size_t kPlayerCount = 0, kPlayerCountSize = 1;
inline constexpr std::size_t kStartTime = 1, kStartTimeSize = 2;
inline constexpr std::size_t kEndTime = 3, kEndTimeSize = 2;
inline constexpr std::size_t kDurationMinutes = 5, kDurationMinutesSize = 2;
inline constexpr std::size_t kLimitCapacity = 3;
inline constexpr std::size_t kFragLimit = 7, kFragLimitSize = 1 + kLimitCapacity;
inline constexpr std::size_t kCaptureLimit = 11, kCaptureLimitSize = 1 + kLimitCapacity;
inline constexpr std::size_t kTimeLimit = 15, kTimeLimitSize = 1 + kLimitCapacity;
inline constexpr std::size_t kGameType = 19, kGameTypeCapacity = 40,
                             kGameTypeSize = 1 + kGameTypeCapacity;
inline constexpr std::size_t kServerName = 60, kServerNameCapacity = 40,
                             kServerNameSize = 1 + kServerNameCapacity;
inline constexpr std::size_t kTeamNameCapacity = 25;
inline constexpr std::size_t kRedTeam = 101, kRedTeamSize = 1 + kTeamNameCapacity;
inline constexpr std::size_t kBlueTeam = 127, kBlueTeamSize = 1 + kTeamNameCapacity;
inline constexpr std::size_t kMapName = 153, kMapNameCapacity = 15,
                             kMapNameSize = 1 + kMapNameCapacity;
// Once the game's directory name (string[12]); always written as zeros.
inline constexpr std::size_t kReserved = 169, kReservedSize = 13;
inline constexpr std::size_t kHasChatLog = 182;
inline constexpr std::size_t kIsCTF = 183;
inline constexpr std::size_t kIsOneFlagCTF = 184;
inline constexpr std::size_t kIsTournament = 185;
inline constexpr std::size_t kHasScores = 186;
inline constexpr std::size_t kIsTeamGame = 187;
inline constexpr std::size_t kFlagSize = 1;
inline constexpr std::size_t kSize = 188;

static_assert(kPlayerCount + kPlayerCountSize == kStartTime);
static_assert(kStartTime + kStartTimeSize == kEndTime);
static_assert(kEndTime + kEndTimeSize == kDurationMinutes);
static_assert(kDurationMinutes + kDurationMinutesSize == kFragLimit);
static_assert(kFragLimit + kFragLimitSize == kCaptureLimit);
static_assert(kCaptureLimit + kCaptureLimitSize == kTimeLimit);
static_assert(kTimeLimit + kTimeLimitSize == kGameType);
static_assert(kGameType + kGameTypeSize == kServerName);
static_assert(kServerName + kServerNameSize == kRedTeam);
static_assert(kRedTeam + kRedTeamSize == kBlueTeam);
static_assert(kBlueTeam + kBlueTeamSize == kMapName);
static_assert(kMapName + kMapNameSize == kReserved);
static_assert(kReserved + kReservedSize == kHasChatLog);
static_assert(kHasChatLog + kFlagSize == kIsCTF && kIsCTF + kFlagSize == kIsOneFlagCTF);
static_assert(kIsOneFlagCTF + kFlagSize == kIsTournament &&
              kIsTournament + kFlagSize == kHasScores);
static_assert(kHasScores + kFlagSize == kIsTeamGame && kIsTeamGame + kFlagSize == kSize);
}  // namespace header_layout

inline constexpr std::size_t kPlayerRecordSize = player_layout::kSize;
inline constexpr std::size_t kGameHeaderSize = header_layout::kSize;
inline constexpr std::size_t kFileHeaderSize = file_layout::kSize;
// A block holds the records of the slots 0..48 at most.
inline constexpr unsigned kMaxStoredPlayers = kLastSlot - kFirstSlot + 1;
inline constexpr std::uint16_t kMaxStoredGames = 65535;
// From this count on a run warns how many games are left.
inline constexpr std::uint16_t kDatabaseWarnFrom = 60000;

// The length of a game block with `playerCount` records.
constexpr std::uint64_t GameBlockSize(unsigned playerCount) {
  return kGameHeaderSize + std::uint64_t{kPlayerRecordSize} * playerCount;
}
inline constexpr std::size_t kMaxGameBlockSize = GameBlockSize(kMaxStoredPlayers);

struct FileHeader {
  std::uint16_t magic = 0;
  std::uint16_t count = 0;
};

// The summary stored ahead of a game's player records: the game's carried
// fields (their texts cut to their fields when encoded, and no longer than
// their fields when decoded), its team names and flags.
struct GameHeader : GameCarry {
  std::uint8_t playerCount = 0;
  ShortString<header_layout::kTeamNameCapacity> redTeam;
  ShortString<header_layout::kTeamNameCapacity> blueTeam;
  bool hasChatLog = false;
  bool isCTF = false;
  bool isOneFlagCTF = false;
  bool isTournament = false;
  bool hasScores = false;
  bool isTeamGame = false;
};

void EncodeFileHeader(const FileHeader& header, std::span<std::uint8_t, kFileHeaderSize> out);
FileHeader DecodeFileHeader(std::span<const std::uint8_t, kFileHeaderSize> in);

void EncodePlayerRecord(const PlayerRecord& record, std::span<std::uint8_t, kPlayerRecordSize> out);
// Overwrites every field of `record`.
void DecodePlayerRecord(std::span<const std::uint8_t, kPlayerRecordSize> in, PlayerRecord& record);

void EncodeGameHeader(const GameHeader& header, std::span<std::uint8_t, kGameHeaderSize> out);
GameHeader DecodeGameHeader(std::span<const std::uint8_t, kGameHeaderSize> in);

// The header that stores `game`: texts cut to their fields, playerCount the
// number of slots 0..48 in use.
GameHeader GameHeaderOf(const GameRecord& game);
// Copies the stored times, texts and flags back into `game` (not the
// players).
void RestoreGameHeader(const GameHeader& header, GameRecord& game);

}  // namespace zrp
