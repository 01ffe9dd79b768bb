// The shape of a log line once its dialect has read it: a typed event with
// the fields of its word, and the texts of the line for the messages that
// quote it. An event holds views of the read loop's line buffer and is valid
// until the next line is read. Nothing allocates.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace zrp {

// The log dialects. kBaseq3 is the classic reading, byte for byte; kAuto
// picks one per game from the start line's gamename and the stamp's form;
// kUrbanTerror reads every game by Urban Terror's rules.
enum class LogDialect : std::uint8_t { kBaseq3, kOsp, kCpma, kOpenArena, kAuto, kUrbanTerror };

// What a line is. The first group is what the game model reads; the second
// what only the store keeps; the third what the OSP family adds; the fourth
// what the dialect layer makes up itself at a game's boundaries.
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
  // For the store.
  kClientUserinfo,  // "ClientUserinfo: " (a GUID)
  kClientConnect,   // "ClientConnect: " (e+: a GUID)
  kTeamScore,       // "red:8  blue:5"
  kServerTime,      // "ServerTime:" (OSP, e+): the wall-clock date
  kWeaponStats,     // "Weapon_Stats:" (OSP, e+): accuracy per weapon
  // The OSP family.
  kGameStart,  // "Game_Start:" (OSP, CPMA): the game proper starts here
  // Made by the dialect layer.
  kCutLine,     // the cut first part of a line that holds a second stamp
  kEndGame,     // the open game ends here (its start line came without an end)
  kDropWarmup,  // the map was a warm-up only: no game
  // Urban Terror's own words (read only in a game read by its rules).
  kHit,               // "Hit: <victim> <attacker> <region> <weapon>: ..."
  kAssist,            // "Assist: <assister> <killer> <victim>: ..."
  kInitRound,         // "InitRound: " (a round starts)
  kSurvivorWinner,    // "SurvivorWinner: <Red|Blue|Drawn|client>"
  kFlag,              // "Flag: <client> <action>: <flag>"
  kFlagCaptureTime,   // "FlagCaptureTime: <client>: <milliseconds>"
  kFlagReturn,        // "Flag Return: <RED|BLUE>" (the flag went home by itself)
  kBomb,              // "Bomb was planted by 3", "Bombholder is 2", "Pop!", ...
  kFreeze,            // "Freeze: <killer> <victim> <means>: ..."
  kThaw,              // "ThawOutFinished: <thawer> <thawed>: ..."
  kAccountValidated,  // "AccountValidated: <client> - <account> - <level> - ..."
};

// The forms of a date that a log states itself.
enum class LogDateForm : std::uint8_t {
  kServerTime,   // a "ServerTime:" line (OSP with tabs, e+ with blanks)
  kGTimestamp,   // the start line's g_timestamp key (local time of the server)
  kEpochPrefix,  // the Unix time in front of each line (OpenArena)
};

// A date that the log states itself; `valid` false when the line held none.
struct LogDate {
  bool valid = false;
  LogDateForm form = LogDateForm::kServerTime;
  // Calendar fields as the log states them (no time zone is known, except
  // for kEpochPrefix, which is UTC).
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// The start line's settings, windows after their keys as the classic
// reading has always cut them. The classic reading also reads a
// tournament's end line by these rules.
struct GameStartFields {
  char gameType = '\0';                // the character after "\g_gametype\" ('\0': none)
  std::int32_t mode = -1;              // the whole g_gametype number (-1: none or no number)
  std::string_view serverName;         // up to 255 characters
  std::string_view mapName;            // up to 50
  std::string_view redTeam, blueTeam;  // empty and absent unless has*Team
  bool hasRedTeam = false, hasBlueTeam = false;
  std::string_view fragLimit, captureLimit, timeLimit;  // "n/a" when absent or "0"
  LogDate epoch;                                        // the Unix time prefix of the line
  LogDate timestamp;                                    // the g_timestamp key
};

// "ClientUserinfoChanged: <client> n\<name>\t\<team>\model\<model>/<skin>...".
struct UserinfoFields {
  std::string_view clientText;  // up to the blank after the number
  std::int32_t client = 0;
  bool clientIsNumber = false;
  // As the classic reading cuts them (the line's first 255 bytes).
  std::string_view name;       // after " n\" up to "\"
  std::string_view modelName;  // after "model\" up to "/"
  std::string_view skin;       // after the model's "/" up to "\"
  std::uint8_t teamKey = 0;    // the "\t\" pair's team (1 or 2), 0 when it names none
  // The whole line's key/value pairs, for who the player is. Never the IP.
  std::string_view fullName;  // the "n" key
  std::string_view guid;      // "id"
  bool isBot = false;         // a "skill" key with a value
  std::string_view skill;     // its value, blanks around it removed
};

// "ClientUserinfo: <client> \...\cl_guid\<guid>" and "ClientConnect: <client>
// \...\guid\<guid>": a GUID outside the userinfo.
struct GuidFields {
  std::int32_t client = 0;
  bool clientIsNumber = false;
  std::string_view guid;  // empty when none
};

// "ClientBegin: <client>" and "ClientDisconnect: <client>".
struct ClientFields {
  // The classic reading: the two characters after the word, whatever they
  // convert to.
  std::int32_t client = 0;
  // The number up to the blank after the word.
  std::int32_t number = 0;
  bool numberIsNumber = false;
};

// "Kill: <killer> <victim> <means number>: <names> killed <names> by <means>".
struct KillFields {
  std::string_view killerText, victimText;
  std::int32_t killer = 0, victim = 0;
  bool numbers = false;    // both texts are numbers
  std::string_view means;  // after the last " by ", as the log names it
  // The line's time on the game's clock. The classic reading reads it by
  // the stamp's fixed columns held at 65,535: it never stops the run.
  std::uint16_t time = 0;
  // The same time in full (LogEvent::fullSeconds); the classic reading's
  // columns never pass 65,535, so there it is `time`.
  std::uint32_t fullTime = 0;
};

// "Item: <client> <item>".
struct ItemFields {
  std::string_view clientText;  // up to the first blank (empty: none)
  std::int32_t client = 0;
  bool clientIsNumber = false;
  std::string_view item;  // after the first blank
};

// "score: <score> ping: <ping> client: <client> <name>": the windows after
// each marker up to a blank, as the two score rules cut them.
struct ScoreFields {
  bool hasScore = false;                 // the line holds "score: "
  std::string_view score, client, ping;  // windows of 10 characters
  std::string_view score4, client4;      // windows of 4 (a tournament's pair)
};

// "red:8  blue:5".
struct TeamScoreFields {
  std::int32_t red = 0, blue = 0;
  bool numbers = false;
};

// "say: <name>: <text>" and "sayteam: ...".
struct ChatFields {
  std::string_view rest;         // after the word
  std::string_view afterNumber;  // `rest` after a leading number (some mods), else `rest`
  // `rest` split at its first ": " (all of it is `said` when it holds none).
  // A name may hold ": " itself: a reader that knows the players' names
  // finds the speaker in `rest`.
  std::string_view name, said;
  std::uint16_t time = 0;      // as KillFields::time
  std::uint32_t fullTime = 0;  // as KillFields::fullTime
};

// One weapon of a Weapon_Stats line.
struct WeaponStat {
  ShortString<24> weapon;  // as the log names it ("R.Launcher", "MachineGun")
  std::int32_t shots = 0, hits = 0, kills = 0, deaths = 0;
};

// "Weapon_Stats: <client> <weapon>:<shots>:<hits>:<kills>:<deaths> ...
// Given:<n> Recvd:<n> Armor:<n> Health:<n>": a player's accuracy per weapon,
// and the damage given and received.
struct WeaponStats {
  static constexpr int kMaxWeapons = 32;
  std::int32_t client = 0;
  bool clientIsNumber = false;
  WeaponStat weapons[kMaxWeapons];
  int weaponCount = 0;
  bool hasDamage = false;  // one of the four totals was a number
  std::int32_t given = 0, received = 0, armor = 0, health = 0;
};

// The fields of Urban Terror's own words: up to three client numbers, one
// more number and the text that names the rest.
struct UrbanTerrorFields {
  // kHit: victim, attacker; kAssist: assister, killer, victim; kFlag and
  // kFlagCaptureTime: the player; kFreeze and kThaw: who froze or thawed
  // whom; kBomb: the player, -1 when the line names none; kSurvivorWinner:
  // the winning player of a mode without teams, else -1;
  // kAccountValidated: the player.
  std::int32_t first = -1, second = -1, third = -1;
  bool numbers = false;  // the line's numbers are whole
  // kHit: the region's number; kFlag: the action (0 dropped, 1 returned,
  // 2 captured, as the log writes it); kFlagCaptureTime: milliseconds.
  std::int32_t value = 0;
  // kHit: the weapon's number; kFreeze: the means' number.
  std::int32_t weapon = 0;
  // kHit: the region as written ("Torso"); kFlag: the flag
  // ("team_CTF_redflag"); kFlagReturn and kSurvivorWinner: the team as
  // written; kBomb: what happened ("planted", "defused", "holder",
  // "collected", "tossed", "exploded"); kFreeze: the means' name;
  // kAccountValidated: the account.
  std::string_view text;
};

// One event of the log.
struct LogEvent {
  EventWord word = EventWord::kNone;
  // Of a cut line (kCutLine): the word its part begins with, whose fields
  // the store still reads.
  EventWord partWord = EventWord::kNone;
  // What the classic field rules read. The classic dialect: the line as
  // read (the game start up to 16 KiB, every other line its first 255
  // bytes). Every other dialect: from the event word on, without what the
  // dialect adds after the fields (the tail of a kill line).
  std::string_view text;
  // The event text: from the event word on, whole (up to 16 KiB), without
  // what a dialect adds after the fields.
  std::string_view event;
  // The line as read, whole (a cut line: its part), for the chat page.
  std::string_view line;
  // The line's time in seconds of its game's clock, held at 65,535. The
  // classic reading gives the fixed stamp columns, for the words that read
  // a time (game start and end, warm-up, begin, disconnect: 0 for the
  // others); every other dialect the stamp minus the game's start for every
  // line (0 without a stamp).
  std::uint16_t seconds = 0;
  // The same time in full seconds, held at 2^32 - 1 (`seconds` is this held
  // at 65,535): what the store and the modern site read. The classic
  // reading's fixed columns never pass 65,535; it also times an "Exit:"
  // line here (by the same columns), whose `seconds` stays 0.
  std::uint32_t fullSeconds = 0;
  // The number of the line in the log (from 1), as the read loop counts.
  std::int32_t lineNumber = 0;

  // The fields of `word` (of `partWord` for a cut line); those of the other
  // words are unspecified.
  GameStartFields start;  // kInitGame; kShutdownGame in the classic reading
  UserinfoFields userinfo;
  GuidFields guid;      // kClientUserinfo, kClientConnect
  ClientFields client;  // kClientBegin, kClientDisconnect
  KillFields kill;
  ItemFields item;
  ScoreFields score;
  TeamScoreFields teamScore;
  ChatFields chat;
  LogDate date;           // kServerTime
  UrbanTerrorFields urt;  // Urban Terror's own words
  // kWeaponStats: held by the reader that made the event, valid as long.
  const WeaponStats* weaponStats = nullptr;
  // A start line of a dialect that ends the open game itself: nothing seen
  // before it belongs to the game it starts.
  bool startsAfresh = false;
  // The event's game is read by Urban Terror's own rules (its modes, means
  // of death and items, and its own words).
  bool urbanTerror = false;

  // Clears everything but the fields of the words (which ReadEventFields
  // makes whole for the word it reads): a new event of the reader.
  void ClearHeader() {
    word = partWord = EventWord::kNone;
    text = event = line = {};
    seconds = 0;
    fullSeconds = 0;
    lineNumber = 0;
    weaponStats = nullptr;
    startsAfresh = false;
    urbanTerror = false;
  }
};

// The windows of a score line (for a line that a tournament's score rule
// reads as the second of its pair, whatever its word).
ScoreFields ReadScoreFields(std::string_view text);

}  // namespace zrp
