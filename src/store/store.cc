/*
 * Writes game records into a relational store, SQLite or PostgreSQL, and answers what a run asks
 * about the games already there: the last number, a game with the same lines, the repeats. A store
 * of one server writes a game as it comes, under its own number. A shared SQLite store gathers
 * games in held_ and WriteHeld writes them in one transaction; on PostgreSQL a shared store's row
 * numbers are taken one by one inside the run's transaction. AddGame picks the path and WriteGame
 * does the writing, through prepared statements made on first use. SetServer belongs before the
 * calls that read or write games, since shared_ and serverKey_ decide which rows they touch.
 */
#include "store/store.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "model/tables.h"
#include "platform/run_stop.h"
#include "site/labels.h"
#include "store/player_key.h"
#include "store/store_schema.h"
#include "store/store_text.h"
#include "store/weapon_names.h"

namespace zrp::store {

namespace {

// A player met again takes the newest name but loses nothing known: a NULL guid leaves the stored
// one, and is_bot stays 1 once it was 1. DO UPDATE rather than DO NOTHING, because RETURNING gives
// no row for a conflict that does nothing, and PlayerId needs the id either way.
constexpr const char* kOnPlayerConflict = R"sql(
ON CONFLICT (key) DO UPDATE SET name = excluded.name,
  guid = coalesce(excluded.guid, players.guid), is_bot = max(players.is_bot, excluded.is_bot)
RETURNING player_id)sql";

// A weapon's accuracy row read again replaces the first.
constexpr const char* kOnWeaponConflict =
    "ON CONFLICT (game_number, slot, weapon) DO UPDATE SET shots = excluded.shots, "
    "hits = excluded.hits, kills = excluded.kills, deaths = excluded.deaths, mod = excluded.mod";

// The row of a means of death or an item that the program's tables lack:
// rows above the program's own, named as the log names them, with the label
// that the site shows, made when new.
constexpr const char* kFindMod = "SELECT mod FROM mods WHERE name = ?1";
// ?2 is the size of the program's own table. With ?2 = 30 and a highest row of 28 the new row is
// 31, and the next one 32. The aggregate without GROUP BY yields one row even from an empty table,
// where coalesce makes the start 0, so the insert adds exactly one row.
constexpr const char* kAddMod =
    "INSERT INTO mods (mod, name, display_name) SELECT max(coalesce(max(mod), 0), ?2) + 1, ?1, ?3 "
    "FROM mods RETURNING mod";
constexpr const char* kFindItem = "SELECT item FROM items WHERE class_name = ?1";
constexpr const char* kAddItem =
    "INSERT INTO items (item, class_name, display_name) "
    "SELECT max(coalesce(max(item), 0), ?2) + 1, ?1, ?3 FROM items RETURNING item";

// Kill events go in by kKillBatch rows per statement, the rest one by one.
constexpr int kKillColumns = 8;
// With 8 columns this makes 256 parameters in one statement. SQLite limits the parameters of a
// statement, so the batch cannot grow at will.
constexpr int kKillBatch = 32;

// Builds the insert for the given number of rows with numbered parameters: the first row has ?1 to
// ?8, the second ?9 to ?16. The bind step in WriteGame computes the same numbers, row *
// kKillColumns + column, so the column list, kKillColumns and that step must change together.
std::string KillInsert(int rows) {
  std::string sql =
      "INSERT INTO kills (game_number, seq, time, killer_slot, victim_slot, mod, killer_team, "
      "victim_team) VALUES ";
  for (int row = 0; row < rows; ++row) {
    if (row > 0) sql += ',';
    sql += '(';
    for (int column = 1; column <= kKillColumns; ++column) {
      if (column > 1) sql += ',';
      sql += '?';
      sql += std::to_string(row * kKillColumns + column);
    }
    sql += ')';
  }
  return sql;
}

// Fields of fixed width, padded with zeros and the largest unit first, so that for years of four
// digits the texts sort in the order of time. Such a text has 19 characters.
std::string DateText(const GameDate& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month, date.day,
                date.hour, date.minute, date.second);
  return text;
}

// Builds the JSON texts of a player's counters. Keys are the program's own
// identifiers (MOD_ROCKET, weapon_shotgun, slot numbers): nothing to escape.
class Json {
 public:
  // Starts a new text and drops the last one, so one object serves one counter text after another.
  // It also resets first_, without which the new text would begin with a comma.
  void Open(char bracket) {
    text_.clear();
    text_.push_back(bracket);
    first_ = true;
  }
  // JSON wants object keys as strings, so the number goes in quotes. Key writes the comma before
  // the pair; the value that follows (Number or Numbers) writes none.
  void Key(long long key) {
    Separate();
    text_.push_back('"');
    Number(key);
    text_.append("\":");
  }
  // The longest 64-bit value, the lowest negative one, takes 20 characters, so 24 are enough and
  // the conversion cannot run out of room.
  void Number(long long value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text_.append(digits, static_cast<std::size_t>(end - digits));
  }
  // Writes an array such as [2,0,1] as one value. It keeps a comma flag of its own, because first_
  // belongs to the object around it.
  void Numbers(std::initializer_list<long long> values) {
    text_.push_back('[');
    bool first = true;
    for (long long value : values) {
      if (!first) text_.push_back(',');
      first = false;
      Number(value);
    }
    text_.push_back(']');
  }
  // An element of an array, which has no key before it, so it sets its own comma. The value is
  // written unescaped: a quote or backslash in it would break the text.
  void String(std::string_view value) {
    Separate();
    text_.push_back('"');
    text_.append(value);
    text_.push_back('"');
  }
  // The view points into text_, so it holds only until this object is changed again, at the latest
  // by the next Open.
  std::string_view Close(char bracket) {
    text_.push_back(bracket);
    return text_;
  }

 private:
  void Separate() {
    if (!first_) text_.push_back(',');
    first_ = false;
  }
  std::string text_;
  bool first_ = true;
};

// Adds the entries from one index to another, both included, in 64 bits; a range that ends before
// it begins gives 0.
template <typename Array>
std::int64_t Sum(const Array& values, int from, int to) {
  std::int64_t sum = 0;
  for (int i = from; i <= to; ++i) sum += values[i];
  return sum;
}

// Whether the log counted anything for the slot: a kill, death, pickup,
// score or flag.
bool Counted(const PlayerRecord& p) {
  if (p.score != 0 || p.flagTakes != 0 || p.flagCaptures != 0 || p.flagSaves != 0 ||
      p.flagLosses != 0)
    return true;
  for (int m = 1; m <= kModCount; ++m) {
    if (p.killsByMod[m] != 0 || p.deathsByMod[m] != 0 || p.suicidesByMod[m] != 0) return true;
  }
  for (int item = 1; item <= kItemCount; ++item) {
    if (p.itemPickups[item] != 0) return true;
  }
  return false;
}

// Where play ended, in full seconds: a game with an Exit: line was played
// until that line (a server may idle for hours in the intermission after
// it before its end line), any other game until its end. An Exit: time
// outside the game's start and end (a clock misread) is no end of play.
std::uint32_t PlayedEnd(const GameRecord& game, const GameExtras* extras) {
  // Both bounds count as inside. For a game from 100 to 5000 an exit at 1300 gives 1300, while an
  // exit at 90 is passed over and gives 5000.
  if (extras && extras->exitTime && *extras->exitTime >= FullStart(game) &&
      *extras->exitTime <= FullEnd(game))
    return *extras->exitTime;
  return FullEnd(game);
}

}  // namespace

// These texts are stored in games.date_source, and ForgetRunDate finds rows by comparing with
// them. Changing one would leave the rows already stored under the old text unmatched. The return
// after the switch covers a value outside the enumeration.
const char* DateSourceName(DateSource source) {
  switch (source) {
    case DateSource::kServerTime: return "ServerTime";
    case DateSource::kTimestamp: return "g_timestamp";
    case DateSource::kEpoch: return "epoch";
    case DateSource::kRunClock: return "run";
    case DateSource::kReadLate: return "late";
  }
  return "run";
}

namespace {

// The ended_by value of a game's end; null when no end line was read.
const char* EndName(GameEnd end) {
  // A null result becomes NULL in ended_by, the same as for a game stored without extras.
  switch (end) {
    case GameEnd::kPlayed: return "exit";
    case GameEnd::kStopped: return "shutdown";
    case GameEnd::kCut: return "cut";
    case GameEnd::kUnknown: return nullptr;
  }
  return nullptr;
}

}  // namespace

// The prepared statements and scratch space that are used again for game after game. Building it
// prepares SQL against the store's tables, so it must come after Prepare has brought the schema up
// to date; statements() sees to that by making it on first use. A statement that returns a row is
// reset after the row is read, so that it can be bound again.
struct Store::Statements {
  explicit Statements(Db& db)
      : game(db, InsertSql("games", {"game_number",      "log_id",           "first_line",
                                     "last_line",        "server",           "map",
                                     "game_type",        "frag_limit",       "capture_limit",
                                     "time_limit",       "start_time",       "end_time",
                                     "duration_minutes", "is_team_game",     "is_tournament",
                                     "is_ctf",           "is_one_flag_ctf",  "has_scores",
                                     "has_chat",         "red_team_name",    "blue_team_name",
                                     "red_score",        "blue_score",       "date",
                                     "date_source",      "date_approximate", "imported",
                                     "first_byte",       "last_byte",        "line_digest",
                                     "map_id",           "ended_by",         "server_key",
                                     "server_game",      "urban_terror",     "length_seconds"})),
        player(db, InsertSql("players", {"key", "name", "guid", "is_bot"}, kOnPlayerConflict)),
        gamePlayer(db, InsertSql("game_players",
                                 {"game_number", "slot",         "player_id",    "name",
                                  "team",        "model",        "bot_skill",    "begin_time",
                                  "leave_time",  "score",        "ping",         "kills",
                                  "deaths",      "suicides",     "flag_takes",   "flag_captures",
                                  "flag_saves",  "flag_losses",  "damage_given", "damage_received",
                                  "armor_taken", "health_taken", "mods",         "opponents",
                                  "items",       "medals",       "person",       "seconds",
                                  "server_score"})),
        weapon(db, InsertSql(
                       "game_player_weapons",
                       {"game_number", "slot", "weapon", "shots", "hits", "kills", "deaths", "mod"},
                       kOnWeaponConflict)),
        kill(db, KillInsert(1)),
        kills(db, KillInsert(kKillBatch)),
        findMod(db, kFindMod),
        addMod(db, kAddMod),
        findItem(db, kFindItem),
        addItem(db, kAddItem),
        chat(db, InsertSql("chat", {"game_number", "seq", "time", "slot", "name", "text", "team"})),
        person(db, InsertSql("game_persons",
                             {"game_number", "person", "player_id", "name", "team", "slots",
                              "seconds", "score", "server_score", "kills", "deaths", "suicides"})),
        // In a shared store (?3 names the server) the numbers are the server's.
        findDigest(db,
                   "SELECT CASE WHEN CAST(?3 AS TEXT) IS NULL THEN game_number ELSE server_game "
                   "END, log_id "
                   "FROM games WHERE server_key IS coalesce(?3, server_key) AND server = ?1 "
                   "AND line_digest = ?2"),
        findRepeat(db,
                   "SELECT 1 FROM repeated_games WHERE same_as = ?1 AND log_id = ?2 "
                   "AND server_key = coalesce(?3, server_key)"),
        repeat(db, InsertSql("repeated_games", {"server_key", "game_number", "same_as", "log_id"})),
        map(db,
            "INSERT INTO maps (name, folded) VALUES (?1, ?2) ON CONFLICT (folded) "
            "DO UPDATE SET folded = excluded.folded RETURNING map_id"),

        hit(db, InsertSql("hits", {"game_number", "attacker_slot", "victim_slot", "region",
                                   "weapon", "hits"})),
        assist(db, InsertSql("assists", {"game_number", "seq", "time", "assister_slot",
                                         "killer_slot", "victim_slot"})),
        round(db, InsertSql("rounds", {"game_number", "round", "start_time", "end_time", "winner",
                                       "winner_slot"})),
        objective(db, InsertSql("objective_events", {"game_number", "seq", "time", "kind", "action",
                                                     "slot", "other_slot", "target"})),
        captureTime(
            db, InsertSql("capture_times", {"game_number", "seq", "time", "slot", "milliseconds"})),
        account(db, "UPDATE game_players SET account = ?3 WHERE game_number = ?1 AND slot = ?2") {}
  Statement game, player, gamePlayer, weapon, kill, kills, findMod, addMod, findItem, addItem, chat,
      person, findDigest, findRepeat, repeat, map;
  Statement hit, assist, round, objective, captureTime, account;
  // Entry i is the database row of the i-th foreign name in the current game's extras. WriteGame
  // refills both lists for each game, as the positions mean nothing in another one.
  std::vector<std::int64_t> modRows, itemRows;  // of the game's foreign names
  Json json;
};

// db_ refers to what owned_ points to, so owned_ must be initialised first; the order of the
// members in the class decides that, not the order written here.
Store::Store(FileSystem& fs, const std::string& path, std::recursive_mutex* turn)
    : owned_(std::make_unique<SqliteDb>(fs, path, turn)), db_(*owned_), path_(path) {
  Prepare();
}

Store::Store(const std::string& path)
    : owned_(std::make_unique<SqliteDb>(path)), db_(*owned_), path_(path) {
  Prepare();
}

// Takes over a database that is already open, of either kind; `shown` stands where the other
// constructors keep the path.
Store::Store(std::unique_ptr<Db> db, std::string shown)
    : owned_(std::move(db)), db_(*owned_), path_(std::move(shown)) {
  Prepare();
}

// Makes the connection ready and the schema current before anything else uses the store. The cast
// below relies on each Db that is not PostgreSQL being a SqliteDb; another kind of Db would need a
// branch of its own.
void Store::Prepare() {
  if (db_.postgres()) {
    UpgradeSchema(db_);
    return;
  }
  SqliteDb& file = static_cast<SqliteDb&>(db_);
  // WAL: readers see the last commit while a run writes. FULL: a commit
  // reaches the disk before the games database's count does.
  // Several runs may open a new shared store at once: the first to get it
  // alone makes it WAL.
  file.ExecWhenFree("PRAGMA journal_mode = WAL");
  file.Exec("PRAGMA synchronous = FULL");
  file.Exec("PRAGMA foreign_keys = ON");
  UpgradeSchema(db_);
}

Store::~Store() = default;

// Says whose games this run handles. In a store of one server the games without a key are adopted:
// game 7 gets this key and server_game 7. Rows that have a key are left alone, so a second call
// changes nothing. A shared store adopts none, since a game without a key could be anyone's.
void Store::SetServer(std::string_view key, bool shared) {
  serverKey_ = key;
  shared_ = shared;
  if (shared) {
    db_.StopWhenBusy(path_);
    return;
  }
  // The games stored before the store knew servers are this one's.
  Transaction transaction(db_);
  Statement name(db_,
                 "UPDATE games SET server_key = ?1, server_game = game_number "
                 "WHERE server_key IS NULL");
  name.Bind(1, key).Run();
  transaction.Commit();
}

// Notes the server's folder the first time and returns the folder on record. DO NOTHING keeps the
// first folder, so a run of the same key from another folder gets the earlier one back and the
// caller can compare the two.
std::string Store::RegisterServer(std::string_view folder, std::string_view at) {
  Transaction transaction(db_);
  Statement add(db_,
                "INSERT INTO servers (server_key, folder, first_run) VALUES (?1, ?2, ?3) "
                "ON CONFLICT (server_key) DO NOTHING");
  add.Bind(1, serverKey_).Bind(2, folder).Bind(3, at).Run();
  Statement noted(db_, "SELECT folder FROM servers WHERE server_key = ?1");
  noted.Bind(1, serverKey_);
  std::string found = noted.Step() ? noted.Text(0) : std::string(folder);
  noted.Reset();
  transaction.Commit();
  return found;
}

std::string QuickCheck(FileSystem& fs, const std::string& path, std::recursive_mutex* turn) {
  try {
    SqliteDb db(fs, path, turn);
    Statement check(db, "PRAGMA quick_check(1)");
    if (!check.Step()) return "no answer";
    std::string first = check.Text(0);
    return first == "ok" ? std::string() : first;
  } catch (const RunStop& stop) {
    return stop.what();
  }
}

Store::Statements& Store::statements() {
  if (!statements_) statements_ = std::make_unique<Statements>(db_);
  return *statements_;
}

// The highest number already used, whether by a stored game or by a repeat, which has a number but
// no row in games. With games up to 40 and a repeat numbered 41 the answer is 41; an empty store
// gives 0. Each side has its own coalesce because SQLite's max of two values is NULL when either
// is. Games still in held_ are not counted.
std::uint32_t Store::LastGame() {
  if (shared_) {
    Statement last(
        db_,
        "SELECT max(coalesce((SELECT max(server_game) FROM games WHERE server_key = ?1), 0), "
        "coalesce((SELECT max(game_number) FROM repeated_games WHERE server_key = ?1), 0))");
    last.Bind(1, serverKey_);
    return last.Step() ? static_cast<std::uint32_t>(last.Int(0)) : 0;
  }
  Statement last(db_,
                 "SELECT max(coalesce((SELECT max(game_number) FROM games), 0), "
                 "coalesce((SELECT max(game_number) FROM repeated_games), 0))");
  return last.Step() ? static_cast<std::uint32_t>(last.Int(0)) : 0;
}

// Unlike LastGame this passes over repeats: with games 1, 2 and 4 stored and 3 a repeat, asking
// for 3 gives 2. The answer is 0 when no stored game is that low. In a shared store both numbers
// are the server's own.
std::uint32_t Store::LastStoredGameUpTo(std::uint32_t number) {
  if (shared_) {
    Statement last(db_,
                   "SELECT coalesce(max(server_game), 0) FROM games "
                   "WHERE server_key = ?2 AND server_game <= ?1");
    last.Bind(1, static_cast<std::int64_t>(number)).Bind(2, std::string_view(serverKey_));
    return last.Step() ? static_cast<std::uint32_t>(last.Int(0)) : 0;
  }
  Statement last(db_, "SELECT coalesce(max(game_number), 0) FROM games WHERE game_number <= ?1");
  last.Bind(1, static_cast<std::int64_t>(number));
  return last.Step() ? static_cast<std::uint32_t>(last.Int(0)) : 0;
}

// Looks for a game of the same server name and line digest, first among the held games, then in
// the store. The number returned is the server's own in a shared store and game_number otherwise,
// so it can go straight to RepeatedBy or AddRepeat.
std::optional<Store::DigestGame> Store::GameOfDigest(std::string_view server,
                                                     std::string_view digest) {
  // A shared store holds the run's games until its commit: a game of the
  // same lines earlier in this run is one of them.
  for (const HeldGame& held : held_) {
    if (held.extras && held.extras->digestText == digest && held.game.serverName.view() == server)
      return DigestGame{held.number, held.logId};
  }
  Statement& find = statements().findDigest;
  find.Bind(1, StoredText(server)).Bind(2, digest);
  if (shared_) {
    find.Bind(3, std::string_view(serverKey_));
  } else {
    // With ?3 NULL the condition becomes server_key IS server_key, which holds for each row, even
    // one whose key is NULL; with = such a row would drop out. The NULL is bound anew so that no
    // earlier value is left in the reused statement.
    find.BindNull(3);
  }
  std::optional<DigestGame> game;
  if (find.Step()) {
    game = DigestGame{static_cast<std::uint32_t>(find.Int(0)), std::nullopt};
    if (!find.IsNull(1)) game->logId = find.Int(1);
  }
  find.Reset();
  return game;
}

// Whether this log was already noted as repeating the game `number`: the number is looked up in
// same_as, not in the repeat's own game_number.
bool Store::RepeatedBy(std::uint32_t number, std::int64_t logId) {
  Statement& find = statements().findRepeat;
  find.Bind(1, static_cast<std::int64_t>(number)).Bind(2, logId);
  if (shared_) {
    find.Bind(3, std::string_view(serverKey_));
  } else {
    find.BindNull(3);
  }
  const bool found = find.Step();
  find.Reset();
  return found;
}

// Notes that the game numbered `number` has the same lines as `sameAs` and so has no row in games.
// Outside a shared store server_key is the empty text, not NULL: the lookups compare server_key =
// coalesce(?3, server_key), and NULL = NULL is not true in SQL, so a NULL key would never be
// found.
void Store::AddRepeat(std::uint32_t number, std::uint32_t sameAs,
                      std::optional<std::int64_t> logId) {
  // An empty view of no bytes binds NULL: the literal binds the empty text.
  const std::string_view server = shared_ ? std::string_view(serverKey_) : std::string_view("");
  statements()
      .repeat.Bind("server_key", server)
      .Bind("game_number", static_cast<std::int64_t>(number))
      .Bind("same_as", static_cast<std::int64_t>(sameAs))
      .Bind("log_id", logId)
      .Run();
}

// Both ends of the range are included, and a range that ends before it begins gives an empty list.
std::vector<Store::Repeat> Store::Repeats(std::uint32_t first, std::uint32_t last) {
  Statement list(db_,
                 "SELECT game_number, same_as FROM repeated_games "
                 "WHERE game_number BETWEEN ?1 AND ?2 AND server_key = coalesce(?3, server_key) "
                 "ORDER BY game_number");
  list.Bind(1, static_cast<std::int64_t>(first)).Bind(2, static_cast<std::int64_t>(last));
  if (shared_) {
    list.Bind(3, std::string_view(serverKey_));
  } else {
    list.BindNull(3);
  }
  std::vector<Repeat> repeats;
  while (list.Step()) {
    repeats.push_back(
        {static_cast<std::uint32_t>(list.Int(0)), static_cast<std::uint32_t>(list.Int(1))});
  }
  return repeats;
}

// Cuts the store back to the first `count` games; 0 removes all that the call covers. The games
// must go first, because the maps and players to drop are those that no remaining row names. The
// subqueries leave NULLs out on purpose: a single NULL in the list makes NOT IN true for no row,
// and nothing would be removed. One transaction keeps a stop halfway from leaving the tables out
// of step.
void Store::DeleteGamesAbove(std::uint32_t count) {
  Transaction transaction(db_);
  // The per-game tables go with their game (ON DELETE CASCADE). In a shared
  // store only this server's games: the others are other folders' counts.
  if (shared_) {
    Statement remove(db_, "DELETE FROM games WHERE server_key = ?1 AND server_game > ?2");
    remove.Bind(1, serverKey_).Bind(2, static_cast<std::int64_t>(count)).Run();
    Statement unrepeat(db_,
                       "DELETE FROM repeated_games WHERE server_key = ?1 AND game_number > ?2");
    unrepeat.Bind(1, serverKey_).Bind(2, static_cast<std::int64_t>(count)).Run();
  } else {
    Statement remove(db_, "DELETE FROM games WHERE game_number > ?1");
    remove.Bind(1, static_cast<std::int64_t>(count)).Run();
    Statement unrepeat(db_, "DELETE FROM repeated_games WHERE game_number > ?1");
    unrepeat.Bind(1, static_cast<std::int64_t>(count)).Run();
  }
  // Maps that only those games had: the next game of the map names it.
  db_.Exec(
      "DELETE FROM maps WHERE map_id NOT IN (SELECT map_id FROM games WHERE map_id IS NOT NULL)");
  // Players that only those games had, unless an alias names them.
  db_.Exec(
      "DELETE FROM players WHERE player_id NOT IN (SELECT player_id FROM game_players) "
      "AND player_id NOT IN (SELECT merged_into FROM players WHERE merged_into IS NOT NULL)");
  transaction.Commit();
}

// Takes back a date that came only from the run's clock; a date from another source stays. The
// store gets no date and the source "late", and a held game is marked so that WriteGame later
// writes the same.
void Store::ForgetRunDate(std::uint32_t number) {
  // A shared store's game is the server's by its own number; one still
  // held is forgotten before it is written.
  for (HeldGame& held : held_) {
    if (held.number == number && held.extras && held.extras->date &&
        held.extras->date->source == DateSource::kRunClock)
      held.extras->date->source = DateSource::kReadLate;
  }
  Statement forget(db_, shared_
                            ? "UPDATE games SET date = NULL, date_source = ?2, "
                              "date_approximate = 0 WHERE server_key = ?4 AND server_game = "
                              "?1 AND date_source = ?3"
                            : "UPDATE games SET date = NULL, date_source = ?2, "
                              "date_approximate = 0 WHERE game_number = ?1 AND date_source = ?3");
  forget.Bind(1, static_cast<std::int64_t>(number))
      .Bind(2, DateSourceName(DateSource::kReadLate))
      .Bind(3, DateSourceName(DateSource::kRunClock));
  // Only the shared text has a ?4.
  if (shared_) forget.Bind(4, std::string_view(serverKey_));
  forget.Run();
}

// Makes the stored merges match `lines` exactly: old merges are cleared first, so an alias taken
// out of the list is a player of his own again. A shown player without a row gets one, but an
// alias key without a row changes nothing. An alias that two lines name goes to the later line.
// The test player_id != ?1 keeps a player from being merged into himself when his own key is among
// his aliases.
void Store::ApplyAliases(const std::vector<AliasLine>& lines) {
  Transaction transaction(db_);
  db_.Exec("UPDATE players SET merged_into = NULL WHERE merged_into IS NOT NULL");
  Statement target(db_,
                   "INSERT INTO players (key, name) VALUES (?1, ?2) "
                   "ON CONFLICT (key) DO UPDATE SET name = excluded.name RETURNING player_id");
  Statement merge(db_, "UPDATE players SET merged_into = ?1 WHERE key = ?2 AND player_id != ?1");
  for (const AliasLine& line : lines) {
    target.Bind(1, StoredText(line.key)).Bind(2, StoredText(line.shownName));
    if (!target.Step()) continue;
    std::int64_t id = target.Int(0);
    // The statement must be reset before the next line binds it: SQLite refuses to bind a
    // statement that is in the middle of its rows.
    target.Reset();
    for (const std::string& alias : line.aliases)
      merge.Bind(1, id).Bind(2, StoredText(alias)).Run();
  }
  transaction.Commit();
}

// Calling it again while a transaction is open keeps that one, so the games of several calls end
// in one commit.
void Store::Begin() {
  // A shared store is held only while the games are written (WriteHeld).
  if (shared_) return;
  if (!transaction_) transaction_ = std::make_unique<Transaction>(db_);
}

// What a commit does depends on the store. A shared SQLite store writes its held games now; a
// store of one server in SQLite commits what Begin opened; on PostgreSQL a commit that is not
// final does nothing and the transaction stays open.
void Store::Commit(bool final) {
  if (shared_ && !db_.postgres()) {
    if (!held_.empty()) WriteHeld(final);
    return;
  }
  // On PostgreSQL the run's games are committed together, at its end.
  if (!transaction_ || (db_.postgres() && !final)) return;
  // The index of the players' games is made at the end of the first run that
  // writes games: kept up while a long log is written, its random inserts
  // alone would double the store's writing (each dirties a page of an index
  // larger than the cache). Later runs keep it up; they add few games.
  if (final)
    db_.Exec("CREATE INDEX IF NOT EXISTS game_players_by_player ON game_players(player_id)");
  transaction_->Commit();
  transaction_.reset();
}

// Dropping a transaction that was not committed undoes it. The held games go too, or a later
// commit would write games of the run that was given up. Games committed earlier stay.
void Store::Rollback() {
  transaction_.reset();
  held_.clear();
}

// Writes the held games in one transaction. held_ is emptied only after the commit, so if a write
// throws, the next call can write them all again, with row numbers read afresh.
void Store::WriteHeld(bool final) {
  // What a failed write left open is rolled back first; the games stay held.
  transaction_.reset();
  transaction_ = std::make_unique<Transaction>(db_);
  // The store's row numbers follow each other over every server's games,
  // in the order of the commits; taken inside the write transaction, no
  // other run takes the same.
  Statement next(db_, "SELECT coalesce(max(game_number), 0) FROM games");
  std::int64_t row = next.Step() ? next.Int(0) : 0;
  next.Reset();
  // With 120 as the highest row, three held games that the server numbers 8, 9 and 10 become rows
  // 121, 122 and 123, and keep 8, 9 and 10 as server_game.
  for (const HeldGame& held : held_) {
    WriteGame(held.game, ++row, held.number, held.extras ? &*held.extras : nullptr, held.logId);
  }
  if (final)
    db_.Exec("CREATE INDEX IF NOT EXISTS game_players_by_player ON game_players(player_id)");
  transaction_->Commit();
  transaction_.reset();
  held_.clear();
}

std::int64_t Store::AddLog(std::string_view name, std::uint64_t size, std::string_view readAt,
                           const FileIdentity& identity) {
  // A shared store holds no transaction open here. On PostgreSQL the row's
  // number (one more than the highest) is then taken under the store's
  // write lock, or two runs that start at once would both take the same;
  // SQLite's own lock keeps a single statement alone.
  std::optional<Transaction> alone;
  // With a transaction already open the log's row belongs to it and goes if it is rolled back.
  // Otherwise the row is committed at once, and stays even when the games read from the log are
  // not written later.
  if (!transaction_ && db_.postgres()) alone.emplace(db_);
  Statement insert(
      db_, InsertSql("logs", {"name", "size", "read_at", "device", "inode"}, "RETURNING log_id"));
  insert.Bind("name", name).Bind("size", static_cast<std::int64_t>(size)).Bind("read_at", readAt);
  // Both stay empty for a file whose identity is unknown and are stored as NULL, which cannot be
  // mistaken for a device or inode numbered 0.
  std::optional<std::int64_t> device, inode;
  if (identity.known) {
    // SQLite's integers are signed: the 64 bits are kept as they are.
    device = static_cast<std::int64_t>(identity.device);
    inode = static_cast<std::int64_t>(identity.inode);
  }
  insert.Bind("device", device).Bind("inode", inode);
  if (!insert.Step()) db_.Fail(0, "log");
  const std::int64_t id = insert.Int(0);
  insert.Reset();
  if (alone) alone->Commit();
  return id;
}

// Returns the row of the player with this key, made when new. Without an identity the guid is
// bound as NULL and is_bot as 0, which the upsert reads as nothing new: a guid or bot mark stored
// earlier stays.
std::int64_t Store::PlayerId(std::string_view key, std::string_view name,
                             const SlotIdentity* identity) {
  Statement& upsert = statements().player;
  upsert.Bind("key", key).Bind("name", name);
  if (identity && !identity->guid.view().empty()) {
    upsert.Bind("guid", StoredText(identity->guid.view()));
  } else {
    upsert.BindNull("guid");
  }
  upsert.Bind("is_bot", static_cast<std::int64_t>(identity && identity->isBot));
  if (!upsert.Step()) db_.Fail(0, "player");
  std::int64_t id = upsert.Int("player_id");
  upsert.Reset();
  return id;
}

// Returns one row for the spellings of a map that differ only in the case of A-Z: Q3DM17 and
// q3dm17 share the one made first and keep its spelling as the name. The update on conflict
// changes nothing in effect; it is there so that RETURNING gives the id of the old row too.
std::int64_t Store::MapId(std::string_view map) {
  // The folded name: A-Z in small letters, as SQL's lower() folds them.
  std::string folded(map);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  Statement& upsert = statements().map;
  upsert.Bind(1, map).Bind(2, std::string_view(folded));
  if (!upsert.Step()) db_.Fail(0, "map");
  const std::int64_t id = upsert.Int(0);
  upsert.Reset();
  return id;
}

// Finds the row of a name, or adds one numbered above both the highest row and tableRows. The
// label is used only for a new row, so a row already there keeps its own.
std::int64_t Store::ForeignRow(Statement& find, Statement& add, int tableRows,
                               std::string_view name, std::string_view label) {
  find.Bind(1, name);
  if (find.Step()) {
    const std::int64_t row = find.Int(0);
    find.Reset();
    return row;
  }
  find.Reset();
  add.Bind(1, name).Bind(2, static_cast<std::int64_t>(tableRows)).Bind(3, label);
  if (!add.Step()) db_.Fail(0, "foreign name");
  const std::int64_t row = add.Int(0);
  add.Reset();
  return row;
}

// Writes one row for each person, adding up the slots he held in the game. It reads person, id,
// name and the sums from `plays`, so WriteGame must have filled those for each slot in `slots`
// before the call.
void Store::AddPersons(std::int64_t number, const GameRecord& game,
                       const std::array<SlotPlay, kLastSlot + 1>& plays,
                       const std::vector<int>& slots) {
  Statement& row = statements().person;
  std::vector<bool> done(slots.size(), false);
  for (std::size_t first = 0; first < slots.size(); ++first) {
    if (done[first]) continue;
    const int person = plays[slots[first]].person;
    // His slots: the one he played longest in names him (the later one on
    // a tie), as on the game page; his team is the one he played longest in
    // (that slot's on a tie).
    std::array<std::int64_t, 4> byTeam{};
    // These stay empty unless one of his slots has a value, so that unknown is stored as NULL and
    // not as 0.
    std::optional<std::int64_t> seconds, serverScore;
    std::int64_t score = 0, kills = 0, deaths = 0, suicides = 0, count = 0;
    int main = slots[first];
    // Below any real length, so that the first slot is taken even when its time is unknown and
    // counts as 0.
    std::int64_t longest = -1;
    for (std::size_t k = first; k < slots.size(); ++k) {
      const SlotPlay& play = plays[slots[k]];
      if (play.person != person) continue;
      done[k] = true;
      const PlayerRecord& p = game.players[slots[k]];
      ++count;
      score += p.score;
      kills += play.kills;
      deaths += play.deaths;
      suicides += play.suicides;
      if (play.seconds) {
        seconds = seconds.value_or(0) + *play.seconds;
        if (p.team < byTeam.size()) byTeam[p.team] += *play.seconds;
      }
      // The server's score is the highest among his slots, while `score` is their sum. Starting at
      // the lowest value lets a negative score count.
      if (play.serverScore)
        serverScore = std::max<std::int64_t>(serverScore.value_or(INT32_MIN), *play.serverScore);
      if (play.seconds.value_or(0) >= longest) {
        longest = play.seconds.value_or(0);
        main = slots[k];
      }
    }
    std::int64_t team = game.players[main].team;
    // Starts from the main slot's team and moves only to one with strictly more time. With 300
    // seconds in one slot on team 1 and 200 in each of two slots on team 2, the main slot is the
    // one on team 1, but his team is 2, with 400 against 300. A team of 4 or more has no entry and
    // counts as 0.
    for (std::size_t t = 0; t < byTeam.size(); ++t) {
      if (byTeam[t] > (team < 4 ? byTeam[static_cast<std::size_t>(team)] : 0))
        team = static_cast<std::int64_t>(t);
    }
    row.Bind("game_number", number).Bind("person", static_cast<std::int64_t>(person));
    row.Bind("player_id", plays[main].id)
        .Bind("name", StoredText(plays[main].name))
        .Bind("team", team);
    row.Bind("slots", count).Bind("seconds", seconds).Bind("score", score);
    row.Bind("server_score", serverScore).Bind("kills", kills).Bind("deaths", deaths);
    row.Bind("suicides", suicides).Run();
  }
}

// Stores a game by the way that fits the store. `number` is the server's own count; a shared store
// gives the game a separate row number.
void Store::AddGame(const GameRecord& game, std::uint32_t number, const GameExtras* extras,
                    std::optional<std::int64_t> logId) {
  if (!shared_) {
    WriteGame(game, number, number, extras, logId);
    return;
  }
  if (db_.postgres()) {
    // One transaction for the run's games, numbered under its lock.
    if (!transaction_) transaction_ = std::make_unique<Transaction>(db_);
    Statement next(db_, "SELECT coalesce(max(game_number), 0) + 1 FROM games");
    const std::int64_t row = next.Step() ? next.Int(0) : 1;
    next.Reset();
    WriteGame(game, row, number, extras, logId);
    return;
  }
  // The record and extras are copied, so the caller may reuse or drop his. Nothing reaches the
  // database until kGamesHeld games have gathered or Commit is called, which bounds both the
  // memory and how often the store is locked.
  HeldGame& held = held_.emplace_back();
  held.game = game;
  held.number = number;
  if (extras) held.extras = *extras;
  held.logId = logId;
  if (held_.size() >= kGamesHeld) WriteHeld(false);
}

// Writes one game and what belongs to it. `gameRow` is the key that ties the tables together,
// `number` goes into server_game only. The order matters where rows refer to each other: the map's
// id is found before the game is written, the game before its slots, and a player before the slot
// that names him. Null extras mean an imported game: it gets its game, slot and person rows and
// nothing from the log.
void Store::WriteGame(const GameRecord& game, std::int64_t gameRow, std::uint32_t number,
                      const GameExtras* extras, std::optional<std::int64_t> logId) {
  Statements& s = statements();
  const std::int64_t n = gameRow;
  auto flag = [](bool value) { return static_cast<std::int64_t>(value); };

  // The same statement serves game after game, so each column is bound each time, with NULL where
  // there is no value; none is left to what the last game bound.
  Statement& g = s.game;
  g.Bind("game_number", n).Bind("log_id", logId);
  if (extras) {
    g.Bind("first_line", static_cast<std::int64_t>(extras->firstLine))
        .Bind("last_line", static_cast<std::int64_t>(extras->lastLine));
  } else {
    g.BindNull("first_line").BindNull("last_line");
  }
  // Texts as UTF-8, unescaped (store_text.h).
  const std::string map = StoredText(game.mapName.view());
  g.Bind("server", StoredText(game.serverName.view()))
      .Bind("map", map)
      .Bind("map_id", MapId(map))
      .Bind("game_type", StoredGameType(game.gameType.view()));
  g.Bind("frag_limit", StoredText(game.fragLimit.view()))
      .Bind("capture_limit", StoredText(game.captureLimit.view()))
      .Bind("time_limit", StoredText(game.timeLimit.view()));
  // Full seconds; the length is what was played (PlayedEnd).
  const std::uint32_t start = FullStart(game), end = FullEnd(game);
  const std::uint32_t played = PlayedEnd(game, extras);
  // Whole minutes, rounded down. The test comes before the subtraction because the times are
  // unsigned: an end before the start would otherwise wrap to a huge length. For a start of 60, an
  // exit at 1260 and an end of 5000, duration_minutes is 82 and length_seconds 1200.
  g.Bind("start_time", std::int64_t{start})
      .Bind("end_time", std::int64_t{end})
      .Bind("duration_minutes", std::int64_t{end >= start ? (end - start) / 60 : 0});
  g.Bind("length_seconds", std::int64_t{played >= start ? played - start : 0});
  g.Bind("is_team_game", flag(game.isTeamGame))
      .Bind("is_tournament", flag(game.isTournament))
      .Bind("is_ctf", flag(game.isCTF));
  g.Bind("is_one_flag_ctf", flag(game.isOneFlagCTF))
      .Bind("has_scores", flag(game.hasScores))
      .Bind("has_chat", flag(game.hasChatLog));
  g.Bind("red_team_name", StoredText(game.teamNames[1].view()))
      .Bind("blue_team_name", StoredText(game.teamNames[2].view()));
  std::optional<std::int64_t> red, blue;
  if (extras && extras->redScore) red = *extras->redScore;
  if (extras && extras->blueScore) blue = *extras->blueScore;
  g.Bind("red_score", red).Bind("blue_score", blue);
  // A date marked as read late is withheld even though the extras hold one; the source is stored
  // so that the gap explains itself. Of the dates that are stored, only those from the run's clock
  // are marked approximate.
  if (extras && extras->date && extras->date->source == DateSource::kReadLate) {
    g.BindNull("date").Bind("date_source", DateSourceName(DateSource::kReadLate));
    g.Bind("date_approximate", std::int64_t{0});
  } else if (extras && extras->date) {
    g.Bind("date", DateText(*extras->date))
        .Bind("date_source", DateSourceName(extras->date->source));
    g.Bind("date_approximate", flag(extras->date->source == DateSource::kRunClock));
  } else {
    g.BindNull("date").BindNull("date_source").Bind("date_approximate", std::int64_t{0});
  }
  g.Bind("imported", flag(extras == nullptr));
  g.Bind("first_byte", extras ? extras->firstByte : std::nullopt)
      .Bind("last_byte", extras ? extras->lastByte : std::nullopt);
  const char* endedBy = extras ? EndName(extras->end) : nullptr;
  if (endedBy) {
    g.Bind("ended_by", std::string_view(endedBy));
  } else {
    g.BindNull("ended_by");
  }
  if (extras && !extras->digestText.empty()) {
    g.Bind("line_digest", extras->digestText);
  } else {
    g.BindNull("line_digest");
  }
  if (serverKey_.empty()) {
    g.BindNull("server_key");
  } else {
    g.Bind("server_key", std::string_view(serverKey_));
  }
  g.Bind("server_game", static_cast<std::int64_t>(number));
  g.Bind("urban_terror", flag(extras && extras->urbanTerror));
  g.Run();

  // The rows are pushed in the order of names(), so a foreign name's index in the counters and
  // kills is its index here.
  s.modRows.clear();
  s.itemRows.clear();
  if (extras) {
    for (const std::string& name : extras->foreignMods.names()) {
      s.modRows.push_back(ForeignRow(s.findMod, s.addMod, kModCount, name, site::MeansLabel(name)));
    }
    for (const std::string& name : extras->foreignItems.names()) {
      s.itemRows.push_back(
          ForeignRow(s.findItem, s.addItem, kItemCount, name, site::ItemLabel(name)));
    }
  }
  // A player's counters of the foreign names, keyed by their rows.
  auto foreign = [&](Json& json, const std::vector<ForeignCount>& counts,
                     const std::vector<std::int64_t>& rows, int slot, bool triple) {
    for (const ForeignCount& c : counts) {
      // An index past the list is passed over. A row made by ForeignRow is numbered above the
      // program's table, so its key cannot clash with the program's own keys in the same object.
      if (c.slot != slot || c.name >= rows.size()) continue;
      json.Key(rows[c.name]);
      if (triple) {
        json.Numbers({c.counts[0], c.counts[1], c.counts[2]});
      } else {
        json.Number(c.counts[0]);
      }
    }
  };

  // The slots of real players, each with its own stay (a slot taken again
  // after a disconnect starts afresh), and who is who among them.
  std::array<SlotPlay, kLastSlot + 1> plays;
  // `who` and keptSlots grow together: entry k of both, and of what ChoosePersons returns, is
  // about the same slot. A slot left out by a `continue` gets no entry in either.
  std::vector<SlotWho> who;
  std::vector<int> keptSlots;
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    const PlayerRecord& p = game.players[slot];
    if (p.inUse == 0) continue;
    const SlotIdentity* identity = extras ? &extras->identities[slot] : nullptr;
    SlotPlay& play = plays[slot];
    // The whole name, where the record's (cut to 20 bytes) begins it.
    play.name = p.name.view();
    if (identity && identity->fullName.view().starts_with(play.name))
      play.name = identity->fullName.view();
    play.begin = p.beginTime;
    play.leave = p.leaveTime;
    // The record holds 16 bits: one left at the game's end left at its full end.
    if (extras && p.leaveTime == game.endTime) play.leave = end;
    const SlotStay* stay = extras ? &extras->stays[slot] : nullptr;
    // Two zeros mean that no stay was read, and the record's own times stand. A begin without a
    // leave means the player was still there when the game ended.
    if (stay && (stay->begin != 0 || stay->leave != 0)) {
      play.begin = stay->begin;
      play.leave = stay->leave != 0 ? stay->leave : end;
    }
    // A stay ends where play ended: the intermission after an Exit: line
    // counts for no one (0 still means "none").
    if (played < end) {
      // Since 0 stands for "none", the limit is at least 1, or a real stay in a game that ended at
      // second 0 would turn into none. With play over at 1300 and the game at 5000, a stay from
      // 200 to 5000 becomes 200 to 1300, and one begun at 2000 becomes 1300 to 1300, with 0
      // seconds.
      const std::uint32_t last = std::max<std::uint32_t>(played, 1);
      play.begin = std::min(play.begin, last);
      play.leave = std::min(play.leave, last);
    }
    if (stay) play.serverScore = stay->serverScore;
    // A disconnect line of a slot that nobody used names no player.
    if (play.name.empty() && play.begin == 0 && !Counted(p)) continue;
    // Without a known begin, or with a leave before it, the seconds stay empty and are stored as
    // NULL; the test also keeps the unsigned difference from wrapping.
    if (play.begin != 0 && play.leave >= play.begin) play.seconds = play.leave - play.begin;
    SlotWho& w = who.emplace_back();
    w.name = play.name;
    if (identity) w.identity = *identity;
    // Missing times are filled with the widest span, the game's start and the end of play, and
    // `to` is never before `from`.
    w.from = play.begin != 0 ? play.begin : start;
    w.to = std::max<std::uint32_t>(w.from, play.leave != 0 ? play.leave : played);
    keptSlots.push_back(slot);
  }
  const SlotPersons persons = ChoosePersons(who);

  // Stays empty for a slot that was not kept, which is how the later steps tell whether a row in
  // game_players exists to attach to.
  std::array<std::optional<std::int64_t>, kLastSlot + 1> ids;
  for (std::size_t k = 0; k < keptSlots.size(); ++k) {
    const int slot = keptSlots[k];
    const PlayerRecord& p = game.players[slot];
    SlotPlay& play = plays[slot];
    // The identity as chosen: a GUID that keys no one is not his.
    SlotIdentity identity = who[k].identity;
    if (!persons.keys[k].starts_with("guid:")) identity.guid = std::string_view();
    const std::int64_t id =
        PlayerId(StoredText(persons.keys[k]), StoredText(StripColours(play.name)),
                 extras ? &identity : nullptr);
    ids[slot] = id;
    play.id = id;
    play.person = persons.persons[k];
    play.kills = Sum(p.killsByMod, 1, kModCount);
    // Deaths count from kFirstKillMod, not from 1. A death by a lower means still shows in the
    // mods text below but is not in this total.
    play.deaths = Sum(p.deathsByMod, kFirstKillMod, kModCount);
    play.suicides = Sum(p.suicidesByMod, 1, kModCount);
    const std::string_view name = play.name;
    const std::int64_t sl = slot;

    Statement& gp = s.gamePlayer;
    gp.Bind("game_number", n).Bind("slot", sl).Bind("player_id", id).Bind("name", StoredText(name));
    gp.Bind("team", static_cast<std::int64_t>(p.team)).Bind("model", StoredText(p.model.view()));
    if (extras && identity.isBot && !identity.skill.view().empty()) {
      // Stored as a number by the column's affinity. PostgreSQL's column
      // takes numbers only: a skill that is none is "not a number" there.
      const std::string_view skill = identity.skill.view();
      double value = 0;
      const auto [parsed, error] =
          std::from_chars(skill.data(), skill.data() + skill.size(), value);
      // The whole text must be a number: "4.00" passes, "4x" stops before its end and fails. The
      // conversion also accepts "inf" and "nan", which the last test turns away. SQLite gets the
      // text as it is in either case.
      const bool numeric =
          error == std::errc() && parsed == skill.data() + skill.size() && std::isfinite(value);
      gp.Bind("bot_skill", numeric || !db_.postgres() ? skill : std::string_view("NaN"));
    } else {
      gp.BindNull("bot_skill");
    }
    gp.Bind("begin_time", static_cast<std::int64_t>(play.begin))
        .Bind("leave_time", static_cast<std::int64_t>(play.leave));
    gp.Bind("person", static_cast<std::int64_t>(play.person))
        .Bind("seconds", play.seconds)
        .Bind("server_score",
              play.serverScore ? std::optional<std::int64_t>(*play.serverScore) : std::nullopt);
    gp.Bind("score", static_cast<std::int64_t>(p.score))
        .Bind("ping", static_cast<std::int64_t>(p.ping));
    gp.Bind("kills", play.kills).Bind("deaths", play.deaths).Bind("suicides", play.suicides);
    gp.Bind("flag_takes", static_cast<std::int64_t>(p.flagTakes))
        .Bind("flag_captures", static_cast<std::int64_t>(p.flagCaptures));
    gp.Bind("flag_saves", static_cast<std::int64_t>(p.flagSaves))
        .Bind("flag_losses", static_cast<std::int64_t>(p.flagLosses));
    const std::optional<DamageRow>* damage = extras ? &extras->damage[slot] : nullptr;
    // No damage row is stored as NULL, which keeps "not logged" apart from a player who did no
    // damage.
    if (damage && *damage) {
      gp.Bind("damage_given", static_cast<std::int64_t>((*damage)->given))
          .Bind("damage_received", static_cast<std::int64_t>((*damage)->received))
          .Bind("armor_taken", static_cast<std::int64_t>((*damage)->armor))
          .Bind("health_taken", static_cast<std::int64_t>((*damage)->health));
    } else {
      gp.BindNull("damage_given")
          .BindNull("damage_received")
          .BindNull("armor_taken")
          .BindNull("health_taken");
    }
    Json& json = s.json;
    // Means with no counts are left out. Means 6 with 2 kills, no deaths and 1 suicide gives
    // {"6":[2,0,1]}, and a player with no counts gets {}. The foreign names join the same object,
    // so they must come before Close.
    json.Open('{');
    for (int mod = 1; mod <= kModCount; ++mod) {
      if (p.killsByMod[mod] == 0 && p.deathsByMod[mod] == 0 && p.suicidesByMod[mod] == 0) continue;
      json.Key(mod);
      json.Numbers({p.killsByMod[mod], p.deathsByMod[mod], p.suicidesByMod[mod]});
    }
    if (extras) foreign(json, extras->modCounts, s.modRows, slot, true);
    gp.Bind("mods", json.Close('}'));
    json.Open('{');
    // The range begins at the world's slot, so deaths by the world are kept beside those by
    // players. Each pair is his kills of the other, then his deaths by the other.
    for (int other = kWorldSlot; other <= kLastSlot; ++other) {
      if (p.killsByPlayer[other] == 0 && p.deathsByPlayer[other] == 0) continue;
      json.Key(other);
      json.Numbers({p.killsByPlayer[other], p.deathsByPlayer[other]});
    }
    gp.Bind("opponents", json.Close('}'));
    json.Open('{');
    for (int item = 1; item <= kItemCount; ++item) {
      if (p.itemPickups[item] == 0) continue;
      json.Key(item);
      json.Number(p.itemPickups[item]);
    }
    if (extras) foreign(json, extras->itemCounts, s.itemRows, slot, false);
    gp.Bind("items", json.Close('}'));
    json.Open('[');
    // Only whether a medal was won is stored, not how often.
    for (int medal = 1; medal <= kMedalCount; ++medal) {
      if (p.medals[medal] != 0) json.String(MedalTable(medal).storeKey);
    }
    gp.Bind("medals", json.Close(']'));
    gp.Run();
  }
  // After the loop, since a person's row needs the ids and sums of all his slots. Imported games
  // get these rows too.
  AddPersons(n, game, plays, keptSlots);
  if (!extras) return;

  for (const AccuracyRow& row : extras->accuracy) {
    // The range is tested before the slot is used as an index. A row for a slot without a
    // game_players row is dropped.
    if (row.slot < kFirstSlot || row.slot > kLastSlot || !ids[row.slot]) continue;
    s.weapon.Bind("game_number", n)
        .Bind("slot", static_cast<std::int64_t>(row.slot))
        .Bind("weapon", StoredText(row.weapon.view()));
    const int mod = ModOfWeapon(row.weapon.view());
    // A weapon that matches no means of death (0) is stored with NULL.
    s.weapon.Bind("mod", mod != 0 ? std::optional<std::int64_t>(mod) : std::nullopt);
    s.weapon.Bind("shots", static_cast<std::int64_t>(row.shots))
        .Bind("hits", static_cast<std::int64_t>(row.hits));
    s.weapon.Bind("kills", static_cast<std::int64_t>(row.kills))
        .Bind("deaths", static_cast<std::int64_t>(row.deaths));
    s.weapon.Run();
  }
  std::int64_t seq = 0;
  auto team = [](std::int8_t t) -> std::optional<std::int64_t> {
    if (t < 0) return std::nullopt;
    return t;
  };
  const std::vector<KillEvent>& kills = extras->kills;
  std::size_t next = 0;
  auto bind = [&](Statement& k, int row, const KillEvent& kill) {
    // The second row of a batch (row 1) starts after 8 parameters and fills 9 to 16, as KillInsert
    // numbered them. Each call takes the next seq, so the kills must be bound once each and in
    // order.
    const int at = row * kKillColumns;
    k.Bind(at + 1, n).Bind(at + 2, ++seq).Bind(at + 3, static_cast<std::int64_t>(kill.time));
    k.Bind(at + 4, static_cast<std::int64_t>(kill.killer))
        .Bind(at + 5, static_cast<std::int64_t>(kill.victim));
    // `foreign` counts from 1, with 0 for a means that the program knows: 2 stands for modRows[1].
    // For 0 the subtraction wraps, which is why the test on `foreign` comes first. An index past
    // the list falls back to the kill's own mod.
    const std::size_t name = kill.foreign - 1u;
    k.Bind(at + 6, kill.foreign != 0 && name < s.modRows.size()
                       ? s.modRows[name]
                       : static_cast<std::int64_t>(kill.mod));
    k.Bind(at + 7, team(kill.killerTeam)).Bind(at + 8, team(kill.victimTeam));
  };
  // Kills past kMaxKills are not stored as events; the players' totals come from the record and
  // are not cut by this.
  const std::size_t keep = std::min(kills.size(), GameExtras::kMaxKills);
  // 70 kills go in as two batches of 32 and 6 single rows. The batch statement has a fixed number
  // of parameters, so it cannot take a part-filled batch.
  for (; next + kKillBatch <= keep; next += kKillBatch) {
    for (int row = 0; row < kKillBatch; ++row)
      bind(s.kills, row, kills[next + static_cast<std::size_t>(row)]);
    s.kills.Run();
  }
  for (; next < keep; ++next) {
    bind(s.kill, 0, kills[next]);
    s.kill.Run();
  }

  std::int64_t line = 0;
  for (const ChatEvent& chat : extras->chat) {
    Statement& c = s.chat;
    c.Bind("game_number", n).Bind("seq", ++line).Bind("time", static_cast<std::int64_t>(chat.time));
    // A message from a slot outside the players' range is kept, with its name and text, but with
    // NULL as the slot.
    c.Bind("slot", chat.slot >= kFirstSlot && chat.slot <= kLastSlot
                       ? std::optional<std::int64_t>(chat.slot)
                       : std::nullopt);
    c.Bind("name", StoredText(chat.name.view()))
        .Bind("text", StoredText(chat.text.view()))
        .Bind("team", static_cast<std::int64_t>(chat.team));
    c.Run();
  }
  WriteUrbanTerror(n, *extras, ids);
}

// Writes the rows that only some games' extras have; empty lists write nothing, so it is called
// for each game with extras. It must follow the slots' rows, because the account is set by an
// UPDATE that does nothing where the row is not there yet.
void Store::WriteUrbanTerror(std::int64_t n, const GameExtras& extras,
                             const std::array<std::optional<std::int64_t>, kLastSlot + 1>& ids) {
  Statements& s = statements();
  // Turns a number that is no player's slot into NULL. It is used for a round's winner and the
  // slots of objectives; hits, assists and capture times are written with the slots as they stand.
  auto slot = [](std::int32_t number) -> std::optional<std::int64_t> {
    if (number < kFirstSlot || number > kLastSlot) return std::nullopt;
    return number;
  };
  for (std::int32_t number = kFirstSlot; number <= kLastSlot; ++number) {
    const SlotIdentity& identity = extras.identities[static_cast<std::size_t>(number)];
    // A slot without a row or without an account is passed over, which leaves its account as the
    // insert left it.
    if (!ids[number] || identity.account.view().empty()) continue;
    s.account.Bind(1, n)
        .Bind(2, std::int64_t{number})
        .Bind(3, StoredText(identity.account.view()))
        .Run();
  }
  for (const HitCount& hit : extras.hits) {
    s.hit.Bind("game_number", n)
        .Bind("attacker_slot", std::int64_t{hit.attacker})
        .Bind("victim_slot", std::int64_t{hit.victim});
    s.hit.Bind("region", StoredText(hit.region.view()))
        .Bind("weapon", std::int64_t{hit.weapon})
        .Bind("hits", std::int64_t{hit.hits});
    s.hit.Run();
  }
  // Counts from 1 and starts again for each table, so a row is told apart by the game and its
  // place in its own list, not across the lists.
  std::int64_t seq = 0;
  for (const AssistEvent& assist : extras.assists) {
    s.assist.Bind("game_number", n).Bind("seq", ++seq).Bind("time", std::int64_t{assist.time});
    s.assist.Bind("assister_slot", std::int64_t{assist.assister})
        .Bind("killer_slot", std::int64_t{assist.killer})
        .Bind("victim_slot", std::int64_t{assist.victim});
    s.assist.Run();
  }
  seq = 0;
  for (const RoundRow& round : extras.rounds) {
    s.round.Bind("game_number", n)
        .Bind("round", ++seq)
        .Bind("start_time", std::int64_t{round.start});
    // A round without a logged end gets NULL, not 0, and the same goes below for a round without a
    // winner.
    s.round.Bind("end_time", round.end ? std::optional<std::int64_t>(*round.end) : std::nullopt);
    if (round.winner.view().empty()) {
      s.round.Bind("winner", std::optional<std::int64_t>());
    } else {
      s.round.Bind("winner", StoredText(round.winner.view()));
    }
    s.round.Bind("winner_slot", slot(round.winnerSlot));
    s.round.Run();
  }
  seq = 0;
  for (const ObjectiveEvent& event : extras.objectives) {
    s.objective.Bind("game_number", n).Bind("seq", ++seq).Bind("time", std::int64_t{event.time});
    s.objective.Bind("kind", event.kind).Bind("action", event.action);
    s.objective.Bind("slot", slot(event.slot)).Bind("other_slot", slot(event.other));
    s.objective.Bind("target", StoredText(event.target.view()));
    s.objective.Run();
  }
  seq = 0;
  for (const CaptureTime& capture : extras.captureTimes) {
    s.captureTime.Bind("game_number", n)
        .Bind("seq", ++seq)
        .Bind("time", std::int64_t{capture.time});
    s.captureTime.Bind("slot", std::int64_t{capture.slot})
        .Bind("milliseconds", std::int64_t{capture.milliseconds});
    s.captureTime.Run();
  }
}

}  // namespace zrp::store
