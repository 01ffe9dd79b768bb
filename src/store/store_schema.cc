#include "store/store_schema.h"

#include <string>

#include "model/tables.h"
#include "platform/run_stop.h"

namespace zrp::store {

namespace {

// Version 1: games, their logs, players, per game and player, kill events.
// The per-game counters by means of death, opponent and item are JSON
// objects in the player's row, keyed by the mods and items rows and by the
// opponent's slot (SQLite's json_each reads them): a row each would be ten
// times the rows of the whole store, and names as keys three times its size.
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
  mods          TEXT NOT NULL,
  opponents     TEXT NOT NULL,
  items         TEXT NOT NULL,
  medals        TEXT NOT NULL,
  PRIMARY KEY (game_number, slot)
) WITHOUT ROWID;
CREATE TABLE kills (
  game_number INTEGER NOT NULL REFERENCES games(game_number) ON DELETE CASCADE,
  seq         INTEGER NOT NULL,
  time        INTEGER NOT NULL,
  killer_slot INTEGER NOT NULL,
  victim_slot INTEGER NOT NULL,
  mod         INTEGER NOT NULL REFERENCES mods(mod),
  killer_team INTEGER,
  victim_team INTEGER,
  PRIMARY KEY (game_number, seq)
) WITHOUT ROWID;
CREATE TABLE mods (
  mod          INTEGER PRIMARY KEY,
  name         TEXT NOT NULL,
  display_name TEXT NOT NULL
);
CREATE TABLE items (
  item         INTEGER PRIMARY KEY,
  class_name   TEXT NOT NULL,
  display_name TEXT NOT NULL
);
CREATE VIEW kill_events AS
  SELECT k.game_number, k.seq, k.time, k.killer_slot, k.victim_slot,
         kp.player_id AS killer_player_id, vp.player_id AS victim_player_id,
         m.name AS mod, k.killer_team, k.victim_team
  FROM kills k JOIN mods m ON m.mod = k.mod
  LEFT JOIN game_players kp ON kp.game_number = k.game_number AND kp.slot = k.killer_slot
  LEFT JOIN game_players vp ON vp.game_number = k.game_number AND vp.slot = k.victim_slot;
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

// Version 3: the identity of each log (device and inode, where the platform
// tells them) and the byte range of each game in its log: the offset of the
// first byte of its first line and of the last byte of its last line (its
// line end included), where the run knows them exactly.
constexpr const char* kVersion3 = R"sql(
ALTER TABLE logs ADD COLUMN device INTEGER;
ALTER TABLE logs ADD COLUMN inode INTEGER;
ALTER TABLE games ADD COLUMN first_byte INTEGER;
ALTER TABLE games ADD COLUMN last_byte INTEGER;
)sql";

// Version 4: the public chat lines of each game ("say: ", "sayteam: "), in
// the order of the log, for the games stored while the run's chat pages are
// on. Private messages are never stored. A game stored before has none.
constexpr const char* kVersion4 = R"sql(
CREATE TABLE chat (
  game_number INTEGER NOT NULL REFERENCES games(game_number) ON DELETE CASCADE,
  seq         INTEGER NOT NULL,
  time        INTEGER NOT NULL,
  slot        INTEGER,
  name        TEXT NOT NULL,
  text        TEXT NOT NULL,
  team        INTEGER NOT NULL,
  PRIMARY KEY (game_number, seq)
) WITHOUT ROWID;
)sql";

// Version 5: the server of each game, for a store that several working
// folders (one per server) write into: its key (SERVERKEY), and the game's
// number in that server's own order (its games database's number). The
// servers table holds the folder that first wrote each key; game_number
// stays the store's own row number (for one server, the same number).
constexpr const char* kVersion5 = R"sql(
ALTER TABLE games ADD COLUMN server_key TEXT;
ALTER TABLE games ADD COLUMN server_game INTEGER;
CREATE UNIQUE INDEX games_by_server ON games(server_key, server_game);
CREATE TABLE servers (
  server_key TEXT PRIMARY KEY,
  folder     TEXT NOT NULL,
  first_run  TEXT NOT NULL
);
)sql";

constexpr const char* kSteps[] = {kVersion1, kVersion2, kVersion3, kVersion4, kVersion5};
static_assert(std::size(kSteps) == kSchemaVersion);

// The vocabulary of the counters: the program's tables, row for row.
void FillTables(SqliteDb& db) {
  Statement mod(db, "INSERT INTO mods (mod, name, display_name) VALUES (?1, ?2, ?3)");
  for (int row = 1; row <= kModCount; ++row) {
    mod.Bind(1, std::int64_t{row})
        .Bind(2, ModTable(row).identifier)
        .Bind(3, ModTable(row).displayName)
        .Run();
  }
  Statement item(db, "INSERT INTO items (item, class_name, display_name) VALUES (?1, ?2, ?3)");
  for (int row = 1; row <= kItemCount; ++row) {
    item.Bind(1, std::int64_t{row})
        .Bind(2, ItemTable(row).className)
        .Bind(3, ItemTable(row).displayName)
        .Run();
  }
}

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
    // Read again under the write lock: another run of a shared store may
    // have taken the step since.
    version = SchemaVersion(db);
    if (version >= target) break;
    db.Exec(kSteps[version]);
    ++version;
    if (version == 1) FillTables(db);
    // The pragma takes no bound parameter; the number is the program's own.
    db.Exec(("PRAGMA user_version = " + std::to_string(version)).c_str());
    step.Commit();
  }
}

}  // namespace zrp::store
