#include "store/store_schema.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/tables.h"
#include "platform/run_stop.h"
#include "site/labels.h"
#include "store/store_text.h"
#include "store/weapon_names.h"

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

// The same on PostgreSQL, which names no column twice in a view: its
// player_careers comes with version 7.
constexpr const char* kVersion2Postgres = R"sql(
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
);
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

// Version 5: persons. A game's slots that one person held (he reconnected)
// share his person number; game_persons sums his slots, one row per person
// and game. Each slot's own stay: its time played in seconds (NULL when its
// begin is unknown or comes after its leave) and the score that the server's
// "score:" line gave it (NULL for none). Rows stored before have NULLs: a
// reader takes each slot as a person of its own then.
constexpr const char* kVersion5 = R"sql(
ALTER TABLE game_players ADD COLUMN person INTEGER;
ALTER TABLE game_players ADD COLUMN seconds INTEGER;
ALTER TABLE game_players ADD COLUMN server_score INTEGER;
CREATE TABLE game_persons (
  game_number  INTEGER NOT NULL REFERENCES games(game_number) ON DELETE CASCADE,
  person       INTEGER NOT NULL,
  player_id    INTEGER NOT NULL REFERENCES players(player_id),
  name         TEXT NOT NULL,
  team         INTEGER NOT NULL,
  slots        INTEGER NOT NULL,
  seconds      INTEGER,
  score        INTEGER NOT NULL,
  server_score INTEGER,
  kills        INTEGER NOT NULL,
  deaths       INTEGER NOT NULL,
  suicides     INTEGER NOT NULL,
  PRIMARY KEY (game_number, person)
) WITHOUT ROWID;
)sql";

// Version 6: how each game ended: "exit" (it was played to its Exit: line),
// "shutdown" (its end line came with no Exit: line: the server stopped it or
// changed the map), "cut" (the next start line came with no end line: a
// crash); null for a game stored before, or imported.
constexpr const char* kVersion6 = R"sql(
ALTER TABLE games ADD COLUMN ended_by TEXT;
)sql";

// Version 7: texts are UTF-8 (store_text.h), converted from the log's
// bytes, and the game type unescaped; ConvertTexts converts a store of
// version 6 in place. One map is one map whatever its letter case: maps
// holds each, by its name in small letters (folded, A-Z only), with the name
// it was first stored with; games.map keeps the game's own spelling. No log
// counts twice. One vocabulary: each accuracy row names its mods row, the
// rows that logs added to mods and items get the labels the site shows, and
// player_careers names the slot's own player slot_player_id (its old name,
// "player_id:1", stays). Each game read from a log keeps the
// digest of its lines (line_digest, 32 hexadecimal digits; none for a game
// imported from the games database or stored before); a game of the same
// server and digest is not stored again. Its number in the games database
// is kept in repeated_games with the stored game it repeats, so that the
// store's numbers stay those of the games database.
constexpr const char* kVersion7 = R"sql(
ALTER TABLE games ADD COLUMN line_digest TEXT;
CREATE UNIQUE INDEX games_by_digest ON games(server, line_digest);
CREATE TABLE repeated_games (
  game_number INTEGER PRIMARY KEY,
  same_as     INTEGER NOT NULL REFERENCES games(game_number) ON DELETE CASCADE,
  log_id      INTEGER REFERENCES logs(log_id)
);
CREATE INDEX repeated_games_by_game ON repeated_games(same_as, log_id);
CREATE TABLE maps (
  map_id INTEGER PRIMARY KEY,
  name   TEXT NOT NULL,
  folded TEXT NOT NULL UNIQUE
);
INSERT INTO maps (name, folded)
  SELECT map, lower(map) FROM games
  WHERE game_number IN (SELECT min(game_number) FROM games GROUP BY lower(map))
  ORDER BY game_number;
ALTER TABLE games ADD COLUMN map_id INTEGER REFERENCES maps(map_id);
UPDATE games SET map_id = (SELECT map_id FROM maps WHERE folded = lower(games.map));
CREATE INDEX games_by_map_id ON games(map_id);
ALTER TABLE game_player_weapons ADD COLUMN mod INTEGER REFERENCES mods(mod);
DROP VIEW IF EXISTS player_careers;
CREATE VIEW player_careers AS
  SELECT coalesce(p.merged_into, p.player_id) AS player_id, gp.player_id AS slot_player_id,
         gp.game_number, gp.slot, gp.name, gp.team, gp.model, gp.bot_skill, gp.begin_time,
         gp.leave_time, gp.score, gp.ping, gp.kills, gp.deaths, gp.suicides, gp.flag_takes,
         gp.flag_captures, gp.flag_saves, gp.flag_losses, gp.mods, gp.opponents, gp.items,
         gp.medals, gp.damage_given, gp.damage_received, gp.armor_taken, gp.health_taken,
         gp.player_id AS "player_id:1"
  FROM game_players gp JOIN players p ON p.player_id = gp.player_id;
)sql";

// Version 8: what Urban Terror's games write beyond baseq3's lines: hits by
// body region and weapon, assists, rounds and their winners, flag, bomb and
// Freeze Tag events, capture times; and a player's validated account.
constexpr const char* kVersion8 = R"sql(
ALTER TABLE game_players ADD COLUMN account TEXT;
CREATE TABLE hits (
  game_number   INTEGER NOT NULL REFERENCES games(game_number) ON DELETE CASCADE,
  attacker_slot INTEGER NOT NULL,
  victim_slot   INTEGER NOT NULL,
  region        TEXT NOT NULL,
  weapon        INTEGER NOT NULL,
  hits          INTEGER NOT NULL,
  PRIMARY KEY (game_number, attacker_slot, victim_slot, region, weapon)
) WITHOUT ROWID;
CREATE TABLE assists (
  game_number   INTEGER NOT NULL REFERENCES games(game_number) ON DELETE CASCADE,
  seq           INTEGER NOT NULL,
  time          INTEGER NOT NULL,
  assister_slot INTEGER NOT NULL,
  killer_slot   INTEGER NOT NULL,
  victim_slot   INTEGER NOT NULL,
  PRIMARY KEY (game_number, seq)
) WITHOUT ROWID;
CREATE TABLE rounds (
  game_number INTEGER NOT NULL REFERENCES games(game_number) ON DELETE CASCADE,
  round       INTEGER NOT NULL,
  start_time  INTEGER NOT NULL,
  end_time    INTEGER,
  winner      TEXT,
  winner_slot INTEGER,
  PRIMARY KEY (game_number, round)
) WITHOUT ROWID;
CREATE TABLE objective_events (
  game_number INTEGER NOT NULL REFERENCES games(game_number) ON DELETE CASCADE,
  seq         INTEGER NOT NULL,
  time        INTEGER NOT NULL,
  kind        TEXT NOT NULL,
  action      TEXT NOT NULL,
  slot        INTEGER,
  other_slot  INTEGER,
  target      TEXT NOT NULL,
  PRIMARY KEY (game_number, seq)
) WITHOUT ROWID;
CREATE TABLE capture_times (
  game_number  INTEGER NOT NULL REFERENCES games(game_number) ON DELETE CASCADE,
  seq          INTEGER NOT NULL,
  time         INTEGER NOT NULL,
  slot         INTEGER NOT NULL,
  milliseconds INTEGER NOT NULL,
  PRIMARY KEY (game_number, seq)
) WITHOUT ROWID;
)sql";

// Version 9: the server of each game, for a store that several working
// folders (one per server) write into: its key (SERVERKEY), and the game's
// number in that server's own order (its games database's number). The
// servers table holds the folder that first wrote each key; game_number
// stays the store's own row number (for one server, the same number). A
// game's lines are one game per server; a repeat is numbered in its server's
// order, as the game it repeats (server_key '' in a store of one server).
constexpr const char* kVersion9 = R"sql(
ALTER TABLE games ADD COLUMN server_key TEXT;
ALTER TABLE games ADD COLUMN server_game INTEGER;
CREATE UNIQUE INDEX games_by_server ON games(server_key, server_game);
CREATE TABLE servers (
  server_key TEXT PRIMARY KEY,
  folder     TEXT NOT NULL,
  first_run  TEXT NOT NULL
);
DROP INDEX games_by_digest;
CREATE UNIQUE INDEX games_by_digest ON games(server_key, server, line_digest);
CREATE TABLE repeated_games_of_servers (
  server_key  TEXT NOT NULL DEFAULT '',
  game_number INTEGER NOT NULL,
  same_as     INTEGER NOT NULL,
  log_id      INTEGER REFERENCES logs(log_id),
  PRIMARY KEY (server_key, game_number)
);
INSERT INTO repeated_games_of_servers (game_number, same_as, log_id)
  SELECT game_number, same_as, log_id FROM repeated_games;
DROP TABLE repeated_games;
ALTER TABLE repeated_games_of_servers RENAME TO repeated_games;
CREATE INDEX repeated_games_by_game ON repeated_games(same_as, log_id);
)sql";

// Version 10: whether a game was read by Urban Terror's rules (its pages
// and careers count its own events even where it had none of them).
constexpr const char* kVersion10 = R"sql(
ALTER TABLE games ADD COLUMN urban_terror INTEGER NOT NULL DEFAULT 0;
)sql";

// Version 11: times are full seconds (a store before held them at 65,535),
// and each game keeps its played length: a game with an Exit: line was
// played until that line, the intermission after it counts for no one (nor
// for its players' times). The games stored before get the length their
// times give, intermission and all.
constexpr const char* kVersion11 = R"sql(
ALTER TABLE games ADD COLUMN length_seconds INTEGER;
UPDATE games SET length_seconds =
  CASE WHEN end_time >= start_time THEN end_time - start_time ELSE 0 END;
)sql";

constexpr const char* kSteps[] = {kVersion1, kVersion2, kVersion3, kVersion4,  kVersion5, kVersion6,
                                  kVersion7, kVersion8, kVersion9, kVersion10, kVersion11};
static_assert(std::size(kSteps) == kSchemaVersion);

// The vocabulary of the counters: the program's tables, row for row.
void FillTables(Db& db) {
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

// The texts of a store of version 4 were the log's bytes: they become UTF-8
// in place. Unique texts (the players' keys, the maps' folded names) go
// through texts of their own first, so that no new text meets an old one
// that is still to be converted.
void ConvertTexts(Db& db) {
  struct Table {
    const char* name;
    std::vector<const char*> keys;
    std::vector<const char*> texts;
    const char* unique = nullptr;  // a unique text column, set aside first
  };
  const Table tables[] = {
      {"games",
       {"game_number"},
       {"server", "map", "game_type", "frag_limit", "capture_limit", "time_limit", "red_team_name",
        "blue_team_name"}},
      {"players", {"player_id"}, {"key", "name", "guid"}, "key"},
      {"maps", {"map_id"}, {"name", "folded"}, "folded"},
      {"game_players", {"game_number", "slot"}, {"name", "model"}},
      {"chat", {"game_number", "seq"}, {"name", "text"}},
      {"game_persons", {"game_number", "person"}, {"name"}},
  };
  for (const Table& table : tables) {
    std::string select = "SELECT ";
    std::string update = "UPDATE " + std::string(table.name) + " SET ";
    std::string where = " WHERE ";
    int parameter = 0;
    for (std::size_t k = 0; k < table.texts.size(); ++k) {
      if (k > 0) update += ", ";
      update += std::string(table.texts[k]) + " = ?" + std::to_string(++parameter);
    }
    for (std::size_t k = 0; k < table.keys.size(); ++k) {
      if (k > 0) where += " AND ";
      where += std::string(table.keys[k]) + " = ?" + std::to_string(++parameter);
      select += std::string(table.keys[k]) + ", ";
    }
    for (std::size_t k = 0; k < table.texts.size(); ++k) {
      if (k > 0) select += ", ";
      select += "CAST(" + std::string(table.texts[k]) + " AS BLOB)";
    }
    select += " FROM " + std::string(table.name);
    // The rows that change, read whole before any is written.
    struct Row {
      std::vector<std::int64_t> keys;
      std::vector<std::optional<std::string>> texts;
    };
    std::vector<Row> rows;
    Statement read(db, select);
    while (read.Step()) {
      Row row;
      bool changed = false;
      int column = 0;
      for (std::size_t k = 0; k < table.keys.size(); ++k) row.keys.push_back(read.Int(column++));
      for (std::size_t k = 0; k < table.texts.size(); ++k, ++column) {
        if (read.IsNull(column)) {
          row.texts.emplace_back();
          continue;
        }
        const std::string_view bytes = read.TextView(column);
        std::string text =
            std::string(table.texts[k]) == "game_type" ? StoredGameType(bytes) : StoredText(bytes);
        changed = changed || text != bytes;
        row.texts.emplace_back(std::move(text));
      }
      if (changed) rows.push_back(std::move(row));
    }
    read.Reset();
    if (table.unique) {
      Statement aside(db, "UPDATE " + std::string(table.name) + " SET " + table.unique +
                              " = 'converting:' || " + table.keys[0] + " WHERE " + table.keys[0] +
                              " = ?1");
      for (const Row& row : rows) aside.Bind(1, row.keys[0]).Run();
    }
    Statement write(db, update + where);
    for (const Row& row : rows) {
      int at = 0;
      for (const auto& text : row.texts) {
        ++at;
        if (text) {
          write.Bind(at, std::string_view(*text));
        } else {
          write.BindNull(at);
        }
      }
      for (std::int64_t key : row.keys) write.Bind(++at, key);
      write.Run();
    }
  }
}

// The mods rows of the stored accuracy rows, and the labels of the rows
// above the program's tables, which were the names themselves.
void JoinVocabulary(Db& db) {
  std::vector<std::string> weapons;
  {
    Statement read(db, "SELECT DISTINCT weapon FROM game_player_weapons");
    while (read.Step()) weapons.push_back(read.Text(0));
  }
  Statement set(db, "UPDATE game_player_weapons SET mod = ?1 WHERE weapon = ?2");
  for (const std::string& weapon : weapons) {
    if (const int mod = ModOfWeapon(weapon)) set.Bind(1, std::int64_t{mod}).Bind(2, weapon).Run();
  }
  struct Label {
    std::int64_t row;
    std::string label;
  };
  std::vector<Label> mods, items;
  {
    Statement read(db, "SELECT mod, name FROM mods WHERE mod > ?1");
    read.Bind(1, std::int64_t{kModCount});
    while (read.Step()) mods.push_back({read.Int(0), site::MeansLabel(read.TextView(1))});
    Statement readItems(db, "SELECT item, class_name FROM items WHERE item > ?1");
    readItems.Bind(1, std::int64_t{kItemCount});
    while (readItems.Step())
      items.push_back({readItems.Int(0), site::ItemLabel(readItems.TextView(1))});
  }
  Statement mod(db, "UPDATE mods SET display_name = ?2 WHERE mod = ?1");
  for (const Label& l : mods) mod.Bind(1, l.row).Bind(2, std::string_view(l.label)).Run();
  Statement item(db, "UPDATE items SET display_name = ?2 WHERE item = ?1");
  for (const Label& l : items) item.Bind(1, l.row).Bind(2, std::string_view(l.label)).Run();
}

}  // namespace

int SchemaVersion(Db& db) { return db.UserVersion(); }

void UpgradeSchema(Db& db, int target) {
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
    db.Exec(db.postgres() && version == 1 ? kVersion2Postgres : kSteps[version]);
    ++version;
    if (version == 1) FillTables(db);
    if (version == 7) {
      ConvertTexts(db);
      JoinVocabulary(db);
    }
    db.SetUserVersion(version);
    step.Commit();
  }
}

}  // namespace zrp::store
