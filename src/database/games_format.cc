/*
 * Converts the games database's file header, game headers and player records between structs and
 * their fixed-size bytes. Encoders and decoders walk the fields in the same order, that of the
 * offsets in the layout namespaces, with a byte cursor carrying the position from one field to the
 * next. On the way out GameHeaderOf builds a summary of a game for EncodeGameHeader to write; on
 * the way back DecodeGameHeader feeds RestoreGameHeader, while player records are converted
 * separately, one at a time. Adding or moving a field means changing the encoder, the decoder and
 * the layout together.
 */
#include "database/games_format.h"

#include "database/byte_cursor.h"

namespace zrp {

namespace {

// Writes the values from index Lo up, two bytes each, so the array's bounds alone set its room: 24
// mods fill 48 bytes. The cast keeps the bit pattern of signed values, so -1 is stored as FF FF.
template <typename T, int Lo, int Hi>
void PutInt16s(ByteWriter& out, const IndexedArray<T, Lo, Hi>& values) {
  for (T value : values) out.U16(static_cast<std::uint16_t>(value));
}

// Reads as many values as the array has elements. The cast back to T restores the sign, so FF FF
// becomes -1 again where T is signed.
template <typename T, int Lo, int Hi>
void GetInt16s(ByteReader& in, IndexedArray<T, Lo, Hi>& values) {
  for (T& value : values) value = static_cast<T>(in.U16());
}

}  // namespace

void EncodeFileHeader(const FileHeader& header, std::span<std::uint8_t, kFileHeaderSize> out) {
  ByteWriter w(out);
  w.Expect(file_layout::kMagic);
  w.U16(header.magic);
  w.Expect(file_layout::kCount);
  w.U16(header.count);
  // The cursor must stand at 4 here, after two fields of 2 bytes; the larger encoders end with the
  // same statement about their own size.
  w.Expect(file_layout::kSize);
}

// Returns the magic as read, without comparing it to 210.
FileHeader DecodeFileHeader(std::span<const std::uint8_t, kFileHeaderSize> in) {
  ByteReader r(in);
  FileHeader header;
  header.magic = r.U16();
  header.count = r.U16();
  return header;
}

// Each Expect names the offset at which the next write has to start, which pins the order of the
// writes: the name at 1 takes 1 + 20 bytes, so killsByMod begins at 22.
void EncodePlayerRecord(const PlayerRecord& record,
                        std::span<std::uint8_t, kPlayerRecordSize> out) {
  namespace L = player_layout;
  ByteWriter w(out);
  w.Expect(L::kSlotNumber);
  w.U8(record.slotNumber);
  w.Expect(L::kName);
  w.String(record.name, L::kNameCapacity);
  w.Expect(L::kKillsByMod);
  PutInt16s(w, record.killsByMod);
  w.Expect(L::kDeathsByMod);
  PutInt16s(w, record.deathsByMod);
  w.Expect(L::kSuicidesByMod);
  PutInt16s(w, record.suicidesByMod);
  // The four per-player tables run from the world at slot -1 to slot 48, 50 values or 100 bytes
  // each, so slot 7 is the ninth value.
  w.Expect(L::kDeathsByPlayer);
  PutInt16s(w, record.deathsByPlayer);
  w.Expect(L::kKillsByPlayer);
  PutInt16s(w, record.killsByPlayer);
  w.Expect(L::kTournamentGames);
  PutInt16s(w, record.tournamentGames);
  w.Expect(L::kTournamentWins);
  PutInt16s(w, record.tournamentWins);
  w.Expect(L::kItemPickups);
  PutInt16s(w, record.itemPickups);
  w.Expect(L::kBeginTime);
  w.U16(record.beginTime);
  w.Expect(L::kLeaveTime);
  w.U16(record.leaveTime);
  w.Expect(L::kTeam);
  w.U8(record.team);
  w.Expect(L::kModel);
  w.String(record.model, L::kModelCapacity);
  w.Expect(L::kFlagTakes);
  w.U16(record.flagTakes);
  w.Expect(L::kFlagCaptures);
  w.U16(record.flagCaptures);
  w.Expect(L::kFlagSaves);
  w.U16(record.flagSaves);
  w.Expect(L::kFlagLosses);
  w.U16(record.flagLosses);
  w.Expect(L::kScore);
  w.I16(record.score);
  w.Expect(L::kPing);
  w.I16(record.ping);
  w.Expect(L::kCarriedFlag);
  w.U8(record.carriedFlag);
  w.Expect(L::kMedals);
  for (std::uint8_t medal : record.medals) w.U8(medal);
  w.Expect(L::kInUse);
  w.U8(record.inUse);
  w.Expect(L::kSize);
}

// Reads must follow the encoder's writes one by one, since nothing in the bytes identifies a
// field. Between two Expect calls the position rests on the sizes of the reads alone.
void DecodePlayerRecord(std::span<const std::uint8_t, kPlayerRecordSize> in, PlayerRecord& record) {
  namespace L = player_layout;
  ByteReader r(in);
  record.slotNumber = r.U8();
  r.Expect(L::kName);
  // No capacity is passed: it comes from the field's own type, which the layout's static_asserts
  // tie to 20 here and to 15 for the model.
  r.String(record.name);
  r.Expect(L::kKillsByMod);
  GetInt16s(r, record.killsByMod);
  GetInt16s(r, record.deathsByMod);
  GetInt16s(r, record.suicidesByMod);
  r.Expect(L::kDeathsByPlayer);
  GetInt16s(r, record.deathsByPlayer);
  GetInt16s(r, record.killsByPlayer);
  GetInt16s(r, record.tournamentGames);
  GetInt16s(r, record.tournamentWins);
  r.Expect(L::kItemPickups);
  GetInt16s(r, record.itemPickups);
  r.Expect(L::kBeginTime);
  record.beginTime = r.U16();
  record.leaveTime = r.U16();
  record.team = r.U8();
  r.Expect(L::kModel);
  r.String(record.model);
  r.Expect(L::kFlagTakes);
  record.flagTakes = r.U16();
  record.flagCaptures = r.U16();
  record.flagSaves = r.U16();
  record.flagLosses = r.U16();
  record.score = r.I16();
  record.ping = r.I16();
  record.carriedFlag = r.U8();
  r.Expect(L::kMedals);
  for (std::uint8_t& medal : record.medals) medal = r.U8();
  record.inUse = r.U8();
  r.Expect(L::kSize);
}

void EncodeGameHeader(const GameHeader& header, std::span<std::uint8_t, kGameHeaderSize> out) {
  namespace L = header_layout;
  ByteWriter w(out);
  w.Expect(L::kPlayerCount);
  w.U8(header.playerCount);
  w.Expect(L::kStartTime);
  w.U16(header.startTime);
  w.Expect(L::kEndTime);
  w.U16(header.endTime);
  w.Expect(L::kDurationMinutes);
  w.U16(header.durationMinutes);
  w.Expect(L::kFragLimit);
  // A text longer than its capacity loses its end here: a limit of "1000" is stored as "100".
  w.String(header.fragLimit, L::kLimitCapacity);
  w.Expect(L::kCaptureLimit);
  w.String(header.captureLimit, L::kLimitCapacity);
  w.Expect(L::kTimeLimit);
  w.String(header.timeLimit, L::kLimitCapacity);
  w.Expect(L::kGameType);
  w.String(header.gameType, L::kGameTypeCapacity);
  w.Expect(L::kServerName);
  w.String(header.serverName, L::kServerNameCapacity);
  w.Expect(L::kRedTeam);
  w.String(header.redTeam, L::kTeamNameCapacity);
  w.Expect(L::kBlueTeam);
  w.String(header.blueTeam, L::kTeamNameCapacity);
  w.Expect(L::kMapName);
  w.String(header.mapName, L::kMapNameCapacity);
  w.Expect(L::kReserved);
  w.Zeros(L::kReservedSize);
  w.Expect(L::kHasChatLog);
  w.Bool(header.hasChatLog);
  w.Expect(L::kIsCTF);
  w.Bool(header.isCTF);
  w.Expect(L::kIsOneFlagCTF);
  w.Bool(header.isOneFlagCTF);
  w.Expect(L::kIsTournament);
  w.Bool(header.isTournament);
  w.Expect(L::kHasScores);
  w.Bool(header.hasScores);
  w.Expect(L::kIsTeamGame);
  w.Bool(header.isTeamGame);
  w.Expect(L::kSize);
}

GameHeader DecodeGameHeader(std::span<const std::uint8_t, kGameHeaderSize> in) {
  namespace L = header_layout;
  ByteReader r(in);
  GameHeader header;
  header.playerCount = r.U8();
  header.startTime = r.U16();
  header.endTime = r.U16();
  header.durationMinutes = r.U16();
  r.Expect(L::kFragLimit);
  // The carried texts can be longer in memory than their fields, so the capacity has to be passed;
  // the team names below have theirs in their type.
  r.String(header.fragLimit, L::kLimitCapacity);
  r.String(header.captureLimit, L::kLimitCapacity);
  r.String(header.timeLimit, L::kLimitCapacity);
  r.Expect(L::kGameType);
  r.String(header.gameType, L::kGameTypeCapacity);
  r.String(header.serverName, L::kServerNameCapacity);
  r.Expect(L::kRedTeam);
  r.String(header.redTeam);
  r.String(header.blueTeam);
  r.Expect(L::kMapName);
  r.String(header.mapName, L::kMapNameCapacity);
  r.Expect(L::kReserved);
  r.Skip(L::kReservedSize);
  r.Expect(L::kHasChatLog);
  header.hasChatLog = r.Bool();
  header.isCTF = r.Bool();
  header.isOneFlagCTF = r.Bool();
  header.isTournament = r.Bool();
  header.hasScores = r.Bool();
  header.isTeamGame = r.Bool();
  r.Expect(L::kSize);
  return header;
}

GameHeader GameHeaderOf(const GameRecord& game) {
  GameHeader header;
  // Starting at slot 0 leaves out the world at -1. The count has to equal the number of player
  // records stored after the header, or the next block would be looked for at the wrong offset.
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    if (game.players[slot].inUse != 0) ++header.playerCount;
  }
  // The texts are cut to their fields by the encoding, the team names (short
  // strings) here: each keeps the first characters that fit.
  static_cast<GameCarry&>(header) = CarryOf(game);
  // The assignment above replaces only the GameCarry part, so playerCount keeps its value. Index 1
  // is red and 2 is blue, as in RestoreGameHeader.
  header.redTeam = game.teamNames[1];
  header.blueTeam = game.teamNames[2];
  header.hasChatLog = game.hasChatLog;
  header.isCTF = game.isCTF;
  header.isOneFlagCTF = game.isOneFlagCTF;
  header.isTournament = game.isTournament;
  header.hasScores = game.hasScores;
  header.isTeamGame = game.isTeamGame;
  return header;
}

// Texts that were cut for storage stay cut, and playerCount is not copied.
void RestoreGameHeader(const GameHeader& header, GameRecord& game) {
  RestoreCarry(header, game);
  // The database keeps 16 bits: they are the game's full times.
  game.fullStartTime = header.startTime;
  game.fullEndTime = header.endTime;
  game.teamNames[1] = header.redTeam;
  game.teamNames[2] = header.blueTeam;
  game.hasChatLog = header.hasChatLog;
  game.isCTF = header.isCTF;
  game.isOneFlagCTF = header.isOneFlagCTF;
  game.isTournament = header.isTournament;
  game.hasScores = header.hasScores;
  game.isTeamGame = header.isTeamGame;
}

}  // namespace zrp
