// What the modern pages show, as plain values. The store's queries fill
// these; the page builders turn them into pages and know nothing of SQL,
// files or the run. Texts from the log ("name", "map", chat) are kept in the
// log's bytes, colour codes included: the builders escape and colour them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/tables.h"

namespace zrp::site {

// A player across games, as the store knows him.
struct PlayerKey {
  std::int64_t id = 0;  // the store's player number; names the career page
};

// Medal counts in the order of the medal table (index 0 is medal 1).
using MedalCounts = std::array<int, kMedalCount>;

// One row of the games index.
struct GameSummary {
  std::int64_t number = 0;  // the game number, in full
  std::string dir;          // the game's folder below LOGS ("00000012.LOG")
  std::string started;      // "2026-12-24 21:05" (UTC), empty when the log has no date
  std::string server, map, gameType;
  int durationSeconds = 0;
  int players = 0;
  bool teamGame = false;
  int redScore = 0, blueScore = 0;  // team games
  std::string winner;               // others: the best player's name, empty for none
  // The SERVERKEY of the server it was on, on a site of several servers
  // (its pages then name and link the server); empty on one server's site.
  std::string serverKey{};  // "{}": the rows written out in full may leave it out
};

struct WeaponCount {
  std::string weapon;  // display name ("Rocket launcher")
  int kills = 0;
  int deaths = 0;
};

struct CountRow {
  std::string label;
  std::int64_t count = 0;
};

// One weapon's shots and hits, where the log has an accuracy line for him.
// `weapon` is the log's name of it ("R.Launcher"); kills and deaths are
// those the accuracy line gives.
struct AccuracyCount {
  std::string weapon;
  std::int64_t shots = 0, hits = 0;
  std::int64_t kills = 0, deaths = 0;
};

// A player's line in one game.
struct GamePlayer {
  int slot = 0;  // the client slot: names the game's "nD.HTM" page
  PlayerKey key;
  std::string name;
  bool bot = false;
  int team = 0;  // 0 none, 1 red, 2 blue
  int score = 0, frags = 0, deaths = 0, suicides = 0;
  int seconds = 0;                 // time played
  bool timeKnown = true;           // false: the log gives no begin, or a leave before it ("n/a")
  bool spectator = false;          // queued as a spectator (team 3) at the end
  std::optional<int> serverScore;  // the score the server's "score:" line gave him
  int ping = 0;
  int flagTakes = 0, flagCaptures = 0, flagSaves = 0, flagLosses = 0;
  MedalCounts medals{};
  std::vector<WeaponCount> weapons;             // his kills and deaths per weapon
  std::string model;                            // the model his userinfo names
  std::vector<CountRow> items;                  // his pickups per item, in the table's order
  std::vector<CountRow> suicideKinds;           // his suicides per means of death
  std::vector<AccuracyCount> accuracy;          // empty when the log has no accuracy line
  bool hasDamage = false;                       // the log gave his damage totals
  int damageGiven = 0, damageTaken = 0;         // what his accuracy line says
  int tournamentGames = 0, tournamentWins = 0;  // of a tournament game, against the others
  // Urban Terror's own counts (a game of another kind has none).
  int assists = 0;
  std::vector<CountRow> hitRegions;  // his hits per body region, as the log names it
  int bestCaptureMs = 0;             // his fastest capture, 0 for none
  // Counted from the game's stored events: his kills of other players, the
  // most of them he made without dying in between, the rounds his side (or
  // he alone) won, and his flag events by action (taken, dropped, returned,
  // captured; kFlagActions).
  int kills = 0, bestStreak = 0, roundsWon = 0;
  std::array<int, 4> flagEvents{};
  // Hidden on his request (site/forget.h): named "anonymous", linked nowhere.
  bool hidden = false;
};

// The flag actions of GamePlayer::flagEvents, as the store names them.
inline constexpr const char* kFlagActions[4] = {"taken", "dropped", "returned", "captured"};

// A round of an Urban Terror mode that plays rounds.
struct RoundLine {
  int number = 0;
  int start = 0, end = -1;  // seconds on the game's clock; -1: no end was named
  std::string winner;       // the team as written, or the winning player's name
};

// A point of a player's score: minutes since the game's start, and score.
struct ScoreStep {
  int slot = 0;
  double minute = 0;
  int score = 0;
};

struct ChatLine {
  std::string time;  // "12:34" into the game
  std::string name;
  std::string text;
  bool team = false;  // a team message
};

struct GameView {
  GameSummary summary;
  bool hasScores = false, teamGame = false, ctf = false, tournament = false;
  std::string teamNames[3];         // 1 red, 2 blue; empty for the default names
  std::vector<GamePlayer> players;  // any order: the page sorts
  // kills[i][j]: how often players[i] killed players[j].
  std::vector<std::vector<int>> kills;
  std::vector<WeaponCount> weapons;   // kills per weapon in this game
  std::vector<CountRow> items;        // pickups per item in this game
  std::vector<ScoreStep> scoreSteps;  // in time order
  std::string levelShot;       // the picture's address from the game's folder, empty for none
  std::vector<ChatLine> chat;  // no private messages
  bool chatPage = false;       // the game has a CHATLOG.HTM
  bool hasChatLog = false;     // the log had chat for it (its chat file is still to be moved)
  // A practice game (see IsPracticeGame): its page names no winner and links
  // to no career, for it counts in none.
  bool practice = false;
  // How it ended short of its end of play: "shutdown" (stopped: its end line
  // came with no exit line), "cut" (a crash: the next start line came with
  // no end line); empty for a game played to its end, or not known.
  std::string endedShort;
  // An Urban Terror game read by its own rules: its rounds, and the players'
  // assists, hits and capture times.
  bool urbanTerror = false;
  std::vector<RoundLine> rounds;
  // The slot of the player who made the game's first kill of an opponent,
  // from the kill events; -1 for none, or where they are not kept.
  int firstBlood = -1;
};

// The modes rated apart, each game of one of them (ModeOfGame in
// site/modes.h) moving that mode's rating besides the overall one.
enum class RatingMode { kFreeForAll, kTeam, kDuel };
inline constexpr std::size_t kRatingModes = 3;

// His rating in one mode: the games rated in it, and mu and sigma after them.
struct ModeRating {
  int games = 0;
  double mu = 25, sigma = 25.0 / 3.0;
};

// A player's totals over every game.
struct PlayerSummary {
  PlayerKey key;
  std::string name;  // the name he used last
  bool bot = false;
  int games = 0, wins = 0;
  int frags = 0, deaths = 0, suicides = 0;
  std::int64_t seconds = 0;
  bool rated = false;  // has a rating (bots may have none)
  double mu = 25, sigma = 25.0 / 3.0;
  std::array<ModeRating, kRatingModes> modes{};  // by RatingMode
};

struct CareerGame {
  GameSummary game;
  int score = 0, frags = 0, deaths = 0;
  bool won = false;
};

// One of the opponents a career lists, and what the two did to each other.
struct RivalRow {
  PlayerSummary opponent;     // his number, name and bot mark are shown
  int games = 0;              // games together
  int kills = 0, deaths = 0;  // the career's player's kills of him, and his of the player
  int wins = 0, losses = 0;   // won against him, lost to him
  std::string headToHead;     // their head-to-head page below LOGS
};

struct RatingStep {
  std::int64_t game = 0;  // game number
  double mu = 0, sigma = 0;
};

// A career's sums over his Urban Terror games (none when `games` is 0).
struct UrbanTerrorCareer {
  std::int64_t games = 0, kills = 0, deaths = 0, assists = 0;
  std::vector<CountRow> hitRegions;          // his hits per body region, as the log names it
  std::array<std::int64_t, 4> flagEvents{};  // by kFlagActions
  int bestCaptureMs = 0;                     // his fastest capture, 0 for none
  std::int64_t rounds = 0, roundsWon = 0;    // of the games that played rounds
  int bestStreak = 0;                        // most kills without dying, in one game
  std::int64_t bestStreakGame = 0;           // the game of it (the first of equal ones)
};

// One award of a career (site/awards.h): a milestone he reached, his best
// in one game of a game record, or his count of a tally.
struct CareerAward {
  int award = 0;           // its row of the awards table
  std::int64_t value = 0;  // his best, or his count; the milestone's mark
  GameSummary game;        // the game: number, dir, started and map (none for a tally)
};

struct CareerView {
  PlayerSummary player;
  std::vector<WeaponCount> weapons;  // his kills and deaths per weapon
  std::string nemesis;               // the one who killed him most; empty for none
  int nemesisKills = 0;
  std::string victim;  // the one he killed most; empty for none
  int victimKills = 0;
  MedalCounts medals{};
  std::vector<RatingStep> rating;     // in game order
  std::vector<CareerGame> lastGames;  // newest first
  // Summed over his games: shots and hits per weapon (of the games whose
  // log has accuracy lines), damage, flag play (of capture the flag games),
  // pickups and suicides by kind; the names he played under, with games.
  std::vector<AccuracyCount> accuracy;
  std::int64_t damageGames = 0, damageGiven = 0, damageTaken = 0;
  std::int64_t ctfGames = 0, flagTakes = 0, flagCaptures = 0, flagSaves = 0, flagLosses = 0;
  std::vector<CountRow> items, suicideKinds;
  std::vector<CountRow> names;
  UrbanTerrorCareer urbanTerror;
  std::vector<CareerAward> awards;  // in the order of the awards table
  std::vector<RivalRow> rivals;     // most games together first (site/rivals.h)
  // Each mode's rating after each game of it, as `rating` (by RatingMode).
  std::array<std::vector<RatingStep>, kRatingModes> modeRating;
};

struct RankingRow {
  PlayerSummary player;
  double trend = 0;  // change of mu - 3 sigma over his last games
};

struct MapRow {
  std::string map;
  int games = 0;
  int kills = 0;
  int seconds = 0;
  std::vector<std::pair<std::string, int>> winners;  // most frequent first
  std::string page;  // its own page below LOGS ("MAPS/M0000001.HTM"); empty for none
};

struct TotalsView {
  std::int64_t games = 0, kills = 0, suicides = 0, players = 0;
  std::int64_t seconds = 0;
  std::vector<CountRow> weapons;  // kills per weapon
  std::vector<CountRow> items;    // pickups per item; rows of zero are hidden
  MedalCounts medals{};
};

}  // namespace zrp::site
