// The shape of a log line once its dialect has been read: what the event
// parsers and the run see of it, and the extras that only the store keeps.
// A LogEvent is a view of the read loop's line buffer, valid until the next
// line is read; the extras hold their texts inline. Nothing allocates.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace zrp {

// The log dialects. kBaseq3 is the classic reading, byte for byte; kAuto
// picks one per game from the start line's gamename and the stamp's form.
enum class LogDialect : std::uint8_t { kBaseq3, kOsp, kCpma, kOpenArena, kAuto };

// What a line is. The first group is what the classic parsers read; the
// second what a dialect adds; the third what the dialect layer makes up
// itself at a game's boundaries.
enum class EventWord : std::uint8_t {
  kNone,              // nothing the run reads (also: past the last line)
  kInitGame,          // "InitGame: "
  kUserinfo,          // "ClientUserinfoChanged: "
  kClientBegin,       // "ClientBegin: "
  kClientDisconnect,  // "ClientDisconnect: "
  kKill,              // "Kill: "
  kScore,             // "score: "
  kShutdownGame,      // "ShutdownGame:"
  kWarmup,            // "Warmup:"
  kItem,              // "Item: "
  kSay,               // "say: "
  kSayTeam,           // "sayteam: "
  // Dialects only.
  kGameStart,    // "Game_Start:" (OSP, CPMA): the game proper starts here
  kServerTime,   // "ServerTime:" (OSP, e+): the wall-clock date
  kWeaponStats,  // "Weapon_Stats:" (OSP, e+): accuracy per weapon
  // Made by the dialect layer.
  kCutLine,     // the cut first part of a line that holds a second stamp
  kEndGame,     // the open game ends here (its start line came without an end)
  kDropWarmup,  // the map was a warm-up only: no game
};

// One event of the log.
struct LogEvent {
  EventWord word = EventWord::kNone;
  // What the field rules of the parsers read. The classic dialect: the line
  // as read (the game start up to 16 KiB, every other line its first 255
  // bytes). Every other dialect: from the event word on, without what the
  // dialect adds after the fields (the tail of a kill line).
  std::string_view text;
  // The event text: from the event word on, whole (up to 16 KiB), without
  // what a dialect adds after the fields. What a reader of its own (the
  // store's) reads in every dialect.
  std::string_view event;
  // The line as read, whole (a cut line: its part), for the chat page.
  std::string_view line;
  // The line's time in seconds of its game's clock, held at 65,535. The
  // classic reading gives the fixed stamp columns, for the words that read
  // a time (game start and end, warm-up, begin, disconnect: 0 for the
  // others); every other dialect the stamp minus the game's start for every
  // line (0 without a stamp).
  std::uint16_t seconds = 0;
  // The number of the line in the log (from 1), as the read loop counts.
  std::int32_t lineNumber = 0;
};

// Where a log's own date comes from.
enum class DateSource : std::uint8_t {
  kServerTime,   // a "ServerTime:" line (OSP with tabs, e+ with blanks)
  kGTimestamp,   // the start line's g_timestamp key (local time of the server)
  kEpochPrefix,  // the Unix time in front of each line (OpenArena)
};

// A date that the log states itself.
struct LogDate {
  DateSource source = DateSource::kServerTime;
  // Calendar fields as the log states them (no time zone is known, except
  // for kEpochPrefix, which is UTC).
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::int32_t lineNumber = 0;
};

// One weapon of a Weapon_Stats line.
struct WeaponStat {
  ShortString<24> weapon;  // as the log names it ("R.Launcher", "MachineGun")
  std::int32_t shots = 0, hits = 0, kills = 0, deaths = 0;
};

// A Weapon_Stats line: a player's accuracy per weapon, and the damage given
// and received.
struct WeaponStats {
  static constexpr int kMaxWeapons = 16;
  std::int32_t client = 0;
  WeaponStat weapons[kMaxWeapons];
  int weaponCount = 0;
  std::int32_t given = 0, received = 0, armor = 0, health = 0;
  std::int32_t lineNumber = 0;
};

// A kill whose means of death the classic tables lack (MOD_CHAINGUN,
// UT_MOD_*), kept under its own name.
struct ForeignKill {
  std::int32_t killer = 0, victim = 0;
  ShortString<40> means;  // as the log names it ("MOD_CHAINGUN", "UT_MOD_G36")
  std::int32_t lineNumber = 0;
};

// An item pickup whose item the classic tables lack (item_armor_jacket,
// weapon_hackgun), kept under its own name.
struct ForeignItem {
  std::int32_t client = 0;
  ShortString<40> item;
  std::int32_t lineNumber = 0;
};

// What a dialect finds beyond the classic events, for the store. A game's
// extras come between its start line and its end. Each entry ignores what
// it is given unless overridden.
class LogExtras {
 public:
  virtual ~LogExtras() = default;
  virtual void OnDate(const LogDate& /*date*/) {}
  virtual void OnWeaponStats(const WeaponStats& /*stats*/) {}
  virtual void OnForeignKill(const ForeignKill& /*kill*/) {}
  virtual void OnForeignItem(const ForeignItem& /*item*/) {}
};

}  // namespace zrp
