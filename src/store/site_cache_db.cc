/*
 * Keeps a site's games, players, rivalries, rankings and named byte records in one SQLite file, to
 * be read back by key or walked in listing order. Header tells whether the file has the current
 * shape and what it was built from; Start opens the transaction and makes the schema and the
 * prepared statements; Commit stores the new header together with the rows. The walks step a
 * shared statement and hand each row to a callback. A RunStop from the database leaves as a
 * SiteCacheFault. The two functions at the end read player merges from a Store instead.
 */
#include "store/site_cache_db.h"

#include "platform/run_stop.h"
#include "store/sqlite_db.h"

namespace zrp::store {

namespace {

// Raised with the schema's shape; a file of another version is made again.
constexpr int kVersion = 7;

// The drops come first so that the same script serves a new file and one of another shape. The
// user_version it sets last must equal kVersion: if they differ, Current stays false and each
// Start throws the whole cache away.
constexpr const char* kSchema = R"sql(
DROP TABLE IF EXISTS header;
DROP TABLE IF EXISTS games;
DROP TABLE IF EXISTS players;
DROP TABLE IF EXISTS records;
DROP TABLE IF EXISTS kills;
DROP TABLE IF EXISTS details;
DROP TABLE IF EXISTS pairs;
DROP TABLE IF EXISTS pair_games;
DROP TABLE IF EXISTS mode_listed;
CREATE TABLE header (id INTEGER PRIMARY KEY CHECK (id = 1), key BLOB NOT NULL,
  last_game INTEGER NOT NULL, fingerprint BLOB NOT NULL);
CREATE TABLE games (game_number INTEGER PRIMARY KEY, row BLOB NOT NULL);
CREATE TABLE players (player_id INTEGER PRIMARY KEY, name BLOB NOT NULL,
  nemesis INTEGER NOT NULL DEFAULT 0, nemesis_kills INTEGER NOT NULL DEFAULT 0,
  victim INTEGER NOT NULL DEFAULT 0, victim_kills INTEGER NOT NULL DEFAULT 0,
  summary BLOB NOT NULL, frags INTEGER NOT NULL DEFAULT 0, ranked INTEGER NOT NULL DEFAULT 0,
  shown INTEGER NOT NULL DEFAULT 0, hidden INTEGER NOT NULL DEFAULT 0);
-- The list's order and its digests, and the rankings' rows, read from these
-- alone, without a look into the table for each row.
CREATE INDEX players_listed ON players (frags DESC, player_id, shown) WHERE NOT hidden;
CREATE INDEX players_ranked ON players (player_id, name, summary, shown) WHERE ranked;
CREATE TABLE details (player_id INTEGER PRIMARY KEY, detail BLOB NOT NULL);
CREATE INDEX players_nemesis ON players (nemesis);
CREATE INDEX players_victim ON players (victim);
CREATE TABLE kills (killer INTEGER NOT NULL, victim INTEGER NOT NULL, kills INTEGER NOT NULL,
  PRIMARY KEY (killer, victim)) WITHOUT ROWID;
CREATE INDEX kills_by_victim ON kills (victim, kills DESC, killer);
CREATE TABLE records (name TEXT PRIMARY KEY, bytes BLOB NOT NULL);
CREATE TABLE pairs (a INTEGER NOT NULL, b INTEGER NOT NULL, games INTEGER NOT NULL,
  kills_ab INTEGER NOT NULL, kills_ba INTEGER NOT NULL, wins_a INTEGER NOT NULL,
  wins_b INTEGER NOT NULL, last_game INTEGER NOT NULL, shown_games INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (a, b)) WITHOUT ROWID;
CREATE INDEX pairs_by_b ON pairs (b);
CREATE TABLE pair_games (a INTEGER NOT NULL, b INTEGER NOT NULL, game_number INTEGER NOT NULL,
  row BLOB NOT NULL, PRIMARY KEY (a, b, game_number)) WITHOUT ROWID;
-- The rankings per mode: a row for each mode that lists the player, read in
-- the mode's order from the index alone.
CREATE TABLE mode_listed (mode INTEGER NOT NULL, player_id INTEGER NOT NULL,
  value REAL NOT NULL, shown INTEGER NOT NULL, PRIMARY KEY (mode, player_id)) WITHOUT ROWID;
CREATE INDEX mode_order ON mode_listed (mode, value DESC, player_id, shown);
PRAGMA user_version = 7;
)sql";

// A player's nemesis and favourite victim: the most kills, then the
// smallest player number.
constexpr std::string_view kRivals = R"sql(
UPDATE players SET
  nemesis = coalesce((SELECT killer FROM kills WHERE victim = player_id ORDER BY kills DESC, killer LIMIT 1), 0),
  nemesis_kills = coalesce((SELECT max(kills) FROM kills WHERE victim = player_id), 0),
  victim = coalesce((SELECT k.victim FROM kills k WHERE k.killer = player_id ORDER BY kills DESC, k.victim LIMIT 1), 0),
  victim_kills = coalesce((SELECT max(kills) FROM kills WHERE killer = player_id), 0))sql";

// Runs `f` and passes on its result, or nothing for a void one. A RunStop is thrown again as a
// SiteCacheFault with the same text, so callers can tell a failing cache from a failing run; other
// exceptions pass through unchanged.
template <typename F>
auto Guarded(F&& f) -> decltype(f()) {
  try {
    return f();
  } catch (const RunStop& stop) {
    throw SiteCacheFault(stop.what());
  }
}

}  // namespace

struct SqliteSiteCache::Impl {
  explicit Impl(const std::string& path) : db(path) { Setup(); }
  Impl(FileSystem& fs, const std::string& path, std::recursive_mutex* turn) : db(fs, path, turn) {
    Setup();
  }

  // Runs at opening, before any transaction, because SQLite refuses to change `synchronous` inside
  // one. The negative cache size counts KiB, so the page cache is held to about 1 MiB.
  void Setup() {
    db.Exec("PRAGMA journal_mode = TRUNCATE");
    db.Exec("PRAGMA synchronous = FULL");
    db.Exec("PRAGMA cache_size = -1024");
  }

  // A newly created file has user_version 0, so it counts as not current, just like a file of
  // another shape.
  bool Current() {
    Statement version(db, "PRAGMA user_version");
    return version.Step() && version.Int(0) == kVersion;
  }

  // The statements, made once the schema is there.
  void Prepare() {
    // putGame stands for the whole set: a later Start on the same object finds it made and keeps
    // all the statements.
    if (putGame) return;
    putGame = std::make_unique<Statement>(db, "INSERT OR REPLACE INTO games VALUES (?1, ?2)");
    games = std::make_unique<Statement>(
        db, "SELECT game_number, row FROM games ORDER BY game_number DESC LIMIT ?1");
    // With ?2 at 0 the CASE never looks into the details table, so a player is read without
    // loading his detail. The columns from `name` on must stay in the order Read expects.
    getPlayer = std::make_unique<Statement>(
        db,
        "SELECT name, nemesis, nemesis_kills, victim, victim_kills, summary, CASE WHEN ?2 THEN "
        "(SELECT detail FROM details d WHERE d.player_id = p.player_id) END, hidden FROM players p "
        "WHERE player_id = ?1");
    // An upsert and not a REPLACE: REPLACE would delete the old row and set the nemesis and victim
    // columns back to 0, while this leaves them as the last rivals update wrote them.
    putPlayer = std::make_unique<Statement>(
        db,
        "INSERT INTO players (player_id, name, summary, frags, ranked, shown, hidden) VALUES (?1, "
        "?2, ?3, ?4, ?5, ?6, ?7) "
        "ON CONFLICT (player_id) DO UPDATE SET name = excluded.name, summary = excluded.summary, "
        "frags = excluded.frags, ranked = excluded.ranked, shown = excluded.shown, "
        "hidden = excluded.hidden");
    putDetail = std::make_unique<Statement>(db, "INSERT OR REPLACE INTO details VALUES (?1, ?2)");
    players = std::make_unique<Statement>(
        db,
        "SELECT player_id, name, nemesis, nemesis_kills, victim, victim_kills, summary, "
        "CASE WHEN ?1 THEN (SELECT detail FROM details d WHERE d.player_id = p.player_id) END, "
        "hidden FROM players p ORDER BY player_id");
    // The parameters go by number, not by place: ?1 is the offset and ?2 the limit.
    listed = std::make_unique<Statement>(db,
                                         "SELECT player_id, name, summary, shown FROM players "
                                         "WHERE NOT hidden ORDER BY frags DESC, player_id LIMIT ?2 "
                                         "OFFSET ?1");
    // Same filter and order as `listed`, so the digest at position n belongs to the player whom
    // `listed` finds at offset n. Change both together.
    digests =
        std::make_unique<Statement>(db,
                                    "SELECT shown FROM players WHERE NOT hidden ORDER BY frags "
                                    "DESC, player_id");
    ranked = std::make_unique<Statement>(
        db,
        "SELECT player_id, name, summary, shown FROM players WHERE ranked "
        "ORDER BY player_id");
    unlistModes = std::make_unique<Statement>(db, "DELETE FROM mode_listed WHERE player_id = ?1");
    listMode = std::make_unique<Statement>(
        db, "INSERT OR REPLACE INTO mode_listed VALUES (?1, ?2, ?3, ?4)");
    modeCount = std::make_unique<Statement>(db, "SELECT count(*) FROM mode_listed WHERE mode = ?1");
    modeDigests = std::make_unique<Statement>(
        db, "SELECT shown FROM mode_listed WHERE mode = ?1 ORDER BY value DESC, player_id");
    // The digest is the one of the mode's listing (m.shown), not the one of the player's summary.
    // The order must stay that of modeDigests, so that positions agree.
    modePlayers = std::make_unique<Statement>(
        db,
        "SELECT p.player_id, p.name, p.summary, m.shown FROM mode_listed m JOIN players p USING "
        "(player_id) WHERE m.mode = ?1 ORDER BY m.value DESC, m.player_id LIMIT ?3 OFFSET ?2");
    // Adds to what is there: 3 kills and then 2 for the same pair leave 5. Giving the same game
    // twice therefore counts it twice.
    addKills = std::make_unique<Statement>(
        db,
        "INSERT INTO kills VALUES (?1, ?2, ?3) ON CONFLICT (killer, victim) DO UPDATE SET "
        "kills = kills + excluded.kills");
    rivals = std::make_unique<Statement>(db, std::string(kRivals) + " WHERE player_id = ?1");
    // A new pair starts with shown_games 0, and an update leaves that column alone. last_game
    // takes the number given last, not the highest, so the games of a pair have to be added in
    // ascending order.
    addPair = std::make_unique<Statement>(
        db,
        "INSERT INTO pairs VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0) ON CONFLICT (a, b) DO "
        "UPDATE SET games = games + excluded.games, kills_ab = kills_ab + excluded.kills_ab, "
        "kills_ba = kills_ba + excluded.kills_ba, wins_a = wins_a + excluded.wins_a, "
        "wins_b = wins_b + excluded.wins_b, last_game = excluded.last_game");
    addPairGame = std::make_unique<Statement>(
        db, "INSERT OR REPLACE INTO pair_games VALUES (?1, ?2, ?3, ?4)");
    // One half finds the player as `a` by the primary key, the other as `b` by pairs_by_b. The
    // order goes by column number: most games first, then the latest last game, then a and b.
    pairsOf = std::make_unique<Statement>(
        db,
        "SELECT a, b, games, kills_ab, kills_ba, wins_a, wins_b, last_game, shown_games FROM "
        "pairs WHERE a = ?1 UNION ALL SELECT a, b, games, kills_ab, kills_ba, wins_a, wins_b, "
        "last_game, shown_games FROM pairs WHERE b = ?1 ORDER BY 3 DESC, 8 DESC, 1, 2");
    // The left join keeps a pair's game that has no row in `games`; its third column is then an
    // empty blob instead of NULL.
    pairGames = std::make_unique<Statement>(
        db,
        "SELECT p.game_number, p.row, coalesce(g.row, x'') FROM pair_games p LEFT JOIN games g "
        "ON g.game_number = p.game_number WHERE p.a = ?1 AND p.b = ?2 ORDER BY p.game_number "
        "DESC");
    get = std::make_unique<Statement>(db, "SELECT bytes FROM records WHERE name = ?1");
    put = std::make_unique<Statement>(db, "INSERT OR REPLACE INTO records VALUES (?1, ?2)");
  }

  // Declared before the transaction and the statements, so it is destroyed after them: they all
  // work on this connection.
  SqliteDb db;
  std::unique_ptr<Transaction> transaction;
  std::unique_ptr<Statement> putGame, games, getPlayer, putPlayer, putDetail, players, listed,
      digests, ranked, addKills, rivals, addPair, addPairGame, pairsOf, pairGames, unlistModes,
      listMode, modeCount, modeDigests, modePlayers, get, put;
};

SqliteSiteCache::SqliteSiteCache(FileSystem& fs, const std::string& path,
                                 std::recursive_mutex* turn)
    : impl_(Guarded([&] { return std::make_unique<Impl>(fs, path, turn); })) {}

SqliteSiteCache::SqliteSiteCache(const std::string& path)
    : impl_(Guarded([&] { return std::make_unique<Impl>(path); })) {}

SqliteSiteCache::~SqliteSiteCache() = default;

// Needs no Start. The version is checked first because a new file has no header table and one of
// another shape may have other columns; both give no header, as does a current file without a
// header row.
std::optional<site::CacheHeader> SqliteSiteCache::Header() {
  return Guarded([&]() -> std::optional<site::CacheHeader> {
    if (!impl_->Current()) return std::nullopt;
    Statement header(impl_->db, "SELECT key, last_game, fingerprint FROM header WHERE id = 1");
    if (!header.Step()) return std::nullopt;
    site::CacheHeader h;
    h.key = std::string(header.Bytes(0));
    h.lastGame = header.Int(1);
    h.fingerprint = std::string(header.Bytes(2));
    return h;
  });
}

// Must come before any call that uses a prepared statement, as those pointers are null until
// Prepare has run. The schema is made inside the transaction, so dropping the old tables takes
// hold only with the commit of the new rows. Prepare follows the schema because SQLite looks up
// the tables when it compiles a statement.
void SqliteSiteCache::Start(bool fresh) {
  Guarded([&] {
    impl_->transaction = std::make_unique<Transaction>(impl_->db);
    if (fresh || !impl_->Current()) impl_->db.Exec(kSchema);
    impl_->Prepare();
  });
}

// Needs a Start before it. The header goes into the same transaction as the rows, so the file
// never holds a header for rows that were not written. Dropping the transaction afterwards leaves
// room for the next Start.
void SqliteSiteCache::Commit(const site::CacheHeader& header) {
  Guarded([&] {
    Statement put(impl_->db, "INSERT OR REPLACE INTO header VALUES (1, ?1, ?2, ?3)");
    put.BindBlob(1, header.key).Bind(2, header.lastGame).BindBlob(3, header.fingerprint).Run();
    impl_->transaction->Commit();
    impl_->transaction.reset();
  });
}

void SqliteSiteCache::PutGame(std::int64_t number, std::string_view row) {
  Guarded([&] { impl_->putGame->Bind(1, number).BindBlob(2, row).Run(); });
}

// The callbacks of the walks run outside the guard: what they throw (a page
// that cannot be written) is theirs, not the cache's.
void SqliteSiteCache::ForEachGame(const std::function<void(std::int64_t, std::string_view)>& each) {
  // The callback always returns true, so with no limit the walk goes through every stored game,
  // from the highest number down.
  ForEachNewestGame(-1, [&](std::int64_t number, std::string_view row) {
    each(number, row);
    return true;
  });
}

// Walks down from the highest game number until `count` rows are read or `each` returns false. The
// bytes are good only during the call, so `each` must copy what it keeps. It must not start this
// walk again either, since both would step the same statement.
void SqliteSiteCache::ForEachNewestGame(
    std::int64_t count, const std::function<bool(std::int64_t, std::string_view)>& each) {
  Statement& s = *impl_->games;
  s.Bind(1, count);  // a negative limit is none
  while (Guarded([&] { return s.Step(); })) {
    if (!each(s.Int(0), s.Bytes(1))) break;
  }
  // After an early stop the statement is still in the middle of its rows; SQLite lets it be bound
  // again only once it is reset.
  s.Reset();
}

namespace {

// Fills eight columns starting at `from`: 0 for getPlayer, which does not select the id, and 1 for
// `players`, which does. Frags, digest and mode listings are not read back.
void Read(Statement& s, int from, site::CachedPlayer& player) {
  player.name = std::string(s.Bytes(from));
  player.nemesis = s.Int(from + 1);
  player.nemesisKills = static_cast<int>(s.Int(from + 2));
  player.victim = s.Int(from + 3);
  player.victimKills = static_cast<int>(s.Int(from + 4));
  player.summary = std::string(s.Bytes(from + 5));
  player.detail = std::string(s.Bytes(from + 6));
  player.hidden = s.Int(from + 7) != 0;
}

// Each player a bound statement of the players finds (id, then as Read).
void EachPlayer(Statement& s, const std::function<void(const site::CachedPlayer&)>& each) {
  // One object serves all rows and is overwritten by the next, so `each` must copy what it wants
  // to keep.
  site::CachedPlayer player;
  while (Guarded([&] { return s.Step(); })) {
    player.id = s.Int(0);
    Read(s, 1, player);
    each(player);
  }
  s.Reset();
}

// Each player of a bound statement of ids, names, summaries and their digests alone.
void EachShortPlayer(Statement& s, const std::function<void(const site::CachedPlayer&)>& each) {
  // Fields other than id, name, summary and digest keep their initial values here; a callback
  // cannot read, say, the rivals from it.
  site::CachedPlayer player;
  while (Guarded([&] { return s.Step(); })) {
    player.id = s.Int(0);
    player.name = s.Bytes(1);
    player.summary = s.Bytes(2);
    // SQLite integers are signed, so a digest is stored by its bits and cast back here:
    // 18446744073709551615 lies in the table as -1.
    player.shown = static_cast<std::uint64_t>(s.Int(3));
    each(player);
  }
  s.Reset();
}

}  // namespace

// Returns false for an unknown id and then leaves `player` as it was passed in.
bool SqliteSiteCache::GetPlayer(std::int64_t id, bool withDetail, site::CachedPlayer& player) {
  Statement& s = *impl_->getPlayer;
  return Guarded([&] {
    s.Bind(1, id).Bind(2, std::int64_t{withDetail});
    const bool found = s.Step();
    if (found) {
      player.id = id;
      Read(s, 0, player);
    }
    s.Reset();
    return found;
  });
}

// Writes the player's row, his detail and his mode listings. The digest is worked out from the
// summary here, so p.shown is not used, and the rivals in `p` are not stored: they come from
// UpdateRivals or UpdateAllRivals.
void SqliteSiteCache::PutPlayer(const site::CachedPlayer& p) {
  Guarded([&] {
    impl_->putPlayer->Bind(1, p.id)
        .BindBlob(2, p.name)
        .BindBlob(3, p.summary)
        .Bind(4, p.frags)
        .Bind(5, std::int64_t{p.ranked})
        .Bind(6, static_cast<std::int64_t>(site::SummaryDigest(p.summary)))
        .Bind(7, std::int64_t{p.hidden})
        .Run();
    impl_->putDetail->Bind(1, p.id).BindBlob(2, p.detail).Run();
    // The old listings go first; otherwise a mode that is no longer in p.modes would go on ranking
    // the player.
    impl_->unlistModes->Bind(1, p.id).Run();
    for (const site::ModeListing& m : p.modes) {
      impl_->listMode->Bind(1, std::int64_t{m.mode})
          .Bind(2, p.id)
          .BindReal(3, m.value)
          .Bind(4, static_cast<std::int64_t>(m.shown))
          .Run();
    }
  });
}

void SqliteSiteCache::AddKills(std::int64_t killer, std::int64_t victim, int kills) {
  Guarded(
      [&] { impl_->addKills->Bind(1, killer).Bind(2, victim).Bind(3, std::int64_t{kills}).Run(); });
}

// Works from the totals in `kills`, so it belongs after the AddKills calls, and it changes nothing
// for a player without a row yet. If players 9 and 3 each killed him 5 times and nobody more, his
// nemesis is 3 with 5 kills; with no kills at all it is 0.
void SqliteSiteCache::UpdateRivals(std::int64_t id) {
  Guarded([&] { impl_->rivals->Bind(1, id).Run(); });
}

// The same update without its WHERE, so it sets the rivals of every player in the table in one
// statement.
void SqliteSiteCache::UpdateAllRivals() {
  Guarded([&] { impl_->db.Exec(std::string(kRivals).c_str()); });
}

// Counts with the filter of ForEachListedPlayer, so it is the length of that list.
std::int64_t SqliteSiteCache::PlayerCount() {
  return Guarded([&] {
    Statement count(impl_->db, "SELECT count(*) FROM players WHERE NOT hidden");
    return count.Step() ? count.Int(0) : 0;
  });
}

// In order of player number and with the hidden players, unlike the listed walks; `each` can tell
// them by `hidden`.
void SqliteSiteCache::ForEachPlayer(bool withDetail,
                                    const std::function<void(const site::CachedPlayer&)>& each) {
  Statement& s = *impl_->players;
  Guarded([&] { s.Bind(1, std::int64_t{withDetail}); });
  EachPlayer(s, each);
}

// `first` counts from 0: first 20 and count 10 give the 21st to the 30th player of the list.
void SqliteSiteCache::ForEachListedPlayer(
    std::int64_t first, std::int64_t count,
    const std::function<void(const site::CachedPlayer&)>& each) {
  Statement& s = *impl_->listed;
  Guarded([&] { s.Bind(1, first).Bind(2, count); });
  EachShortPlayer(s, each);
}

void SqliteSiteCache::ForEachListedDigest(const std::function<void(std::uint64_t)>& each) {
  Statement& s = *impl_->digests;
  while (Guarded([&] { return s.Step(); })) each(static_cast<std::uint64_t>(s.Int(0)));
  s.Reset();
}

// Goes by the `ranked` mark alone; whether a hidden player is ranked is up to whoever calls
// PutPlayer. The statement has no parameters, so nothing is bound.
void SqliteSiteCache::ForEachRankedPlayer(
    const std::function<void(const site::CachedPlayer&)>& each) {
  EachShortPlayer(*impl_->ranked, each);
}

std::int64_t SqliteSiteCache::ModeListed(int mode) {
  Statement& s = *impl_->modeCount;
  return Guarded([&] {
    s.Bind(1, std::int64_t{mode});
    const std::int64_t count = s.Step() ? s.Int(0) : 0;
    s.Reset();
    return count;
  });
}

void SqliteSiteCache::ForEachModeDigest(int mode, const std::function<void(std::uint64_t)>& each) {
  Statement& s = *impl_->modeDigests;
  Guarded([&] { s.Bind(1, std::int64_t{mode}); });
  while (Guarded([&] { return s.Step(); })) each(static_cast<std::uint64_t>(s.Int(0)));
  s.Reset();
}

// `first` is a position in the mode's own order, the one ForEachModeDigest follows, and starts at
// 0.
void SqliteSiteCache::ForEachModePlayer(
    int mode, std::int64_t first, std::int64_t count,
    const std::function<void(const site::CachedPlayer&)>& each) {
  Statement& s = *impl_->modePlayers;
  Guarded([&] { s.Bind(1, std::int64_t{mode}).Bind(2, first).Bind(3, count); });
  EachShortPlayer(s, each);
}

// UNION drops duplicates, so a player who has `id` both as nemesis and as victim comes once. An id
// of 0 would find those who lack a rival.
std::vector<std::int64_t> SqliteSiteCache::PlayersNaming(std::int64_t id) {
  return Guarded([&] {
    Statement s(
        impl_->db,
        "SELECT player_id FROM players WHERE nemesis = ?1 UNION SELECT player_id FROM players "
        "WHERE victim = ?1");
    s.Bind(1, id);
    std::vector<std::int64_t> ids;
    while (s.Step()) ids.push_back(s.Int(0));
    return ids;
  });
}

// `d` holds what this game adds, not the totals. The pair's last game is taken from `game`, so
// d.lastGame and d.shownGames are ignored. A repeated call replaces the game's row but adds the
// counts again.
void SqliteSiteCache::AddPairGame(const site::PairCounts& d, std::int64_t game,
                                  std::string_view row) {
  Guarded([&] {
    impl_->addPair->Bind(1, d.a)
        .Bind(2, d.b)
        .Bind(3, std::int64_t{d.games})
        .Bind(4, std::int64_t{d.killsAB})
        .Bind(5, std::int64_t{d.killsBA})
        .Bind(6, std::int64_t{d.winsA})
        .Bind(7, std::int64_t{d.winsB})
        .Bind(8, game)
        .Run();
    impl_->addPairGame->Bind(1, d.a).Bind(2, d.b).Bind(3, game).BindBlob(4, row).Run();
  });
}

// The player may be on either side of a pair, so the caller must compare `id` with `a` and `b`
// before reading kills and wins as his.
std::vector<site::PairCounts> SqliteSiteCache::PairsOf(std::int64_t id) {
  Statement& s = *impl_->pairsOf;
  return Guarded([&] {
    s.Bind(1, id);
    std::vector<site::PairCounts> pairs;
    while (s.Step()) {
      site::PairCounts& p = pairs.emplace_back();
      p.a = s.Int(0);
      p.b = s.Int(1);
      p.games = static_cast<int>(s.Int(2));
      p.killsAB = static_cast<int>(s.Int(3));
      p.killsBA = static_cast<int>(s.Int(4));
      p.winsA = static_cast<int>(s.Int(5));
      p.winsB = static_cast<int>(s.Int(6));
      p.lastGame = s.Int(7);
      p.shownGames = s.Int(8);
    }
    s.Reset();
    return pairs;
  });
}

// Both tables are keyed by the ordered pair, so `a` and `b` must be given as they were stored;
// swapped, they match another row or none.
void SqliteSiteCache::RemovePair(std::int64_t a, std::int64_t b) {
  Guarded([&] {
    Statement pair(impl_->db, "DELETE FROM pairs WHERE a = ?1 AND b = ?2");
    pair.Bind(1, a).Bind(2, b).Run();
    Statement games(impl_->db, "DELETE FROM pair_games WHERE a = ?1 AND b = ?2");
    games.Bind(1, a).Bind(2, b).Run();
  });
}

// Changes nothing when the pair has no row. The value stays through later AddPairGame calls and
// goes with RemovePair.
void SqliteSiteCache::SetPairShown(std::int64_t a, std::int64_t b, std::int64_t shownGames) {
  Guarded([&] {
    Statement s(impl_->db, "UPDATE pairs SET shown_games = ?3 WHERE a = ?1 AND b = ?2");
    s.Bind(1, a).Bind(2, b).Bind(3, shownGames).Run();
  });
}

// Newest game first: its number, the pair's row and the row of the game itself, until `each`
// returns false.
void SqliteSiteCache::ForEachPairGame(
    std::int64_t a, std::int64_t b,
    const std::function<bool(std::int64_t, std::string_view, std::string_view)>& each) {
  Statement& s = *impl_->pairGames;
  Guarded([&] { s.Bind(1, a).Bind(2, b); });
  while (Guarded([&] { return s.Step(); })) {
    if (!each(s.Int(0), s.Bytes(1), s.Bytes(2))) break;
  }
  s.Reset();
}

// The bytes are copied before the reset, which ends the life of the row they lie in. A record
// stored empty gives an empty string, an unknown name gives none.
std::optional<std::string> SqliteSiteCache::Get(std::string_view name) {
  Statement& s = *impl_->get;
  return Guarded([&]() -> std::optional<std::string> {
    s.Bind(1, name);
    std::optional<std::string> bytes;
    if (s.Step()) bytes = std::string(s.Bytes(0));
    s.Reset();
    return bytes;
  });
}

void SqliteSiteCache::Put(std::string_view name, std::string_view bytes) {
  Guarded([&] { impl_->put->Bind(1, name).BindBlob(2, bytes).Run(); });
}

// Puts the merges into one text, such as "5>2 9>2 " for players 5 and 9 merged into 2. The fixed
// order makes equal merges give equal texts, so two of them can be compared.
std::string PlayerMerges(Store& store) {
  Statement s(store.db(),
              "SELECT player_id, merged_into FROM players WHERE merged_into IS NOT NULL ORDER BY "
              "player_id");
  std::string merges;
  while (s.Step()) {
    merges += std::to_string(s.Int(0));
    merges += '>';
    merges += std::to_string(s.Int(1));
    merges += ' ';
  }
  return merges;
}

// The query sets no order, so a caller that needs sorted numbers has to sort them.
std::vector<std::int64_t> MergedPlayers(Store& store) {
  Statement s(store.db(), "SELECT player_id FROM players WHERE merged_into IS NOT NULL");
  std::vector<std::int64_t> ids;
  while (s.Step()) ids.push_back(s.Int(0));
  return ids;
}

}  // namespace zrp::store
