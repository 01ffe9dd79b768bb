// What the store keeps of a game beyond its game record: the date and where
// it came from, each counted kill with its time and teams, the identity
// fields of each slot's userinfo, OSP-style accuracy, the team scores of the
// log and the lines the game spans. These are plain values: the store's
// collector of facts fills them from the events of the log.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/game_record.h"
#include "platform/text.h"
#include "store/line_digest.h"

namespace zrp::store {

// Where a game's date comes from. The stored names are those of DateSourceName.
enum class DateSource : std::uint8_t {
  kServerTime,  // an OSP or e+ "ServerTime:" line
  kTimestamp,   // the "g_timestamp" key of an OpenArena game start line
  kEpoch,       // the Unix time prefix of a line
  kRunClock,    // the clock of the run that read the game's end (approximate)
  kReadLate,    // none: the run read the game's end too long after it to date it
};
const char* DateSourceName(DateSource source);

// A wall-clock date and time, local to the server (or to the run's clock).
struct GameDate {
  int year = 0;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  DateSource source = DateSource::kRunClock;
};

// One counted kill. Slots are those of the log (-1 the world, 1022 the world
// of most servers); teams are 0 none, 1 red, 2 blue, and absent for a number
// that names no player slot.
struct KillEvent {
  std::uint32_t time = 0;  // seconds on the log clock
  std::int32_t killer = 0;
  std::int32_t victim = 0;
  std::uint8_t mod = 0;         // ModTable row; 0 for a foreign means of death
  std::int8_t killerTeam = -1;  // -1 when the killer is no player slot
  std::int8_t victimTeam = -1;
  // A means of death that the program's tables lack: 1 + its index in the
  // game's list of foreign means (ForeignNames), 0 for a ModTable row.
  std::uint8_t foreign = 0;
};

// The names of the means of death or of the items of one game that the
// program's tables lack, as the log writes them ("MOD_CHAINGUN",
// "UT_MOD_G36", "weapon_hackgun"), in the order first seen. Only identifiers
// (letters, digits, underscores), at most kMax names of at most kMaxLength
// bytes each: a hostile log keeps memory and the store's vocabulary bounded
// (what does not fit is not kept).
class ForeignNames {
 public:
  static constexpr std::size_t kMax = 64;
  static constexpr std::size_t kMaxLength = 64;
  // The index of `name`, added when new; -1 when it does not fit.
  int Index(std::string_view name);
  const std::vector<std::string>& names() const { return names_; }
  void Clear() { names_.clear(); }

 private:
  std::vector<std::string> names_;
};

// A player's counters of one foreign means of death or item: `counts` are
// kills, deaths and suicides (as the kill parser counts those of a means of
// death that kills) or pickups in counts[0].
struct ForeignCount {
  std::int32_t slot = 0;
  std::uint8_t name = 0;  // index in the game's ForeignNames
  std::array<std::int32_t, 3> counts{};
};

// One weapon's row of an accuracy line ("Weapon_Stats:").
struct AccuracyRow {
  std::int32_t slot = 0;
  ShortString<24> weapon;
  std::int32_t shots = 0;
  std::int32_t hits = 0;
  std::int32_t kills = 0;
  std::int32_t deaths = 0;
};

// The damage totals of an accuracy line.
struct DamageRow {
  std::int32_t given = 0;
  std::int32_t received = 0;
  std::int32_t armor = 0;
  std::int32_t health = 0;
};

// One public chat line ("say: " or "sayteam: "), as the chat page shows it.
// Private messages ("tell: ") are never kept.
struct ChatEvent {
  std::uint32_t time = 0;  // seconds on the log clock
  std::int32_t slot = -1;  // the speaker's slot, -1 when his name matched none
  bool team = false;       // a team message
  ShortString<64> name;    // the speaker's name as the line gives it
  ShortString<255> text;   // what he said, colour codes and all
};

// Urban Terror's hits of one attacker on one victim in one body region
// with one weapon, counted.
struct HitCount {
  std::int32_t attacker = 0;
  std::int32_t victim = 0;
  ShortString<24> region;   // as the log writes it ("Torso", "Left Upper Leg")
  std::int32_t weapon = 0;  // the log's number of the weapon
  std::int32_t hits = 0;
};

// Urban Terror's "Assist:": who helped whom kill whom.
struct AssistEvent {
  std::uint32_t time = 0;  // seconds on the log clock
  std::int32_t assister = 0;
  std::int32_t killer = 0;
  std::int32_t victim = 0;
};

// A round of a mode that plays rounds: from its "InitRound:" to the
// "SurvivorWinner:" that names its winner (none while it is open).
struct RoundRow {
  std::uint32_t start = 0;  // seconds on the log clock
  std::optional<std::uint32_t> end;
  ShortString<16> winner;        // the team as written ("Red", "Blue", "Drawn")
  std::int32_t winnerSlot = -1;  // a player's number in a mode without teams
};

// A flag, bomb or Freeze Tag event, with the player who did it.
struct ObjectiveEvent {
  std::uint32_t time = 0;   // seconds on the log clock
  std::string_view kind;    // "flag", "bomb", "freeze", "thaw" (static text)
  std::string_view action;  // "taken", "dropped", "returned", "captured", "planted", ...
  std::int32_t slot = -1;   // who did it; -1 when no player (a flag that went home)
  std::int32_t other = -1;  // whom it was done to (a frozen or thawed player)
  ShortString<32> target;   // the flag ("team_CTF_redflag", "RED"), a freeze's means
};

// "FlagCaptureTime:": how long a capture took.
struct CaptureTime {
  std::uint32_t time = 0;  // seconds on the log clock
  std::int32_t slot = 0;
  std::int32_t milliseconds = 0;
};

// A slot's identity as its userinfo gives it. Never an IP address.
struct SlotIdentity {
  ShortString<64> fullName;  // the whole "\n\" value (the record keeps 20 bytes)
  ShortString<64> guid;      // "\id\", "\cl_guid\" or e+ "\guid\"; empty when none
  ShortString<64> account;   // Urban Terror's validated account; empty when none
  bool isBot = false;        // a "\skill\" key
  ShortString<16> skill;     // its value, blanks removed
};

// A slot's current stay, as its ClientBegin and ClientDisconnect lines give
// it: a slot taken again after a disconnect starts a stay of its own. Times
// are full seconds on the log clock, 0 for none (a line at 0:00 counts as
// 1 s, as in the game record).
struct SlotStay {
  std::uint32_t begin = 0;
  std::uint32_t leave = 0;
  // The score that the server's own "score:" line gave the slot.
  std::optional<std::int32_t> serverScore;
};

// How a game ended, as its last lines tell.
enum class GameEnd : std::uint8_t {
  kUnknown,  // no end line was read (a game restored from elsewhere)
  kPlayed,   // an Exit: line: the game was played to a limit
  kStopped,  // its end line came with no Exit: (the server stopped, the map changed)
  kCut,      // the next start line came with no end line (a crash)
};

struct GameExtras {
  // Kill events kept per game: memory stays bounded in a game that never
  // ends, and each has a kill_id of its own (kills past it are counted in
  // the game record only).
  static constexpr std::size_t kMaxKills = 65535;
  // Accuracy rows kept per game.
  static constexpr std::size_t kMaxAccuracy = 4096;
  // Chat lines kept per game (later ones are left out of the store).
  static constexpr std::size_t kMaxChat = 8192;
  // Urban Terror's rows kept per game: distinct hit counts, assists, rounds,
  // objective events, capture times (later ones are left out).
  static constexpr std::size_t kMaxUrbanTerrorRows = 16384;

  std::optional<GameDate> date;
  std::vector<KillEvent> kills;
  std::vector<AccuracyRow> accuracy;
  std::vector<ChatEvent> chat;  // in the order of the log
  std::array<std::optional<DamageRow>, kLastSlot + 1> damage;
  std::array<SlotIdentity, kLastSlot + 1> identities;
  std::array<SlotStay, kLastSlot + 1> stays;
  std::optional<std::int32_t> redScore;
  std::optional<std::int32_t> blueScore;
  // Urban Terror's own events, of a game read by its rules (urbanTerror).
  bool urbanTerror = false;
  std::vector<HitCount> hits;
  std::vector<AssistEvent> assists;
  std::vector<RoundRow> rounds;
  std::vector<ObjectiveEvent> objectives;
  std::vector<CaptureTime> captureTimes;
  // Means of death and items that the program's tables lack, by name, and
  // each player's counts of them.
  ForeignNames foreignMods, foreignItems;
  std::vector<ForeignCount> modCounts, itemCounts;
  std::int32_t firstLine = 0;  // the game start line, or the first line seen
  std::int32_t lastLine = 0;   // the line that ended the game
  // The game's bytes in its log, first and last inclusive, where the run
  // knows the log's own offsets of its lines.
  std::optional<std::int64_t> firstByte;
  std::optional<std::int64_t> lastByte;
  bool sawExit = false;  // an Exit: line of the game has been read
  // The time of the last Exit: line of the game proper (after its
  // Game_Start:, where it has one), in full seconds on the log clock: the
  // game was played until then, and what follows is intermission.
  std::optional<std::uint32_t> exitTime;
  GameEnd end = GameEnd::kUnknown;
  // The digest of the game's lines, first to last, when the run saw them;
  // and as the store keeps it (the lines' digest, and for the second and
  // later game of the same lines in one read of a log, its count).
  std::optional<LineDigest> digest;
  std::string digestText;

  // Empties everything for the next game; the vectors keep their capacity.
  void Clear();
};

}  // namespace zrp::store
