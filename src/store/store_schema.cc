#include "store/store_schema.h"

#include <string>

#include "platform/run_stop.h"

namespace zrp::store {

namespace {

// Version 1: games, their logs, players, per game and player, kill events.
constexpr const char* kVersion1 = R"sql(
CREATE TABLE logs (
  log_id      INTEGER PRIMARY KEY,
  name        TEXT NOT NULL,
  size        INTEGER,
  read_at     TEXT NOT NULL
);
CREATE TABLE games (
  game_number      INTEGER PRIMARY KEY,
  log_id           INTEGER REFERENCES logs(log_id),
  first_line       INTEGER,
  last_line        INTEGER,
  server           TEXT NOT NULL,
  map              TEXT NOT NULL,
  game_type        TEXT NOT NULL,
  frag_limit       TEXT NOT NULL,
  capture_limit    TEXT NOT NULL,
  time_limit       TEXT NOT NULL,
  start_time       INTEGER NOT NULL,
  end_time         INTEGER NOT NULL,
  duration_minutes INTEGER NOT NULL,
  is_team_game     INTEGER NOT NULL,
  is_tournament    INTEGER NOT NULL,
  is_ctf           INTEGER NOT NULL,
  is_one_flag_ctf  INTEGER NOT NULL,
  has_scores       INTEGER NOT NULL,
  has_chat         INTEGER NOT NULL,
  red_team_name    TEXT NOT NULL,
  blue_team_name   TEXT NOT NULL,
  red_score        INTEGER,
  blue_score       INTEGER,
  date             TEXT,
  date_source      TEXT,
  date_approximate INTEGER NOT NULL DEFAULT 0,
  imported         INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX games_by_map ON games(map);
CREATE INDEX games_by_date ON games(date);
CREATE TABLE players (
  player_id  INTEGER PRIMARY KEY,
  key        TEXT NOT NULL UNIQUE,
  name       TEXT NOT NULL,
  guid       TEXT,
  is_bot     INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE game_players (
  game_number   INTEGER NOT NULL REFERENCES games(game_number) ON DELETE CASCADE,
  slot          INTEGER NOT NULL,
  player_id     INTEGER NOT NULL REFERENCES players(player_id),
  name          TEXT NOT NULL,
  team          INTEGER NOT NULL,
  model         TEXT NOT NULL,
  bot_skill     REAL,
  begin_time    INTEGER NOT NULL,
  leave_time    INTEGER NOT NULL,
  score         INTEGER NOT NULL,
  ping          INTEGER NOT NULL,
  kills         INTEGER NOT NULL,
  deaths        INTEGER NOT NULL,
  suicides      INTEGER NOT NULL,
  flag_takes    INTEGER NOT NULL,
  flag_captures INTEGER NOT NULL,
  flag_saves    INTEGER NOT NULL,
  flag_losses   INTEGER NOT NULL,
  PRIMARY KEY (game_number, slot)
) WITHOUT ROWID;
CREATE INDEX game_players_by_player ON game_players(player_id);
CREATE TABLE game_player_mods (
  game_number INTEGER NOT NULL REFERENCES games(game_number) ON DELETE CASCADE,
  slot        INTEGER NOT NULL,
  mod         TEXT NOT NULL,
  kills       INTEGER NOT NULL,
  deaths      INTEGER NOT NULL,
  suicides    INTEGER NOT NULL,
  PRIMARY KEY (game_number, slot, mod)
) WITHOUT ROWID;
CREATE TABLE game_player_opponents (
  game_number   INTEGER NOT NULL REFERENCES games(game_number) ON DELETE CASCADE,
  slot          INTEGER NOT NULL,
  opponent_slot INTEGER NOT NULL,
  kills         INTEGER NOT NULL,
  deaths        INTEGER NOT NULL,
  PRIMARY KEY (game_number, slot, opponent_slot)
) WITHOUT ROWID;
CREATE TABLE game_player_items (
  game_number INTEGER NOT NULL REFERENCES games(game_number) ON DELETE CASCADE,
  slot        INTEGER NOT NULL,
  item        TEXT NOT NULL,
  pickups     INTEGER NOT NULL,
  PRIMARY KEY (game_number, slot, item)
) WITHOUT ROWID;
CREATE TABLE game_player_medals (
  game_number INTEGER NOT NULL REFERENCES games(game_number) ON DELETE CASCADE,
  slot        INTEGER NOT NULL,
  medal       TEXT NOT NULL,
  PRIMARY KEY (game_number, slot, medal)
) WITHOUT ROWID;
CREATE TABLE kills (
  game_number      INTEGER NOT NULL REFERENCES games(game_number) ON DELETE CASCADE,
  seq              INTEGER NOT NULL,
  time             INTEGER NOT NULL,
  killer_slot      INTEGER NOT NULL,
  victim_slot      INTEGER NOT NULL,
  killer_player_id INTEGER REFERENCES players(player_id),
  victim_player_id INTEGER REFERENCES players(player_id),
  mod              TEXT NOT NULL,
  killer_team      INTEGER,
  victim_team      INTEGER,
  PRIMARY KEY (game_number, seq)
) WITHOUT ROWID;
CREATE INDEX kills_by_killer ON kills(killer_player_id);
)sql";

// Version 2: OSP-style accuracy per weapon and damage per player; players
// merged by the aliases file.
constexpr const char* kVersion2 = R"sql(
ALTER TABLE players ADD COLUMN merged_into INTEGER REFERENCES players(player_id);
ALTER TABLE game_players ADD COLUMN damage_given INTEGER;
ALTER TABLE game_players ADD COLUMN damage_received INTEGER;
ALTER TABLE game_players ADD COLUMN armor_taken INTEGER;
ALTER TABLE game_players ADD COLUMN health_taken INTEGER;
CREATE TABLE game_player_weapons (
  game_number INTEGER NOT NULL REFERENCES games(game_number) ON DELETE CASCADE,
  slot        INTEGER NOT NULL,
  weapon      TEXT NOT NULL,
  shots       INTEGER NOT NULL,
  hits        INTEGER NOT NULL,
  kills       INTEGER NOT NULL,
  deaths      INTEGER NOT NULL,
  PRIMARY KEY (game_number, slot, weapon)
) WITHOUT ROWID;
CREATE VIEW player_careers AS
  SELECT coalesce(p.merged_into, p.player_id) AS player_id, gp.*
  FROM game_players gp JOIN players p ON p.player_id = gp.player_id;
)sql";

constexpr const char* kSteps[] = {kVersion1, kVersion2};
static_assert(std::size(kSteps) == kSchemaVersion);

}  // namespace

int SchemaVersion(SqliteDb& db) {
  Statement version(db, "PRAGMA user_version");
  return version.Step() ? static_cast<int>(version.Int(0)) : 0;
}

void UpgradeSchema(SqliteDb& db, int target) {
  int version = SchemaVersion(db);
  if (version > kSchemaVersion) {
    throw RunStop::InternalError("Store error: the store is of a newer version (" +
                                 std::to_string(version) + ") than this program knows (" +
                                 std::to_string(kSchemaVersion) + ").");
  }
  while (version < target) {
    Transaction step(db);
    db.Exec(kSteps[version]);
    ++version;
    // The pragma takes no bound parameter; the number is the program's own.
    db.Exec(("PRAGMA user_version = " + std::to_string(version)).c_str());
    step.Commit();
  }
}

}  // namespace zrp::store
