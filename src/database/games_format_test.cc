/*
 * Checks the database's byte layout from both sides: encoded bytes are inspected at their layout
 * offsets, and decoded structs are compared with what was stored. SamplePlayer supplies a filled
 * record to the player tests, and U16At and StringAt read the encoded bytes without the production
 * reader, so an error shared by encoder and decoder can still show. Further tests alter encoded
 * bytes by hand to see how the decoders treat long lengths and reserved bytes.
 */
#include "database/games_format.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace zrp {
namespace {

namespace P = player_layout;
namespace H = header_layout;

using PlayerBytes = std::array<std::uint8_t, kPlayerRecordSize>;
using HeaderBytes = std::array<std::uint8_t, kGameHeaderSize>;

// Puts the low byte first whatever the machine's own byte order: 34 12 gives 0x1234.
std::uint16_t U16At(const std::uint8_t* bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

// Takes the length byte as it stands, without a limit, so it suits encoder output and not the
// altered buffers below.
std::string StringAt(const std::uint8_t* bytes, std::size_t offset) {
  return std::string(reinterpret_cast<const char*>(bytes + offset + 1), bytes[offset]);
}

// Every field set, each to a value of its own.
PlayerRecord SamplePlayer() {
  PlayerRecord r;
  r.slotNumber = 7;
  r.name = "Sarge";
  // Each table gets its own range (1 to 24, 101 to 124, -1 to -24), so swapped tables or shifted
  // elements change the bytes.
  for (int mod = 1; mod <= kModCount; ++mod) {
    r.killsByMod[mod] = static_cast<std::int16_t>(mod);
    r.deathsByMod[mod] = static_cast<std::int16_t>(100 + mod);
    r.suicidesByMod[mod] = static_cast<std::int16_t>(-mod);
  }
  // Slot -1 is included, so the tables start at 999, 1999, 2999 and 3999.
  for (int slot = kWorldSlot; slot <= kLastSlot; ++slot) {
    r.deathsByPlayer[slot] = static_cast<std::uint16_t>(1000 + slot);
    r.killsByPlayer[slot] = static_cast<std::uint16_t>(2000 + slot);
    r.tournamentGames[slot] = static_cast<std::uint16_t>(3000 + slot);
    r.tournamentWins[slot] = static_cast<std::uint16_t>(4000 + slot);
  }
  for (int item = 1; item <= kItemCount; ++item)
    r.itemPickups[item] = static_cast<std::uint16_t>(500 + item);
  // The two bytes differ, so a swapped byte order would be noticed; leaveTime also has its top bit
  // set.
  r.beginTime = 0x1234;
  r.leaveTime = 0xFEDC;
  r.team = 2;
  r.model = "visor/gorre";
  r.flagTakes = 11;
  r.flagCaptures = 12;
  r.flagSaves = 13;
  r.flagLosses = 14;
  r.score = -5;
  r.ping = 999;
  r.carriedFlag = kNeutralFlagCarried;
  // Medals are numbered from 1; odd ones get 1 and even ones 0.
  for (int medal = 1; medal <= kMedalCount; ++medal) r.medals[medal] = medal % 2;
  r.inUse = 1;
  return r;
}

TEST(PlayerRecordFormat, FieldsLieAtTheirOffsets) {
  PlayerBytes b;
  EncodePlayerRecord(SamplePlayer(), b);
  const std::uint8_t* p = b.data();
  EXPECT_EQ(p[P::kSlotNumber], 7);
  EXPECT_EQ(StringAt(p, P::kName), "Sarge");
  EXPECT_EQ(U16At(p, P::kKillsByMod), 1);
  // The 24th and last mod lies 23 values of 2 bytes after the first.
  EXPECT_EQ(U16At(p, P::kKillsByMod + 2 * 23), 24);
  EXPECT_EQ(U16At(p, P::kDeathsByMod), 101);
  EXPECT_EQ(U16At(p, P::kSuicidesByMod), 0xFFFF);  // -1
  // Two's complement of -24 in 16 bits, 0xFFE8.
  EXPECT_EQ(U16At(p, P::kSuicidesByMod + 2 * 23), 0x10000 - 24);
  EXPECT_EQ(U16At(p, P::kDeathsByPlayer), 999);  // the world, slot -1
  EXPECT_EQ(U16At(p, P::kDeathsByPlayer + 2 * 49), 1048);
  // Value 0 belongs to the world, so slot 0 is value 1 and slot 7, below, is value 8.
  EXPECT_EQ(U16At(p, P::kKillsByPlayer + 2 * 1), 2000);
  EXPECT_EQ(U16At(p, P::kTournamentGames + 2 * 8), 3007);
  EXPECT_EQ(U16At(p, P::kTournamentWins + 2 * 49), 4048);
  EXPECT_EQ(U16At(p, P::kItemPickups), 501);
  EXPECT_EQ(U16At(p, P::kItemPickups + 2 * 47), 548);
  EXPECT_EQ(p[P::kBeginTime], 0x34);
  EXPECT_EQ(p[P::kBeginTime + 1], 0x12);
  EXPECT_EQ(U16At(p, P::kLeaveTime), 0xFEDC);
  EXPECT_EQ(p[P::kTeam], 2);
  EXPECT_EQ(StringAt(p, P::kModel), "visor/gorre");
  EXPECT_EQ(U16At(p, P::kFlagTakes), 11);
  EXPECT_EQ(U16At(p, P::kFlagCaptures), 12);
  EXPECT_EQ(U16At(p, P::kFlagSaves), 13);
  EXPECT_EQ(U16At(p, P::kFlagLosses), 14);
  EXPECT_EQ(U16At(p, P::kScore), 0xFFFB);  // -5
  EXPECT_EQ(U16At(p, P::kPing), 999);
  EXPECT_EQ(p[P::kCarriedFlag], 255);
  for (int medal = 1; medal <= kMedalCount; ++medal) {
    // The medal numbers start at 1 but the bytes at 0, hence the - 1.
    EXPECT_EQ(p[P::kMedals + medal - 1], medal % 2) << medal;
  }
  EXPECT_EQ(p[P::kInUse], 1);
}

// Encoding the decoded record again and comparing all 703 bytes covers the fields that are not
// checked by name. The checks by name concentrate on signed values, the index -1 and the byte
// value 255.
TEST(PlayerRecordFormat, RoundTripKeepsEveryField) {
  PlayerBytes first;
  EncodePlayerRecord(SamplePlayer(), first);
  PlayerRecord back;
  DecodePlayerRecord(first, back);
  EXPECT_EQ(back.name, "Sarge");
  EXPECT_EQ(back.suicidesByMod[24], -24);
  EXPECT_EQ(back.deathsByPlayer[-1], 999);
  EXPECT_EQ(back.score, -5);
  EXPECT_EQ(back.carriedFlag, 255);
  PlayerBytes second;
  EncodePlayerRecord(back, second);
  EXPECT_EQ(first, second);
}

TEST(PlayerRecordFormat, StringBytesAfterTheLengthAreZero) {
  PlayerRecord r = SamplePlayer();
  r.name = "abcdefghijklmnopqrst";
  r.name.truncate(2);  // the old characters stay behind the length in memory
  r.model.clear();
  PlayerBytes b;
  // The filler makes a byte that the encoder leaves unwritten show up as 0xAA instead of passing
  // as zero.
  b.fill(0xAA);
  EncodePlayerRecord(r, b);
  EXPECT_EQ(b[P::kName], 2);
  EXPECT_EQ(StringAt(b.data(), P::kName), "ab");
  // Starts after the length byte and the two characters kept. The model's loop starts at its
  // length byte, because an empty string is zero throughout.
  for (std::size_t i = P::kName + 3; i < P::kName + P::kNameSize; ++i) EXPECT_EQ(b[i], 0) << i;
  for (std::size_t i = P::kModel; i < P::kModel + P::kModelSize; ++i) EXPECT_EQ(b[i], 0) << i;
}

TEST(PlayerRecordFormat, ReadsALengthAboveTheCapacityAsTheCapacity) {
  PlayerBytes b;
  EncodePlayerRecord(SamplePlayer(), b);
  b[P::kName] = 255;
  // Fills all 20 character bytes with 'a' to 't', so that the name read back shows exactly where
  // reading stopped.
  for (std::size_t i = 1; i < P::kNameSize; ++i)
    b[P::kName + i] = static_cast<std::uint8_t>('a' + i - 1);
  // One above the capacity of 15. Only the size is checked afterwards, since the 15 characters
  // read are the 11 of "visor/gorre" and four zero bytes.
  b[P::kModel] = 16;
  PlayerRecord back;
  DecodePlayerRecord(b, back);
  EXPECT_EQ(back.name, "abcdefghijklmnopqrst");
  EXPECT_EQ(back.model.size(), 15u);
  EXPECT_EQ(back.team, 2);  // the fields behind the strings stay in place
  EXPECT_EQ(back.flagTakes, 11);
}

TEST(GameHeaderFormat, CutsTheGamesTextsToTheirFields) {
  GameRecord game;
  ResetGame(game);
  game.startTime = 60;
  game.endTime = 1260;
  game.durationMinutes = 20;
  game.fragLimit = "1000";
  game.captureLimit = "n/a";
  game.timeLimit = "";
  // The long texts exceed their fields by different amounts: 45 against 40, 50 against 40 and, for
  // the red team, 30 against 25.
  game.gameType = std::string(45, 'g');
  game.serverName = std::string(50, 's');
  game.teamNames[1] = std::string(30, 'r');
  game.teamNames[2] = "Blue";
  game.mapName = "q3dm17-but-much-longer";
  game.hasChatLog = true;
  game.isCTF = false;
  game.isOneFlagCTF = true;
  game.isTournament = false;
  game.hasScores = true;
  game.isTeamGame = true;
  game.players[kWorldSlot].inUse = 1;  // the world record is never stored
  game.players[0].inUse = 1;
  game.players[7].inUse = 1;
  game.players[48].inUse = 1;

  HeaderBytes b;
  b.fill(0xAA);
  EncodeGameHeader(GameHeaderOf(game), b);
  const std::uint8_t* p = b.data();
  // Slots 0, 7 and 48 count, which covers both ends of the stored range.
  EXPECT_EQ(p[H::kPlayerCount], 3);
  EXPECT_EQ(U16At(p, H::kStartTime), 60);
  EXPECT_EQ(U16At(p, H::kEndTime), 1260);
  EXPECT_EQ(U16At(p, H::kDurationMinutes), 20);
  EXPECT_EQ(StringAt(p, H::kFragLimit), "100");
  EXPECT_EQ(StringAt(p, H::kCaptureLimit), "n/a");
  EXPECT_EQ(StringAt(p, H::kTimeLimit), "");
  EXPECT_EQ(StringAt(p, H::kGameType), std::string(40, 'g'));
  EXPECT_EQ(StringAt(p, H::kServerName), std::string(40, 's'));
  EXPECT_EQ(StringAt(p, H::kRedTeam), std::string(25, 'r'));
  EXPECT_EQ(StringAt(p, H::kBlueTeam), "Blue");
  EXPECT_EQ(StringAt(p, H::kMapName), "q3dm17-but-much");
  for (std::size_t i = 0; i < H::kReservedSize; ++i) EXPECT_EQ(p[H::kReserved + i], 0) << i;
  // The empty limit must overwrite its length byte and its three character bytes, all 0xAA before.
  for (std::size_t i = H::kTimeLimit; i < H::kTimeLimit + H::kTimeLimitSize; ++i)
    EXPECT_EQ(p[i], 0);
  EXPECT_EQ(p[H::kHasChatLog], 1);
  EXPECT_EQ(p[H::kIsCTF], 0);
  EXPECT_EQ(p[H::kIsOneFlagCTF], 1);
  EXPECT_EQ(p[H::kIsTournament], 0);
  EXPECT_EQ(p[H::kHasScores], 1);
  EXPECT_EQ(p[H::kIsTeamGame], 1);

  GameRecord back;
  ResetGame(back);
  // Goes the whole way back into a fresh game, where the texts appear in their cut form.
  RestoreGameHeader(DecodeGameHeader(b), back);
  EXPECT_EQ(back.fragLimit, "100");
  EXPECT_EQ(back.serverName, std::string(40, 's'));
  EXPECT_EQ(back.teamNames[1], std::string(25, 'r'));
  EXPECT_EQ(back.mapName, "q3dm17-but-much");
  EXPECT_EQ(back.durationMinutes, 20);
  EXPECT_TRUE(back.isOneFlagCTF);
  EXPECT_FALSE(back.isTournament);
}

// The 'x' bytes lie directly before the flags, so a reader that stopped short of offset 182 would
// take one of them for hasChatLog.
TEST(GameHeaderFormat, ReaderIgnoresTheReservedBytes) {
  HeaderBytes b;
  EncodeGameHeader(GameHeader{}, b);
  for (std::size_t i = 0; i < H::kReservedSize; ++i) b[H::kReserved + i] = 'x';
  // Following the length of 200 literally would run from offset 153 past the end of the 188-byte
  // header.
  b[H::kMapName] = 200;  // read as 15
  GameHeader back = DecodeGameHeader(b);
  EXPECT_EQ(back.mapName.size(), 15u);
  EXPECT_FALSE(back.hasChatLog);
}

TEST(FileHeaderFormat, MagicAndCountAreLittleEndian) {
  std::array<std::uint8_t, kFileHeaderSize> b;
  // The count's two bytes differ, so their order is visible: 0x0102 is stored as 02 01.
  EncodeFileHeader(FileHeader{210, 0x0102}, b);
  EXPECT_EQ(b, (std::array<std::uint8_t, 4>{0xD2, 0x00, 0x02, 0x01}));
  FileHeader back = DecodeFileHeader(b);
  EXPECT_EQ(back.magic, 210);
  EXPECT_EQ(back.count, 0x0102);
}

// A game without players is the bare header; 3 players give 188 + 2109 = 2297 bytes, and the full
// 49 give 34635.
TEST(GameBlock, LengthFollowsThePlayerCount) {
  EXPECT_EQ(GameBlockSize(0), 188u);
  EXPECT_EQ(GameBlockSize(3), 188u + 3 * 703);
  EXPECT_EQ(kMaxGameBlockSize, 188u + 49 * 703);
}

}  // namespace
}  // namespace zrp
