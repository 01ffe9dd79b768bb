/*
 * Checks the SQLite store by writing games through Store and comparing what comes out, both by
 * plain SQL and through the readers that turn rows back into records. Two builder functions supply
 * one matching game and its extras; a test alters them before AddGame, so an expected row can be
 * traced to the numbers in the builders. Queries run on the store's own connection, or on a second
 * one to the same file where the question is what has been committed. The schema tests build a
 * store of an older version first, and opening a Store on it does the upgrade. In the expected
 * lines columns are joined by bars and a dash stands for an SQL NULL.
 */
#include "store/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "model/tables.h"
#include "platform/run_stop.h"
#include "store/game_reader.h"
#include "store/store_schema.h"
#include "store_test_support.h"
#include "test_support.h"

namespace zrp::store {
namespace {

using testing::One;
using testing::Rows;
using testing::ScratchDir;

// Stores, bare connections and the garbage file are all opened or written under this one name, so
// a second connection in a test sees what the first one committed.
constexpr const char* kPath = "STORE.DB";

// Builds a ten minute team game between slots 0 and 1 whose counters agree with each other: three
// rocket kills of slot 0 on slot 1 appear as killsByMod and killsByPlayer of the one and as
// deathsByMod and deathsByPlayer of the other. Keep both sides in step when changing a number,
// since many expected rows are spelled out from them. The map name is the parameter because it is
// the text the tests use most to tell games apart.
GameRecord TwoPlayerGame(std::string_view map = "q3dm17") {
  GameRecord game;
  ResetGame(game);
  game.mapName = map;
  game.serverName = "A server name longer than forty characters, kept whole";
  game.gameType = "Team Deathmatch";
  game.fragLimit = "20";
  game.captureLimit = "n/a";
  game.timeLimit = "1000";
  game.startTime = 10;
  game.endTime = 610;
  game.durationMinutes = 10;
  game.isTeamGame = true;
  game.hasScores = true;
  game.teamNames[1] = "Stroggs";
  game.teamNames[2] = "Pagans";
  PlayerRecord& a = game.players[0];
  a.inUse = 1;
  a.name = "^1Gr^7unt";
  a.model = "grunt";
  a.team = 1;
  a.score = 7;
  a.ping = 42;
  a.beginTime = 10;
  a.leaveTime = 610;
  a.killsByMod[FindMod("MOD_ROCKET")] = 3;
  a.killsByPlayer[1] = 3;
  a.suicidesByMod[FindMod("MOD_FALLING")] = 1;
  a.itemPickups[FindItem("weapon_rocketlauncher")] = 2;
  a.medals[kMedalEff] = 1;
  a.flagTakes = 1;
  PlayerRecord& b = game.players[1];
  b.inUse = 1;
  b.name = "Visor";
  b.model = "visor";
  b.team = 2;
  b.score = -1;
  b.deathsByMod[FindMod("MOD_ROCKET")] = 3;
  b.deathsByPlayer[0] = 3;
  // A counter of zero must leave no key behind: the stored mods of slot 1 hold the rocket entry
  // alone, not a second one of [0,0,0].
  b.deathsByMod[FindMod("MOD_TRIGGER_HURT")] = 0;
  return game;
}

// Builds the extras that belong to TwoPlayerGame: the same slots 0 and 1 and the same teams 1 and
// 2. Slot 0 has a GUID and slot 1 is a bot, so the two players get different kinds of key. Only
// slot 0 has damage numbers and an accuracy row, which leaves slot 1 to show how absent values are
// stored.
GameExtras ExtrasOf() {
  GameExtras extras;
  extras.Clear();
  extras.date = GameDate{2013, 5, 17, 18, 1, 51, DateSource::kServerTime};
  extras.kills.push_back(
      KillEvent{20, 0, 1, static_cast<std::uint8_t>(FindMod("MOD_ROCKET")), 1, 2});
  // This death by the world has no counterpart in the counters of TwoPlayerGame. Slot 1 is still
  // stored with 3 deaths, not 4, because the totals come from the record and not from a count of
  // the events.
  extras.kills.push_back(
      KillEvent{30, 1022, 1, static_cast<std::uint8_t>(FindMod("MOD_FALLING")), -1, 2});
  AccuracyRow row;
  row.slot = 0;
  row.weapon = "R.Launcher";
  row.shots = 88;
  row.hits = 23;
  row.kills = 3;
  row.deaths = 1;
  extras.accuracy.push_back(row);
  extras.damage[0] = DamageRow{4622, 2961, 3170, 2480};
  extras.identities[0].guid = "C7BAB277";
  extras.identities[1].isBot = true;
  extras.identities[1].skill = "4.00";
  extras.redScore = 3;
  extras.blueScore = 0;
  extras.firstLine = 5;
  extras.lastLine = 99;
  return extras;
}

class StoreTest : public ScratchDir {};

TEST_F(StoreTest, AGameReadsBackWithEveryDetail) {
  Store store(kPath);
  std::int64_t log = store.AddLog("GAMES.LOG", 1234, "2002-12-05 14:07");
  GameExtras extras = ExtrasOf();
  store.AddGame(TwoPlayerGame("a_map_name_longer_than_fifteen"), 1, &extras, log);
  Db& db = store.db();

  EXPECT_EQ(One(db,
                "SELECT game_number, log_id, first_line, last_line, server, map, game_type, "
                "frag_limit, capture_limit, time_limit, start_time, end_time, "
                "duration_minutes, is_team_game, is_tournament, is_ctf, is_one_flag_ctf, "
                "has_scores, has_chat, red_team_name, blue_team_name, red_score, blue_score, "
                "date, date_source, date_approximate, imported FROM games"),
            "1|1|5|99|A server name longer than forty characters, kept whole|"
            "a_map_name_longer_than_fifteen|Team Deathmatch|20|n/a|1000|10|610|10|1|0|0|0|1|0|"
            "Stroggs|Pagans|3|0|2013-05-17 18:01:51|ServerTime|0|0");
  EXPECT_EQ(One(db, "SELECT name, size, read_at FROM logs"), "GAMES.LOG|1234|2002-12-05 14:07");
  // The player row carries the name without colour codes, while the game's own row below keeps the
  // spelling of that game, ^1Gr^7unt. Slot 0 is keyed by its GUID and slot 1, a bot without one,
  // by "bot:" and its name.
  EXPECT_EQ(Rows(db, "SELECT key, name, guid, is_bot FROM players ORDER BY player_id"),
            (std::vector<std::string>{"guid:C7BAB277|Grunt|C7BAB277|0", "bot:Visor|Visor|-|1"}));
  // Slot 1 had no damage row, so its last four columns are NULL and not 0, which would claim a
  // measured zero. Its skill was set as the text 4.00 and comes back as 4.0, because the column
  // holds a number.
  EXPECT_EQ(Rows(db,
                 "SELECT slot, player_id, name, team, model, bot_skill, begin_time, "
                 "leave_time, score, ping, kills, deaths, suicides, flag_takes, "
                 "flag_captures, flag_saves, flag_losses, damage_given, damage_received, "
                 "armor_taken, health_taken FROM game_players ORDER BY slot"),
            (std::vector<std::string>{
                "0|1|^1Gr^7unt|1|grunt|-|10|610|7|42|3|0|1|1|0|0|0|4622|2961|3170|2480",
                "1|2|Visor|2|visor|4.0|0|0|-1|0|0|3|0|0|0|0|0|-|-|-|-"}));
  // The counters are JSON objects keyed by the rows of mods and items.
  const std::string rocket = std::to_string(FindMod("MOD_ROCKET"));
  const std::string falling = std::to_string(FindMod("MOD_FALLING"));
  const std::string launcher = std::to_string(FindItem("weapon_rocketlauncher"));
  // The comparison is on the JSON text, so the order of the keys counts as well. An entry of mods
  // is [kills, deaths, suicides]: falling is [0,0,1] for slot 0, and the rocket is [3,0,0] for
  // slot 0 and [0,3,0] for slot 1. An entry of opponents is keyed by the other slot and holds
  // [kills, deaths]. Items are plain counts and medals a list of names.
  EXPECT_EQ(
      Rows(db, "SELECT slot, mods, opponents, items, medals FROM game_players ORDER BY slot"),
      (std::vector<std::string>{"0|{\"" + falling + "\":[0,0,1],\"" + rocket +
                                    "\":[3,0,0]}|{\"1\":[3,0]}|{\"" + launcher + "\":2}|[\"eff\"]",
                                "1|{\"" + rocket + "\":[0,3,0]}|{\"0\":[0,3]}|{}|[]"}));
  // They read back through SQLite's JSON functions and the vocabulary tables.
  EXPECT_EQ(Rows(db,
                 "SELECT gp.slot, m.name, c.value ->> 0 FROM game_players gp, "
                 "json_each(gp.mods) c JOIN mods m ON m.mod = c.key ORDER BY gp.slot, m.name"),
            (std::vector<std::string>{"0|MOD_FALLING|0", "0|MOD_ROCKET|3", "1|MOD_ROCKET|0"}));
  EXPECT_EQ(Rows(db,
                 "SELECT i.class_name, i.display_name, c.value FROM game_players gp, "
                 "json_each(gp.items) c JOIN items i ON i.item = c.key"),
            (std::vector<std::string>{"weapon_rocketlauncher|Rocket launcher|2"}));
  EXPECT_EQ(Rows(db, "SELECT slot, weapon, shots, hits, kills, deaths FROM game_player_weapons"),
            (std::vector<std::string>{"0|R.Launcher|88|23|3|1"}));
  // Killer 1022 is the world and no slot of the game, so the second event finds no player id for
  // it. Its team of -1 is stored as NULL, so a query by team cannot take it for a real one.
  EXPECT_EQ(
      Rows(db,
           "SELECT seq, time, killer_slot, victim_slot, killer_player_id, "
           "victim_player_id, mod, killer_team, victim_team FROM kill_events ORDER BY seq"),
      (std::vector<std::string>{"1|20|0|1|1|2|MOD_ROCKET|1|2", "2|30|1022|1|-|2|MOD_FALLING|-|2"}));
}

// What a person reads with any SQLite client is UTF-8, never HTML; the
// game read back is the game stored, byte for byte.
TEST_F(StoreTest, TextsAreStoredAsUtf8AndReadBackAsTheLogsBytes) {
  Store store(kPath);
  GameRecord game = TwoPlayerGame("q3dm\xB2");
  game.serverName = "Caf\xE9 <&> \x80";
  // The record holds this game type already escaped. It is stored as <UNKNOWN MATCH> and escaped
  // again on reading, whereas the bare <&> of the server name above passes both ways as it is.
  // Unescaping or escaping every text alike would break one of the two.
  game.gameType = "&lt;UNKNOWN MATCH&gt;";
  // The bytes are taken as Windows-1252: E9 becomes C3 A9, and the 80 in the server name becomes
  // the euro sign, E2 82 AC. 9D has no character in that code page and is stored as U+009D, C2 9D;
  // dropping or replacing it would make the way back to the log's byte impossible.
  game.players[1].name = "^1J\xE9r\xF4me\x9D";
  // The literal is split because a hexadecimal escape takes in every hex digit that follows, and d
  // is one: written together, the escape would be F6D and not the byte F6 followed by a letter.
  game.teamNames[1] =
      "R\xF6"
      "d";
  store.AddGame(game, 1, nullptr, std::nullopt);
  Db& db = store.db();
  EXPECT_EQ(One(db, "SELECT server, map, game_type, red_team_name FROM games"),
            "Caf\xC3\xA9 <&> \xE2\x82\xAC|q3dm\xC2\xB2|<UNKNOWN MATCH>|R\xC3\xB6"
            "d");
  EXPECT_EQ(One(db, "SELECT key, name FROM players WHERE player_id = 2"),
            "name:J\xC3\xA9r\xC3\xB4me\xC2\x9D|J\xC3\xA9r\xC3\xB4me\xC2\x9D");
  EXPECT_EQ(One(db, "SELECT name FROM game_players WHERE slot = 1"),
            "^1J\xC3\xA9r\xC3\xB4me\xC2\x9D");
  GameReader reader(store, 1);
  StoredGame back;
  ASSERT_TRUE(reader.Next(back));
  EXPECT_EQ(back.record.serverName.view(), game.serverName.view());
  EXPECT_EQ(back.record.mapName.view(), game.mapName.view());
  EXPECT_EQ(back.record.gameType.view(), game.gameType.view());
  EXPECT_EQ(back.record.teamNames[1].view(), game.teamNames[1].view());
  EXPECT_EQ(back.names[1], game.players[1].name.view());
}

// Maps that differ only in letter case are one map, named as first stored;
// each game keeps its own spelling. A map whose games go is forgotten.
TEST_F(StoreTest, OneMapWhateverItsLetterCaseNamedAsFirstSeen) {
  Store store(kPath);
  store.AddGame(TwoPlayerGame("q3dm7"), 1, nullptr, std::nullopt);
  store.AddGame(TwoPlayerGame("Q3DM7"), 2, nullptr, std::nullopt);
  store.AddGame(TwoPlayerGame("Q3dm17"), 3, nullptr, std::nullopt);
  Db& db = store.db();
  EXPECT_EQ(Rows(db, "SELECT map_id, name, folded FROM maps ORDER BY map_id"),
            (std::vector<std::string>{"1|q3dm7|q3dm7", "2|Q3dm17|q3dm17"}));
  EXPECT_EQ(Rows(db, "SELECT game_number, map, map_id FROM games ORDER BY game_number"),
            (std::vector<std::string>{"1|q3dm7|1", "2|Q3DM7|1", "3|Q3dm17|2"}));
  {
    GameReader reader(store, 3);
    StoredGame game;
    std::vector<std::string> read;
    while (reader.Next(game))
      read.push_back(std::string(game.record.mapName.view()) + "|" + game.mapShown);
    EXPECT_EQ(read, (std::vector<std::string>{"q3dm7|q3dm7", "Q3DM7|q3dm7", "Q3dm17|Q3dm17"}));
  }
  // With its games gone the map row goes too, so the next spelling stored is a first one again.
  // Had the row survived, the name would still read q3dm7 here.
  store.DeleteGamesAbove(0);
  store.AddGame(TwoPlayerGame("Q3DM7"), 1, nullptr, std::nullopt);
  EXPECT_EQ(Rows(db, "SELECT name FROM maps"), (std::vector<std::string>{"Q3DM7"}));
}

// One vocabulary: an accuracy row joins the means of death of its weapon,
// whose label is the one the site shows; a means or item that the tables
// lack gets the site's label too; the careers' columns are names a person
// can type (the old "player_id:1" still answers).
TEST_F(StoreTest, AccuracyKillsAndCountersJoinOneVocabularyWithTheSitesLabels) {
  Store store(kPath);
  GameExtras extras = ExtrasOf();
  // Index enters a name in its list and the counts refer to it by position, starting at 0. The two
  // rows pushed below therefore mean slot 0 with the first foreign means, two kills, and slot 0
  // with the first foreign item, picked up once. A name must be entered before the game is stored,
  // or its counts point at nothing.
  extras.foreignMods.Index("MOD_CHAINGUN");
  extras.foreignItems.Index("ut_weapon_deagle");
  extras.modCounts.push_back({0, 0, {2, 0, 0}});
  extras.itemCounts.push_back({0, 0, {1, 0, 0}});
  store.AddGame(TwoPlayerGame(), 1, &extras, std::nullopt);
  Db& db = store.db();
  EXPECT_EQ(One(db,
                "SELECT w.weapon, m.name, m.display_name FROM game_player_weapons w "
                "JOIN mods m USING (mod)"),
            "R.Launcher|MOD_ROCKET|Rocket launcher");
  EXPECT_EQ(One(db, "SELECT display_name FROM mods WHERE name = 'MOD_CHAINGUN'"), "Chaingun");
  EXPECT_EQ(One(db, "SELECT display_name FROM items WHERE class_name = 'ut_weapon_deagle'"),
            "Desert Eagle");
  // The column name holds a colon and needs the double quotes. SQLite can take a quoted word that
  // names no column for plain text, so a missing column would show up as that text in each row and
  // not as an error; comparing the values 1 and 2 catches this.
  EXPECT_EQ(Rows(db,
                 "SELECT slot, player_id, slot_player_id, \"player_id:1\" FROM player_careers "
                 "ORDER BY slot"),
            (std::vector<std::string>{"0|1|1|1", "1|2|2|2"}));
}

TEST_F(StoreTest, UrbanTerrorsRowsAreStoredWithTheirGame) {
  Store store(kPath);
  GameRecord game = TwoPlayerGame("ut4_abbey");
  GameExtras extras = ExtrasOf();
  extras.identities[0].account = "acct";
  HitCount hit;
  hit.attacker = 0;
  hit.victim = 1;
  hit.region = "Left Upper Leg";
  hit.weapon = 21;
  hit.hits = 4;
  extras.hits.push_back(hit);
  extras.assists.push_back({50, 1, 0, 1});
  // The three rounds cover a win by a team, a round still open and a win by a player. What was not
  // set must be stored as NULL: for the open round 65|-|-|-, and for the team's win no winner
  // slot, since 0 would name the player in slot 0.
  RoundRow won;
  won.start = 2;
  won.end = 60;
  won.winner = "Red";
  RoundRow open;
  open.start = 65;
  RoundRow byPlayer;
  byPlayer.start = 100;
  byPlayer.end = 130;
  byPlayer.winnerSlot = 1;
  extras.rounds = {won, open, byPlayer};
  // A flag that returns by itself has no player, so slot and other keep their defaults. They are
  // stored as NULL and come back from the reader as slot -1.
  ObjectiveEvent home;
  home.time = 70;
  home.kind = "flag";
  home.action = "returned";
  home.target = "RED";
  ObjectiveEvent frozen;
  frozen.time = 80;
  frozen.kind = "freeze";
  frozen.action = "frozen";
  frozen.slot = 0;
  frozen.other = 1;
  frozen.target = "UT_MOD_LR300";
  extras.objectives = {home, frozen};
  extras.captureTimes.push_back({95, 0, 14288});
  extras.urbanTerror = true;
  store.AddGame(game, 1, &extras, std::nullopt);
  Db& db = store.db();
  EXPECT_EQ(Rows(db, "SELECT slot, account FROM game_players ORDER BY slot"),
            (std::vector<std::string>{"0|acct", "1|-"}));
  // Slot 0 has a GUID from ExtrasOf as well as the account set above. The account comes first in
  // the choice of key, so the key is account:acct and not guid:C7BAB277.
  EXPECT_EQ(One(db, "SELECT key FROM players JOIN game_players USING (player_id) WHERE slot = 0"),
            "account:acct");
  EXPECT_EQ(One(db, "SELECT * FROM hits"), "1|0|1|Left Upper Leg|21|4");
  EXPECT_EQ(One(db, "SELECT * FROM assists"), "1|1|50|1|0|1");
  EXPECT_EQ(Rows(db, "SELECT * FROM rounds ORDER BY round"),
            (std::vector<std::string>{"1|1|2|60|Red|-", "1|2|65|-|-|-", "1|3|100|130|-|1"}));
  EXPECT_EQ(Rows(db, "SELECT * FROM objective_events ORDER BY seq"),
            (std::vector<std::string>{"1|1|70|flag|returned|-|-|RED",
                                      "1|2|80|freeze|frozen|0|1|UT_MOD_LR300"}));
  EXPECT_EQ(One(db, "SELECT * FROM capture_times"), "1|1|95|0|14288");
  // Read back: the game says it was read by those rules, with its flag
  // events; another game says neither.
  store.AddGame(TwoPlayerGame(), 2, nullptr, std::nullopt);
  {
    GameReader reader(store, 2);
    StoredGame stored;
    ASSERT_TRUE(reader.Next(stored));
    EXPECT_TRUE(stored.urbanTerror);
    // Two objective events were stored, but only the one of kind "flag" comes back in flagActions;
    // the freeze event stays a matter for SQL.
    ASSERT_EQ(stored.flagActions.size(), 1u);
    EXPECT_EQ(stored.flagActions[0].slot, -1);
    EXPECT_EQ(stored.flagActions[0].action.view(), "returned");
    ASSERT_TRUE(reader.Next(stored));
    EXPECT_FALSE(stored.urbanTerror);
    EXPECT_TRUE(stored.flagActions.empty());
  }
  // They go with their game.
  store.DeleteGamesAbove(0);
  for (const char* table : {"hits", "assists", "rounds", "objective_events", "capture_times"})
    EXPECT_EQ(One(db, std::string("SELECT count(*) FROM ") + table), "0") << table;
}

TEST_F(StoreTest, AnImportedGameHasNoDateNoKillEventsAndNoIdentity) {
  Store store(kPath);
  // A null pointer for the extras is what marks a game as imported. It also leaves the players to
  // be keyed by plain name. The number starts at 4 in an empty store to show that LastGame gives
  // the highest number and not a count of the games.
  store.AddGame(TwoPlayerGame(), 4, nullptr, std::nullopt);
  Db& db = store.db();
  EXPECT_EQ(
      One(db, "SELECT game_number, log_id, first_line, date, date_source, imported FROM games"),
      "4|-|-|-|-|1");
  EXPECT_EQ(One(db, "SELECT count(*) FROM kills"), "0");
  EXPECT_EQ(Rows(db, "SELECT key FROM players ORDER BY player_id"),
            (std::vector<std::string>{"name:Grunt", "name:Visor"}));
  EXPECT_EQ(store.LastGame(), 4u);
}

TEST_F(StoreTest, TextMadeOfSqlIsStoredAsItIs) {
  const std::vector<std::string> hostile = {"x'); DROP TABLE games; --", "\" OR 1=1 --",
                                            "'; DELETE FROM players; '", "%_\\*?", "?1 ?2"};
  Store store(kPath);
  std::uint32_t number = 0;
  for (const std::string& text : hostile) {
    GameRecord game = TwoPlayerGame(text);
    game.serverName = text;
    game.players[0].name = text;
    GameExtras extras = ExtrasOf();
    extras.identities[0].guid = text;
    // The log is added first, within the argument, because the game's row refers to it by the id
    // that AddLog returns. The same text thus passes through the log, the game, the player and the
    // GUID in one round.
    store.AddGame(game, ++number, &extras, store.AddLog(text, 0, text));
  }
  Db& db = store.db();
  std::vector<std::string> expected;
  // A player's name comes back cut to 20 bytes when the extras carry no full name: "x'); DROP
  // TABLE games; --" has 25 and ends after "game". Map, server and log name have no such limit
  // here, which is why the next expectation uses the whole text.
  for (const std::string& text : hostile) expected.push_back(text.substr(0, 20));
  EXPECT_EQ(Rows(db, "SELECT gp.name FROM game_players gp WHERE slot = 0 ORDER BY game_number"),
            expected);
  expected.clear();
  for (const std::string& text : hostile) expected.push_back(text + "|" + text + "|" + text);
  EXPECT_EQ(Rows(db,
                 "SELECT g.map, g.server, l.name FROM games g JOIN logs l USING (log_id) "
                 "ORDER BY game_number"),
            expected);
  EXPECT_EQ(One(db, "SELECT count(*) FROM players WHERE key LIKE 'guid:%'"),
            std::to_string(hostile.size()));
  // Counts the tables of the whole schema, so a dropped one shows. A schema version that adds or
  // removes a table has to change this number too.
  EXPECT_EQ(One(db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table'"), "18");
}

TEST_F(StoreTest, DeletingGamesAboveACountTakesTheirRowsAndTheirOnlyPlayers) {
  Store store(kPath);
  GameExtras extras = ExtrasOf();
  store.AddGame(TwoPlayerGame(), 1, &extras, std::nullopt);
  GameRecord later = TwoPlayerGame();
  later.players[2] = later.players[1];
  later.players[2].name = "Sarge";
  later.players[2].slotNumber = 2;
  // Games 2 and 3 come without extras, so their players are keyed by name: Grunt, Visor and Sarge
  // are new rows beside the GUID and the bot of game 1. The cut to one game must remove these
  // three, since no game is left that refers to them, and keep the two of game 1.
  store.AddGame(later, 2, nullptr, std::nullopt);
  store.AddGame(later, 3, nullptr, std::nullopt);
  store.DeleteGamesAbove(1);
  Db& db = store.db();
  EXPECT_EQ(store.LastGame(), 1u);
  for (const char* table : {"game_players", "game_player_weapons", "kills"}) {
    EXPECT_EQ(One(db, std::string("SELECT count(*) FROM ") + table + " WHERE game_number > 1"), "0")
        << table;
  }
  EXPECT_EQ(Rows(db, "SELECT key FROM players ORDER BY player_id"),
            (std::vector<std::string>{"guid:C7BAB277", "bot:Visor"}));
}

TEST_F(StoreTest, ARolledBackTransactionLeavesNothing) {
  {
    Store store(kPath);
    store.Begin();
    store.AddGame(TwoPlayerGame(), 1, nullptr, std::nullopt);
    // Destroyed with the transaction open, as a stopped run leaves it.
  }
  Store store(kPath);
  EXPECT_EQ(store.LastGame(), 0u);
  store.Begin();
  store.AddGame(TwoPlayerGame(), 1, nullptr, std::nullopt);
  store.Commit();
  // Asks through a second connection, because the first one would see its own rows even before the
  // commit.
  EXPECT_EQ(Store(kPath).LastGame(), 1u);
}

// A reader (the sqlite3 shell, a site builder) sees the last committed
// games while a run holds its write transaction open, without waiting.
TEST_F(StoreTest, AReaderSeesTheLastCommitWhileARunWrites) {
  Store store(kPath);
  store.AddGame(TwoPlayerGame(), 1, nullptr, std::nullopt);
  store.Begin();
  store.AddGame(TwoPlayerGame(), 2, nullptr, std::nullopt);
  // Opened after the write transaction has begun and written. In write-ahead mode this connection
  // reads the last committed state, so it counts 1 until the commit and 2 after it.
  SqliteDb reader(kPath);
  EXPECT_EQ(One(reader, "SELECT count(*) FROM games"), "1");
  store.Commit();
  EXPECT_EQ(One(reader, "SELECT count(*) FROM games"), "2");
  EXPECT_EQ(One(reader, "PRAGMA journal_mode"), "wal");
  // The journal mode belongs to the file and can be asked from the reader, but synchronous is a
  // setting of each connection, so it has to be asked on the store's own.
  EXPECT_EQ(One(store.db(), "PRAGMA synchronous"), "2");  // FULL
}

// Servers in one shared store: each numbers its games in its own order, the
// cut back to one server's count leaves the others' games, a reader of one
// server sees only its games (with their chat) under its own numbers, and
// the rows of the store follow the order of the commits.
TEST_F(StoreTest, ServersOfASharedStoreKeepTheirOwnNumbersAndCuts) {
  Store a(kPath), b(kPath);
  a.SetServer("ffa", true);
  b.SetServer("ctf", true);
  GameExtras extras = ExtrasOf();
  ChatEvent& line = extras.chat.emplace_back();
  line.slot = 1;
  line.name = "Visor";
  line.text = "ctf only";
  for (std::uint32_t n = 1; n <= 3; ++n)
    a.AddGame(TwoPlayerGame("ffa" + std::to_string(n)), n, nullptr, std::nullopt);
  // Held until the commit: the other server writes meanwhile.
  EXPECT_TRUE(a.InTransaction());
  // Server a has three games waiting and reports a transaction, yet b can write: a shared store
  // keeps its games back and takes the write lock only at Commit. The store-wide number is given
  // out then, so ctf1 becomes row 1 although it was added last, and ffa1 to ffa3 become rows 2 to
  // 4.
  b.AddGame(TwoPlayerGame("ctf1"), 1, &extras, std::nullopt);
  b.Commit();
  a.Commit();
  EXPECT_FALSE(a.InTransaction());
  EXPECT_EQ(a.LastGame(), 3u);
  EXPECT_EQ(b.LastGame(), 1u);
  SqliteDb reader(kPath);
  EXPECT_EQ(
      Rows(reader,
           "SELECT game_number, server_key, server_game, map FROM games "
           "ORDER BY game_number"),
      (std::vector<std::string>{"1|ctf|1|ctf1", "2|ffa|1|ffa1", "3|ffa|2|ffa2", "4|ffa|3|ffa3"}));

  // The limit is in the server's own numbers. It removes ffa2 and ffa3, rows 3 and 4, and keeps
  // ffa1, which is row 2 of the store; read as a store-wide number, 1 would have removed ffa1 as
  // well.
  a.DeleteGamesAbove(1);
  EXPECT_EQ(a.LastGame(), 1u);
  EXPECT_EQ(b.LastGame(), 1u);
  EXPECT_EQ(One(reader, "SELECT count(*) FROM games"), "2");

  // Each server's game 1 is its own, with its own chat.
  for (Store* store : {&a, &b}) {
    // Asks for more games than the server has: Count gives 1 and the second Next returns false.
    // The number of the game is 1 for both servers, although ffa1 is row 2 of the store, and the
    // same number of its own is what ChatReader takes.
    GameReader games(*store, 5);
    EXPECT_EQ(games.Count(), 1u);
    StoredGame game;
    ASSERT_TRUE(games.Next(game));
    EXPECT_EQ(game.number, 1u);
    EXPECT_EQ(game.record.mapName.view(), store == &a ? "ffa1" : "ctf1");
    EXPECT_EQ(game.kills.size(), store == &a ? 0u : 2u);
    EXPECT_FALSE(games.Next(game));
    std::vector<ChatEvent> chat;
    ChatReader(*store).Read(1, chat);
    EXPECT_EQ(chat.size(), store == &a ? 0u : 1u);
  }

  // A rollback drops the games held.
  a.AddGame(TwoPlayerGame(), 2, nullptr, std::nullopt);
  a.Rollback();
  EXPECT_EQ(a.LastGame(), 1u);
}

// A key is the first folder's that writes it; a store of its own folder
// names the games it held before it knew servers after its one server.
TEST_F(StoreTest, AServerKeyIsNotedForItsFirstFolder) {
  {
    Store own(kPath);
    own.AddGame(TwoPlayerGame(), 1, nullptr, std::nullopt);
    // Naming the server after a game is already stored gives that game the key and its own number
    // as server_game. The next game then follows as 2 in the same series, so LastGame and the cuts
    // stay right for an older store.
    own.SetServer("arena", false);
    own.AddGame(TwoPlayerGame(), 2, nullptr, std::nullopt);
    EXPECT_EQ(Rows(own.db(), "SELECT game_number, server_key, server_game FROM games"),
              (std::vector<std::string>{"1|arena|1", "2|arena|2"}));
  }
  Store a(kPath), b(kPath);
  a.SetServer("ffa", true);
  b.SetServer("ffa", true);
  // The result is the folder on record, not the one passed in, so a caller learns from a different
  // answer that the key is taken. Registering again from the first folder changes nothing, and
  // first_run stays at the earliest time.
  EXPECT_EQ(a.RegisterServer("/srv/ffa", "2024-01-01 10:00"), "/srv/ffa");
  EXPECT_EQ(b.RegisterServer("/srv/other", "2024-01-01 10:05"), "/srv/ffa");
  EXPECT_EQ(a.RegisterServer("/srv/ffa", "2024-01-02 10:00"), "/srv/ffa");
  EXPECT_EQ(One(a.db(), "SELECT first_run FROM servers"), "2024-01-01 10:00");
}

// A shared store that another connection keeps locked past the busy timeout
// stops the run with the exit code of a busy folder; the games held stay
// for a later commit.
TEST_F(StoreTest, ASharedStoreThatStaysLockedStopsWithTheBusyExit) {
  Store store(kPath);
  store.SetServer("ffa", true);
  store.AddGame(TwoPlayerGame(), 1, nullptr, std::nullopt);
  {
    SqliteDb other(kPath);
    sqlite3_busy_timeout(other.handle(), 0);
    // The test rests on this transaction having the write lock from the moment it is made; one
    // that waits for its first write would let the commit below through. Its end with the block
    // frees the lock, and the second Commit then writes the same game that the first could not.
    Transaction holds(other);
    try {
      store.Commit();
      ADD_FAILURE() << "no stop";
    } catch (const RunStop& stop) {
      EXPECT_EQ(stop.exit_code(), RunStop::kTempFailExit);
      EXPECT_NE(stop.lines().front().find("stays busy"), std::string::npos) << stop.what();
    }
  }
  store.Commit();
  EXPECT_EQ(store.LastGame(), 1u);
}

// Players across games: the GUID wins over the name, names are compared
// without colour codes, bots are apart from people of their name, and the
// aliases file merges players until its line goes again.
TEST_F(StoreTest, PlayersAreKeyedByGuidOrPlainNameAndMergedByAliases) {
  Store store(kPath);
  // Stores a game with one player only: slot 1 is taken out of use, so each game adds a single row
  // and the lists of game numbers below show who was taken for whom.
  auto add = [&](std::uint32_t number, std::string_view name, std::string_view guid, bool bot) {
    GameRecord game = TwoPlayerGame();
    game.players[1].inUse = 0;
    game.players[0].name = name;
    GameExtras extras;
    extras.Clear();
    extras.identities[0].guid = guid;
    extras.identities[0].isBot = bot;
    store.AddGame(game, number, &extras, std::nullopt);
  };
  add(1, "^1Grunt", "", false);
  add(2, "^2Gr^3unt", "", false);
  add(3, "Grunt", "", true);
  add(4, "Keel", "AB12", false);
  add(5, "Keel-renamed", "AB12", false);
  add(6, "keel", "", false);
  Db& db = store.db();
  // Games 1 and 2 differ only in colour codes and are one player. Games 4 and 5 share a GUID, and
  // the player shows the later name, Keel-renamed. Letter case still separates names, so keel in
  // game 6, which has no GUID, is a player of its own.
  EXPECT_EQ(Rows(db,
                 "SELECT key, players.name, group_concat(game_number) FROM players "
                 "JOIN game_players USING (player_id) GROUP BY player_id ORDER BY player_id"),
            (std::vector<std::string>{"name:Grunt|Grunt|1,2", "bot:Grunt|Grunt|3",
                                      "guid:AB12|Keel-renamed|4,5", "name:keel|keel|6"}));

  const std::string careers =
      "SELECT c.player_id, group_concat(c.game_number) FROM player_careers c "
      "GROUP BY c.player_id ORDER BY c.player_id";
  // The text also tries a comment line, CRLF endings, an empty line and a name without aliases. No
  // game has a player keyed name:Keel, so the line makes a new one, player 5, and merges players 3
  // and 4 into it: games 4, 5 and 6. The colour code stays in the shown name but is no part of the
  // key.
  store.ApplyAliases(ParseAliases("; who is who\r\n^4Keel\\keel\\guid:AB12\r\n\r\nNobody\\\n"));
  EXPECT_EQ(Rows(db, careers), (std::vector<std::string>{"1|1,2", "2|3", "5|4,5,6"}));
  EXPECT_EQ(One(db, "SELECT name FROM players WHERE player_id = 5"), "^4Keel");
  // Aliases are applied as a whole and not added to the earlier ones: an empty list undoes the
  // merge, and players 3 and 4 have their games back. This works only because merging leaves the
  // original player of each game on record.
  store.ApplyAliases({});
  EXPECT_EQ(Rows(db, careers), (std::vector<std::string>{"1|1,2", "2|3", "3|4,5", "4|6"}));
}

TEST(AliasesTest, LinesNameAPlayerAndTheOtherNames) {
  std::vector<AliasLine> lines =
      ParseAliases("Grunt\\^1gr^2unt\\\\guid:FF\n;Visor\\V\n  \nSolo\nLast\\x");
  // Four entries come from five lines, as the one that starts with a semicolon is skipped. A line
  // of two blanks is not empty and counts as a player of that name. In the first line the empty
  // part between two backslashes gives no alias, and a part that begins with guid: is kept as a
  // key and not turned into a name.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].shownName, "Grunt");
  EXPECT_EQ(lines[0].key, "name:Grunt");
  EXPECT_EQ(lines[0].aliases, (std::vector<std::string>{"name:grunt", "guid:FF"}));
  EXPECT_EQ(lines[1].key, "name:  ");
  EXPECT_TRUE(lines[2].aliases.empty());
  EXPECT_EQ(lines[3].aliases, (std::vector<std::string>{"name:x"}));
}

// A game with an Exit: line was played until it: its length and its
// players' stays end there, the intermission after it counts for no one.
// An Exit: time outside the game (a misread clock) ends nothing; times past
// 65,535 are kept whole.
TEST_F(StoreTest, AGameWithAnExitLineWasPlayedUntilIt) {
  // In the second case the exit at 400 cuts the length to 400 - 10 = 390 seconds while the end
  // stays 610. In the third a player who began at 500, after the exit, is moved to 400 with 0
  // seconds, never a negative stay. Exits at 700 and 5 lie outside 10 to 610 and change nothing.
  // The last case has every time but the start beyond 65,535.
  const struct {
    std::uint32_t start, end;
    std::optional<std::uint32_t> exit;
    std::uint32_t visorBegin;  // 0: none
    const char* game;          // start, end, duration in minutes, length
    const char* players;       // per slot: begin, leave, seconds
  } cases[] = {
      {10, 610, std::nullopt, 20, "10|610|10|600", "10|610|600 20|610|590"},
      {10, 610, 400, 20, "10|610|10|390", "10|400|390 20|400|380"},
      {10, 610, 400, 500, "10|610|10|390", "10|400|390 400|400|0"},
      {10, 610, 700, 20, "10|610|10|600", "10|610|600 20|610|590"},
      {10, 610, 5, 20, "10|610|10|600", "10|610|600 20|610|590"},
      {0, 90000, 72000, 66000, "0|90000|1500|72000", "1|72000|71999 66000|72000|6000"},
  };
  int number = 0;
  Store store(kPath);
  for (const auto& c : cases) {
    GameRecord game = TwoPlayerGame();
    // The record carries each time twice, as the held value and as the full one, and both must be
    // set. For an end of 90000 the expected row holds the whole number, so the store has to take
    // the full fields.
    game.startTime = HeldSeconds(c.start);
    game.fullStartTime = c.start;
    game.endTime = HeldSeconds(c.end);
    game.fullEndTime = c.end;
    game.players[0].leaveTime = game.endTime;
    game.players[1].leaveTime = game.endTime;
    GameExtras extras = ExtrasOf();
    // A begin of 0 means that none is known, so a player there from second 0 is given 1. That is
    // why the last case expects 71999 seconds and not 72000.
    extras.stays[0].begin = std::max<std::uint32_t>(c.start, 1);
    extras.stays[1].begin = c.visorBegin;
    extras.exitTime = c.exit;
    store.AddGame(game, static_cast<std::uint32_t>(++number), &extras, std::nullopt);
    const std::string n = std::to_string(number);
    Db& db = store.db();
    // The builder leaves durationMinutes at 10 in each case, so the 1500 expected for the last one
    // is worked out by the store from the times: 90000 / 60. The exit does not shorten these
    // minutes, only length_seconds.
    EXPECT_EQ(One(db,
                  "SELECT start_time, end_time, duration_minutes, length_seconds FROM games "
                  "WHERE game_number = " +
                      n),
              c.game)
        << n;
    EXPECT_EQ(One(db,
                  "SELECT group_concat(begin_time || '|' || leave_time || '|' || seconds, "
                  "' ') FROM (SELECT * FROM game_players WHERE game_number = " +
                      n + " ORDER BY slot)"),
              c.players)
        << n;
  }
}

// The upgrade tests share one pattern: UpgradeSchema on an empty file stops at the old version,
// rows are put in by plain SQL with the columns of that version, and the block closes the
// connection before Store opens the file. Writing these rows through Store is no option, since it
// would bring the schema up to date first.
class SchemaTest : public ScratchDir {};

// A store of version 9 (times held at 65,535, no played length) is
// upgraded in place: each game's length is that of its start to its end.
TEST_F(SchemaTest, VersionNineGetsTheLengthOfItsTimes) {
  {
    SqliteDb db(kPath);
    UpgradeSchema(db, 9);
    ASSERT_EQ(SchemaVersion(db), 9);
    // The third game ends at 30 after a start at 600, as when a clock starts over. Its length must
    // become 0 and not a negative or wrapped number.
    for (const char* times : {"1, 10, 610, 10", "2, 0, 65535, 1092", "3, 600, 30, 0"}) {
      const std::string insert =
          std::string(
              "INSERT INTO games (game_number, start_time, end_time, duration_minutes, "
              "server, map, game_type, frag_limit, capture_limit, time_limit, "
              "is_team_game, is_tournament, is_ctf, is_one_flag_ctf, has_scores, "
              "has_chat, red_team_name, blue_team_name) VALUES (") +
          times + ", 'srv', 'q3dm6', 'Free For All', '20', 'n/a', 'n/a', 0, 0, 0, 0, 1, 0, '', '')";
      db.Exec(insert.c_str());
    }
  }
  Store store(kPath);
  Db& db = store.db();
  EXPECT_EQ(SchemaVersion(db), kSchemaVersion);
  EXPECT_EQ(Rows(db, "SELECT length_seconds FROM games ORDER BY game_number"),
            (std::vector<std::string>{"600", "65535", "0"}));
}

// A store of version 1 (written by the program before accuracy and aliases)
// is upgraded in place: its rows stay and the new columns are empty.
TEST_F(SchemaTest, VersionOneIsUpgradedInPlace) {
  {
    SqliteDb db(kPath);
    UpgradeSchema(db, 1);
    ASSERT_EQ(SchemaVersion(db), 1);
    db.Exec(
        "INSERT INTO games (game_number, server, map, game_type, frag_limit, capture_limit, "
        "time_limit, start_time, end_time, duration_minutes, is_team_game, is_tournament, "
        "is_ctf, is_one_flag_ctf, has_scores, has_chat, red_team_name, blue_team_name) "
        "VALUES (1, 'srv', 'q3dm6', 'Free For All', '20', 'n/a', 'n/a', 0, 300, 5, 0, 0, 0, 0, "
        "1, 0, '', '')");
    db.Exec("INSERT INTO players (key, name) VALUES ('name:Old', 'Old')");
    db.Exec(
        "INSERT INTO game_players (game_number, slot, player_id, name, team, model, "
        "begin_time, leave_time, score, ping, kills, deaths, suicides, flag_takes, "
        "flag_captures, flag_saves, flag_losses, mods, opponents, items, medals) VALUES (1, 0, "
        "1, 'Old', 0, 'sarge', 0, 300, 5, 50, 5, 2, 0, 0, 0, 0, 0, '{}', '{}', '{}', '[]')");
    db.Exec(
        "INSERT INTO kills (game_number, seq, time, killer_slot, victim_slot, mod) "
        "VALUES (1, 1, 12, 0, 1022, 'MOD_RAILGUN')");
  }
  Store store(kPath);
  Db& db = store.db();
  EXPECT_EQ(SchemaVersion(db), kSchemaVersion);
  EXPECT_EQ(One(db, "SELECT map, duration_minutes FROM games"), "q3dm6|5");
  EXPECT_EQ(One(db, "SELECT name, kills, damage_given FROM game_players"), "Old|5|-");
  EXPECT_EQ(One(db, "SELECT merged_into FROM players"), "-");
  EXPECT_EQ(One(db, "SELECT count(*) FROM kills"), "1");
  GameExtras extras = ExtrasOf();
  store.AddGame(TwoPlayerGame(), 2, &extras, std::nullopt);
  EXPECT_EQ(One(db, "SELECT count(*) FROM game_player_weapons"), "1");
  // One career row for the old game's single player and two for the slots of the new game, so the
  // view covers rows from before and after the upgrade.
  EXPECT_EQ(One(db, "SELECT count(*) FROM player_careers"), "3");
}

// A store of version 3 (before chat) is upgraded in place: its games stay,
// without chat, and a game stored after keeps its chat lines.
TEST_F(SchemaTest, VersionThreeIsUpgradedInPlaceWithAnEmptyChat) {
  {
    SqliteDb db(kPath);
    UpgradeSchema(db, 3);
    ASSERT_EQ(SchemaVersion(db), 3);
    db.Exec(
        "INSERT INTO games (game_number, server, map, game_type, frag_limit, capture_limit, "
        "time_limit, start_time, end_time, duration_minutes, is_team_game, is_tournament, "
        "is_ctf, is_one_flag_ctf, has_scores, has_chat, red_team_name, blue_team_name, "
        "first_byte, last_byte) VALUES (1, 'srv', 'q3dm6', 'Free For All', '20', 'n/a', 'n/a', "
        "0, 300, 5, 0, 0, 0, 0, 1, 1, '', '', 0, 999)");
  }
  Store store(kPath);
  Db& db = store.db();
  EXPECT_EQ(SchemaVersion(db), kSchemaVersion);
  // has_chat keeps its 1 although the chat table is empty: it tells that the game had chat, not
  // that its lines are stored, and the upgrade must not set it back.
  EXPECT_EQ(One(db, "SELECT map, has_chat, last_byte FROM games"), "q3dm6|1|999");
  EXPECT_EQ(One(db, "SELECT count(*) FROM chat"), "0");
  GameExtras extras = ExtrasOf();
  ChatEvent& line = extras.chat.emplace_back();
  line.slot = 0;
  line.name = "Grunt";
  line.text = "gg";
  store.AddGame(TwoPlayerGame(), 2, &extras, std::nullopt);
  EXPECT_EQ(One(db, "SELECT game_number, seq, slot, name, text, team FROM chat"),
            "2|1|0|Grunt|gg|0");
  // The chat goes with its game.
  store.DeleteGamesAbove(1);
  EXPECT_EQ(One(db, "SELECT count(*) FROM chat"), "0");
}

// A store of version 2 (before the logs' identities and the games' byte
// ranges) is upgraded in place: its log and game keep their rows, the new
// columns are empty, and a new log and game fill them.
TEST_F(SchemaTest, VersionTwoIsUpgradedInPlace) {
  {
    SqliteDb db(kPath);
    UpgradeSchema(db, 2);
    ASSERT_EQ(SchemaVersion(db), 2);
    db.Exec("INSERT INTO logs (name, size, read_at) VALUES ('GAMES.LOG', 900, '2026-12-24 10:00')");
    db.Exec(
        "INSERT INTO games (game_number, log_id, first_line, last_line, server, map, game_type, "
        "frag_limit, capture_limit, time_limit, start_time, end_time, duration_minutes, "
        "is_team_game, is_tournament, is_ctf, is_one_flag_ctf, has_scores, has_chat, "
        "red_team_name, blue_team_name) VALUES (1, 1, 1, 9, 'srv', 'q3dm6', 'Free For All', "
        "'20', 'n/a', 'n/a', 0, 300, 5, 0, 0, 0, 0, 1, 0, '', '')");
  }
  Store store(kPath);
  Db& db = store.db();
  EXPECT_EQ(SchemaVersion(db), kSchemaVersion);
  EXPECT_EQ(One(db, "SELECT name, size, device, inode FROM logs"), "GAMES.LOG|900|-|-");
  EXPECT_EQ(One(db, "SELECT first_line, last_line, first_byte, last_byte FROM games"), "1|9|-|-");
  FileIdentity identity{true, 2049, 1234567};
  // The log and its game go into one transaction, so neither can be left in the store without the
  // other. The two numbers of the identity above end up in the device and inode columns.
  store.Begin();
  std::int64_t log = store.AddLog("NEXT.LOG", 300, "2026-12-24 11:00", identity);
  GameExtras extras = ExtrasOf();
  extras.firstLine = 3;
  extras.lastLine = 7;
  extras.firstByte = 120;
  extras.lastByte = 299;
  store.AddGame(TwoPlayerGame(), 2, &extras, log);
  store.Commit();
  EXPECT_EQ(One(db, "SELECT device, inode FROM logs WHERE name = 'NEXT.LOG'"), "2049|1234567");
  EXPECT_EQ(One(db,
                "SELECT log_id, first_line, last_line, first_byte, last_byte FROM games "
                "WHERE game_number = 2"),
            std::to_string(log) + "|3|7|120|299");
}

// The texts of a store of version 4 were the log's bytes (Windows-1252):
// they become UTF-8 in place, the unknown game type unescaped, and a game
// reads back as before. Two players whose keys trade places in the change
// both keep theirs.
TEST_F(SchemaTest, VersionFourTextsBecomeUtf8InPlace) {
  {
    // The old texts are written as blobs cast to TEXT, which puts the bytes in unchanged; a lone
    // E9 is not valid UTF-8 and could not stand in the SQL as a character. 436166E9 is Caf and E9,
    // and 5E31E9 is ^1 and E9.
    SqliteDb db(kPath);
    UpgradeSchema(db, 4);
    db.Exec(
        "INSERT INTO games (game_number, server, map, game_type, frag_limit, capture_limit, "
        "time_limit, start_time, end_time, duration_minutes, is_team_game, is_tournament, "
        "is_ctf, is_one_flag_ctf, has_scores, has_chat, red_team_name, blue_team_name) "
        "VALUES (1, CAST(X'436166E9' AS TEXT), 'q3dm6', '&lt;UNKNOWN MATCH&gt;', '20', "
        "'n/a', 'n/a', 0, 300, 5, 0, 0, 0, 0, 1, 1, '', '')");
    db.Exec(
        "INSERT INTO games (game_number, server, map, game_type, frag_limit, capture_limit, "
        "time_limit, start_time, end_time, duration_minutes, is_team_game, is_tournament, "
        "is_ctf, is_one_flag_ctf, has_scores, has_chat, red_team_name, blue_team_name) "
        "VALUES (2, 'srv', 'Q3DM6', 'Free For All', '20', 'n/a', 'n/a', 0, 300, 5, 0, 0, 0, 0, "
        "1, 0, '', '')");
    // "name:" + E9, and "name:" + C3 A9 (a name whose log bytes were UTF-8).
    db.Exec(
        "INSERT INTO players (player_id, key, name) VALUES "
        "(1, CAST(X'6E616D653AE9' AS TEXT), CAST(X'E9' AS TEXT)), "
        "(2, CAST(X'6E616D653AC3A9' AS TEXT), CAST(X'C3A9' AS TEXT))");
    db.Exec(
        "INSERT INTO game_players (game_number, slot, player_id, name, team, model, "
        "begin_time, leave_time, score, ping, kills, deaths, suicides, flag_takes, "
        "flag_captures, flag_saves, flag_losses, mods, opponents, items, medals) VALUES (1, 0, "
        "1, CAST(X'5E31E9' AS TEXT), 0, 'sarge', 0, 300, 5, 50, 5, 2, 0, 0, 0, 0, 0, '{}', "
        "'{}', '{}', '[]')");
    db.Exec(
        "INSERT INTO chat (game_number, seq, time, slot, name, text, team) VALUES "
        "(1, 1, 5, 0, CAST(X'5E31E9' AS TEXT), CAST(X'3A2D2980' AS TEXT), 0)");
    // Accuracy rows had no link to a means of death in this version. The upgrade has to find one
    // for R.Launcher by its name and must leave Hackgun, which the tables do not know, at NULL
    // without losing the row.
    db.Exec(
        "INSERT INTO game_player_weapons (game_number, slot, weapon, shots, hits, kills, deaths) "
        "VALUES (1, 0, 'R.Launcher', 10, 4, 1, 0), (1, 0, 'Hackgun', 5, 1, 0, 0)");
    db.Exec(
        "INSERT INTO mods (mod, name, display_name) VALUES (25, 'MOD_CHAINGUN', 'MOD_CHAINGUN')");
  }
  Store store(kPath);
  Db& db = store.db();
  EXPECT_EQ(One(db, "SELECT server, game_type FROM games WHERE game_number = 1"),
            "Caf\xC3\xA9|<UNKNOWN MATCH>");
  EXPECT_EQ(Rows(db, "SELECT g.map, m.name, m.folded FROM games g JOIN maps m USING (map_id)"),
            (std::vector<std::string>{"q3dm6|q3dm6|q3dm6", "Q3DM6|q3dm6|q3dm6"}));
  // Player 1's key goes from E9 to C3 A9, which is just what player 2's key was before. Player 2's
  // two bytes are converted one by one, C3 to C3 83 and A9 to C2 A9. Changing the rows in turn
  // would for a moment give both the same key, so the conversion has to avoid that clash.
  EXPECT_EQ(Rows(db, "SELECT key, name FROM players ORDER BY player_id"),
            (std::vector<std::string>{"name:\xC3\xA9|\xC3\xA9",
                                      "name:\xC3\x83\xC2\xA9|\xC3\x83\xC2\xA9"}));
  EXPECT_EQ(One(db, "SELECT name FROM game_players"), "^1\xC3\xA9");
  EXPECT_EQ(Rows(db, "SELECT weapon, mod FROM game_player_weapons ORDER BY weapon"),
            (std::vector<std::string>{"Hackgun|-",
                                      "R.Launcher|" + std::to_string(FindMod("MOD_ROCKET"))}));
  EXPECT_EQ(One(db, "SELECT display_name FROM mods WHERE mod = 25"), "Chaingun");
  EXPECT_EQ(One(db, "SELECT name, text FROM chat"), "^1\xC3\xA9|:-)\xE2\x82\xAC");
  GameReader reader(store, 1);
  StoredGame game;
  ASSERT_TRUE(reader.Next(game));
  EXPECT_EQ(game.record.serverName.view(), "Caf\xE9");
  EXPECT_EQ(game.record.gameType.view(), "&lt;UNKNOWN MATCH&gt;");
  EXPECT_EQ(game.names[0], "^1\xE9");
  std::vector<ChatEvent> chat;
  ChatReader(store).Read(1, chat);
  ASSERT_EQ(chat.size(), 1u);
  EXPECT_EQ(chat[0].text.view(), ":-)\x80");
}

TEST_F(SchemaTest, AStoreNewerThanTheProgramStopsTheRun) {
  {
    SqliteDb db(kPath);
    // The schema version is kept in SQLite's user_version, so this alone makes an otherwise empty
    // file look like a later store. Opening it must stop rather than upgrade, as the program
    // cannot know what such a schema means.
    db.Exec("PRAGMA user_version = 99");
  }
  try {
    Store store(kPath);
    FAIL() << "opened";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.lines().back(),
              "Store error: the store is of a newer version (99) than this program knows (" +
                  std::to_string(kSchemaVersion) + ").");
  }
}

TEST_F(SchemaTest, AFileThatIsNoDatabaseStopsTheRunWithSqlitesWords) {
  // The file needs some content: SQLite accepts an empty one as a new database. It also reads the
  // header only when the file is first used and not on opening, so the error comes from a
  // statement during the set-up of the Store, which has to turn it into a RunStop as well.
  testing::WriteHostFile(kPath, std::string(4096, 'x'));
  try {
    Store store(kPath);
    FAIL() << "opened";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.exit_code(), RunStop::kInternalExit);
    EXPECT_TRUE(stop.lines().back().starts_with("Store error: file is not a database"))
        << stop.lines().back();
  }
}

}  // namespace
}  // namespace zrp::store
