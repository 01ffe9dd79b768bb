// The store: every game of the games database, in full, in one SQLite file.
// It writes through prepared statements with bound parameters only. The file
// is in WAL mode with synchronous FULL: a reader (the sqlite3 shell, a site
// builder) reads the last committed state at any time, even while a run
// holds its one long write transaction, and a committed transaction survives
// a crash. The same store may be a PostgreSQL database instead (pg_db.h):
// the same schema and rows, written through the same statements.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/game_record.h"
#include "platform/file_system.h"
#include "store/aliases.h"
#include "store/game_extras.h"
#include "store/sqlite_db.h"

namespace zrp::store {

class Store {
 public:
  // Opens the file `path` of `fs` (created when missing; every file of it
  // goes through `fs`, which must outlive the store) and upgrades its schema
  // to the current version. `turn`: as for SqliteDb.
  Store(FileSystem& fs, const std::string& path, std::recursive_mutex* turn = nullptr);
  // The same at the host path `path`, by SQLite's own file access (tools
  // and tests).
  explicit Store(const std::string& path);
  // The store on the connection `db` (PostgreSQL's); `shown` names it in
  // messages. Its schema is upgraded as a file's is.
  Store(std::unique_ptr<Db> db, std::string shown);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The server whose games the calls below count, cut, add and read (its
  // SERVERKEY). A store of its own folder (`shared` false) holds one
  // server's games, numbered as its games database numbers them: the key is
  // only written with each game (and given to the games stored without one).
  // A shared store holds several servers: game numbers are then the
  // server's own (server_game), the store numbers its rows itself, games are
  // written in short transactions of their own at each Commit (other runs
  // write between them), and a store that stays locked past the busy
  // timeout stops the run with RunStop::kTempFailExit. On PostgreSQL the
  // games of a run are written in one transaction, from the first game
  // added to the Commit: all of them are stored or none.
  void SetServer(std::string_view key, bool shared);
  bool shared() const { return shared_; }
  const std::string& serverKey() const { return serverKey_; }
  // Notes `folder` as the one that writes the server's games, at the run's
  // clock `at`, unless a folder is noted already; returns the folder noted.
  std::string RegisterServer(std::string_view folder, std::string_view at);

  // The highest game number stored (or repeated), 0 for none.
  std::uint32_t LastGame();
  // The highest number of a game stored (not repeated) at or below `number`,
  // 0 for none.
  std::uint32_t LastStoredGameUpTo(std::uint32_t number);
  // Deletes every game numbered above `count`, with all its rows, and the
  // repeats numbered above it.
  void DeleteGamesAbove(std::uint32_t count);
  // Replaces the merges of players with those of `lines`: each alias's
  // player is merged into the player of the line's shown name (created when
  // it has no game yet, and given that name).
  void ApplyAliases(const std::vector<AliasLine>& lines);

  // The write transaction. Begin while one is open does nothing; a store
  // destroyed with one open rolls it back. A final commit also makes the
  // indexes that the writing of a long log goes without (see store.cc).
  // A shared store keeps the games added since the last commit (at most
  // kGamesHeld: then they are written) and writes them at Commit. On
  // PostgreSQL a commit that is not final does nothing: the run's games are
  // committed together.
  static constexpr std::size_t kGamesHeld = 64;
  void Begin();
  void Commit(bool final = true);
  void Rollback();
  bool InTransaction() const { return transaction_ != nullptr || !held_.empty(); }

  // A log row: its name as the settings give it, its size when read, and
  // the run's clock ("YYYY-MM-DD HH:MM"), and which file it is (device and
  // inode, left empty where the platform cannot tell). Returns its log_id.
  std::int64_t AddLog(std::string_view name, std::uint64_t size, std::string_view readAt,
                      const FileIdentity& identity = {});

  // Stores `game` as game `number` of the server. `extras` is null for a
  // game imported from the games database (marked imported: no date, no
  // kill events).
  void AddGame(const GameRecord& game, std::uint32_t number, const GameExtras* extras,
               std::optional<std::int64_t> logId);
  // Game `number`, dated by the run's clock, has no date after all (its date
  // source says it was read too late); a game dated otherwise is left alone.
  void ForgetRunDate(std::uint32_t number);

  // The stored game of `server` whose lines have `digest`, if any, and the
  // log row it was stored with.
  struct DigestGame {
    std::uint32_t number = 0;
    std::optional<std::int64_t> logId;
  };
  std::optional<DigestGame> GameOfDigest(std::string_view server, std::string_view digest);
  // Whether stored game `number` was repeated by a game of log row `logId`.
  bool RepeatedBy(std::uint32_t number, std::int64_t logId);
  // Game `number` of the games database repeats stored game `sameAs` (of
  // the same server and lines): it is noted, not stored.
  void AddRepeat(std::uint32_t number, std::uint32_t sameAs, std::optional<std::int64_t> logId);
  struct Repeat {
    std::uint32_t number = 0;
    std::uint32_t sameAs = 0;
  };
  // The repeats numbered `first` to `last`, in number order.
  std::vector<Repeat> Repeats(std::uint32_t first, std::uint32_t last);

  Db& db() { return db_; }

 private:
  struct Statements;
  // A game of a shared store added since the last commit.
  struct HeldGame {
    GameRecord game;
    std::uint32_t number = 0;
    std::optional<GameExtras> extras;
    std::optional<std::int64_t> logId;
  };
  void Prepare();
  // Writes `game` as the store's row `gameRow` and the server's `number`.
  void WriteGame(const GameRecord& game, std::int64_t gameRow, std::uint32_t number,
                 const GameExtras* extras, std::optional<std::int64_t> logId);
  void WriteHeld(bool final);
  Statements& statements();
  std::int64_t ForeignRow(Statement& find, Statement& add, int tableRows, std::string_view name,
                          std::string_view label);
  // The maps row of `map` (UTF-8), made when its folded name is new.
  std::int64_t MapId(std::string_view map);
  std::int64_t PlayerId(std::string_view key, std::string_view name, const SlotIdentity* identity);
  // The rows of Urban Terror's own events of game `n`, whose stored slots
  // `ids` holds.
  void WriteUrbanTerror(std::int64_t n, const GameExtras& extras,
                        const std::array<std::optional<std::int64_t>, kLastSlot + 1>& ids);

  // A stored slot of the game being added: its whole name, its own stay
  // and what the persons' rows sum.
  struct SlotPlay {
    std::string_view name;
    std::uint32_t begin = 0, leave = 0;  // full seconds
    std::optional<std::int64_t> seconds;
    std::optional<std::int32_t> serverScore;
    std::int64_t id = 0;
    int person = 0;
    std::int64_t kills = 0, deaths = 0, suicides = 0;
  };
  void AddPersons(std::int64_t number, const GameRecord& game,
                  const std::array<SlotPlay, kLastSlot + 1>& plays, const std::vector<int>& slots);

  std::unique_ptr<Db> owned_;
  Db& db_;
  std::string path_;
  std::unique_ptr<Transaction> transaction_;
  std::unique_ptr<Statements> statements_;
  std::string serverKey_;
  bool shared_ = false;
  std::vector<HeldGame> held_;
};

// What SQLite's quick check of the store file at the host path `path` finds
// wrong first (its pages, their links and the records' shapes; it reads the
// whole file, so it is run only when a fault may have been left), or empty
// when it finds nothing. A file that cannot be read as a database at all
// gives SQLite's error. Changes nothing but what the recovery of the file's
// log changes on any open.
std::string QuickCheck(FileSystem& fs, const std::string& path, std::recursive_mutex* turn);

}  // namespace zrp::store
