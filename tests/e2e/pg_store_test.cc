// Whole runs into a store on PostgreSQL (STORE= a libpq connection string),
// against a throwaway cluster of the test's own: the same rows and the same
// modern site as from an SQLite store of the same log; a log read again
// stores nothing twice; a server that goes away mid-run fails the run,
// which leaves its log and GAMES.QDB as they were, and the next run stores
// every game once. The password comes from the environment only.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_runner.h"
#include "pg_cluster.h"
#include "platform/run_stop.h"
#include "store/pg_db.h"
#include "store/sqlite_db.h"
#include "store_test_support.h"
#include "test_support.h"

namespace zrp {
namespace {

namespace fs = std::filesystem;
using testing::kSecret;
using testing::ReadHostFile;
using testing::Rows;
using testing::RunProgram;
using testing::WriteHostFile;

// Game `n` of a generated log: two players on one of five maps; its kill
// times differ from every other game's, so that its lines are its own.
std::string Game(int n) {
  char text[160];
  std::string log;
  std::snprintf(text, sizeof text,
                "  0:00 InitGame: \\sv_hostname\\Arena\\g_gametype\\0\\fraglimit\\20\\timelimit\\"
                "15\\mapname\\q3dm%d\\\n",
                1 + n % 5);
  log += text;
  log += "  0:01 ClientUserinfoChanged: 0 n\\Ann\\t\\0\\model\\sarge/default\\hmodel\\sarge\n";
  log += "  0:01 ClientBegin: 0\n";
  log += "  0:02 ClientUserinfoChanged: 1 n\\Bo\\t\\0\\model\\visor/default\\hmodel\\visor\n";
  log += "  0:02 ClientBegin: 1\n";
  // A bot, of a skill that is a number or not.
  if (n % 3 == 0) {
    log += n % 2 ? "  0:03 ClientUserinfoChanged: 2 n\\Xaero\\t\\0\\model\\xaero\\skill\\4\n"
                 : "  0:03 ClientUserinfoChanged: 2 n\\Xaero\\t\\0\\model\\xaero\\skill\\hard\n";
    log += "  0:03 ClientBegin: 2\n";
  }
  std::snprintf(text, sizeof text, "  %d:%02d Kill: 0 1 10: Ann killed Bo by MOD_RAILGUN\n",
                1 + n / 60, n % 60);
  log += text;
  log += "  9:00 Kill: 1 0 7: Bo killed Ann by MOD_ROCKET_SPLASH\n";
  log += "  9:30 ShutdownGame:\n";
  return log;
}

// The game count in the header of `folder`'s DB/GAMES.QDB (0 without one).
int CountedGames(const fs::path& folder) {
  std::string db = ReadHostFile(folder / "DB" / "GAMES.QDB");
  if (db.size() < 4) return 0;
  return static_cast<unsigned char>(db[2]) | static_cast<unsigned char>(db[3]) << 8;
}

// Each table of the store, its rows in a stable order, as text. Of the REAL
// column only whether it is set (the two write a number each their own way,
// and PostgreSQL's takes no text).
const char* const kTables[] = {
    "SELECT * FROM games ORDER BY game_number",
    "SELECT game_number, slot, player_id, name, team, model, "
    "CASE WHEN bot_skill IS NULL THEN 0 ELSE 1 END, "
    "begin_time, leave_time, score, ping, kills, deaths, suicides, flag_takes, flag_captures, "
    "flag_saves, flag_losses, mods, opponents, items, medals, damage_given, damage_received, "
    "armor_taken, health_taken, person, seconds, server_score, account "
    "FROM game_players ORDER BY game_number, slot",
    "SELECT * FROM players ORDER BY player_id",
    "SELECT * FROM game_persons ORDER BY 1, 2",
    "SELECT * FROM kills ORDER BY 1, 2",
    "SELECT * FROM game_player_weapons ORDER BY 1, 2, 3",
    "SELECT * FROM chat ORDER BY 1, 2",
    "SELECT * FROM maps ORDER BY 1",
    "SELECT * FROM mods ORDER BY 1",
    "SELECT * FROM items ORDER BY 1",
    "SELECT * FROM repeated_games ORDER BY 1, 2",
    "SELECT * FROM hits ORDER BY 1, 2, 3, 4, 5",
    "SELECT * FROM assists ORDER BY 1, 2",
    "SELECT * FROM rounds ORDER BY 1, 2",
    "SELECT * FROM objective_events ORDER BY 1, 2",
    "SELECT * FROM capture_times ORDER BY 1, 2",
};

class PgStore : public testing::PgCluster {
 protected:
  void SetUp() override {
    PgCluster::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (testing::kUnderWine) GTEST_SKIP() << "the Windows program has no PostgreSQL";
  }

  // A working folder `name` of server "arena" whose store is `store`, with
  // the modern site, and `log` to read.
  fs::path Folder(const std::string& name, const std::string& store, const std::string& log) {
    const fs::path folder = dir() / name;
    fs::create_directories(folder / "LOGS");
    fs::create_directories(folder / "DB");
    const fs::path source = ZRP_SOURCE_DIR;
    fs::copy(source / "site" / "DATA", folder / "DATA", fs::copy_options::recursive);
    fs::copy(source / "site" / "DOCS", folder / "DOCS", fs::copy_options::recursive);
    WriteHostFile(folder / "zrp.cfg",
                  testing::TextLines({"LOGFILE=GAMES.LOG", "PROCESSCHATLOGS=TRUE",
                                      "LOCALDATABASE=TRUE", "SQLDATABASE=TRUE", "SITESTYLE=MODERN",
                                      "SERVERKEY=arena", "STORE=" + store}));
    WriteHostFile(folder / "GAMES.LOG", log);
    return folder;
  }
  testing::ProgramResult Run(const fs::path& folder) {
    testing::ProgramResult result =
        RunProgram(folder, {"TZ=UTC", std::string("PGPASSWORD=") + kSecret});
    EXPECT_EQ(result.output.find(kSecret), std::string::npos) << result.output;
    EXPECT_EQ(result.errors.find(kSecret), std::string::npos) << result.errors;
    return result;
  }
  std::unique_ptr<store::PgDb> Connect() {
    ::setenv("PGPASSWORD", kSecret, 1);
    auto db = std::make_unique<store::PgDb>(Connection());
    ::unsetenv("PGPASSWORD");
    return db;
  }
  static std::map<std::string, std::string> Site(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const std::string& file : testing::ListTree(folder / "LOGS")) {
      files[file] = ReadHostFile(folder / "LOGS" / file);
    }
    return files;
  }
  static std::string Count(store::Db& db, const std::string& sql) { return testing::One(db, sql); }
};

// The example log, more games than PostgreSQL gives a reader at a time
// and, where the real logs are, a CTF log of accuracy and items that the
// tables lack: the same rows in both stores, and the same site from them,
// byte for byte.
TEST_F(PgStore, TheSameRowsAndTheSameSiteAsFromSqlite) {
  const fs::path source = ZRP_SOURCE_DIR;
  std::string log = ReadHostFile(source / "example" / "games.log");
  for (int n = 0; n < store::PgStatement::kStreamRows + 20; ++n) log += Game(n);
  const fs::path real = source / ".." / "shared" / "logs" / "openarena088-insta-ctf.log";
  if (fs::exists(real)) log += ReadHostFile(real);
  const fs::path onFile = Folder("file", (dir() / "SHARED.DB").string(), log);
  const fs::path onServer = Folder("server", Connection(), log);
  const testing::ProgramResult file = Run(onFile);
  ASSERT_EQ(file.exitCode, 0) << file.output;
  const testing::ProgramResult server = Run(onServer);
  ASSERT_EQ(server.exitCode, 0) << server.output;
  // The same run but for the echo of the STORE line.
  const std::string echo = "Store=" + Connection() + "\n";
  std::string output = server.output;
  ASSERT_NE(output.find(echo), std::string::npos) << output;
  output.replace(output.find(echo), echo.size(), "Store=" + (dir() / "SHARED.DB").string() + "\n");
  EXPECT_EQ(output, file.output);

  store::SqliteDb sqlite((dir() / "SHARED.DB").string());
  std::unique_ptr<store::PgDb> postgres = Connect();
  ASSERT_NE(Count(*postgres, "SELECT count(*) FROM games"), "0");
  for (const char* table : kTables) {
    EXPECT_EQ(Rows(*postgres, table), Rows(sqlite, table)) << table;
  }
  const auto site = Site(onFile);
  EXPECT_GT(site.size(), 20u);
  EXPECT_EQ(Site(onServer), site);
}

// The same log read again (put back after its games were counted) repeats
// its games: they are noted, not stored again. A store whose write lock
// another run keeps is busy: the run stops with the exit code to try again.
TEST_F(PgStore, ALogReadAgainStoresNothingTwiceAndABusyStoreSaysSo) {
  std::string log;
  for (int n = 0; n < 5; ++n) log += Game(n);
  const fs::path folder = Folder("arena", Connection(), log);
  ASSERT_EQ(Run(folder).exitCode, 0);
  std::unique_ptr<store::PgDb> db = Connect();
  EXPECT_EQ(Count(*db, "SELECT count(*) FROM games"), "5");
  WriteHostFile(folder / "GAMES.LOG", log);
  ASSERT_EQ(Run(folder).exitCode, 0);
  EXPECT_EQ(CountedGames(folder), 10);
  EXPECT_EQ(Count(*db, "SELECT count(*), count(DISTINCT line_digest) FROM games"), "5|5");
  EXPECT_EQ(Count(*db, "SELECT count(*), min(game_number), max(same_as) FROM repeated_games"),
            "5|6|5");

  db->Exec("BEGIN");
  db->Query("SELECT pg_advisory_xact_lock(8024688)");
  WriteHostFile(folder / "GAMES.LOG", Game(5));
  const testing::ProgramResult busy = Run(folder);
  db->Exec("ROLLBACK");
  EXPECT_EQ(busy.exitCode, RunStop::kTempFailExit) << busy.output;
  EXPECT_NE(busy.output.find("stays busy: other runs are writing to it."), std::string::npos)
      << busy.output;
  EXPECT_EQ(CountedGames(folder), 10);
  ASSERT_EQ(Run(folder).exitCode, 0);
  EXPECT_EQ(Count(*db, "SELECT count(*) FROM games"), "6");
}

// The server stopped while the run holds the store's write lock: the run
// fails with the exit code to try again, nothing of it is counted, and its
// log stays; so does a run while it is away; the server back, the next run
// stores every game once.
TEST_F(PgStore, AServerStoppedMidRunFailsItAndTheNextStoresEveryGameOnce) {
  constexpr int kGames = 400;
  std::string log;
  for (int n = 0; n < kGames; ++n) log += Game(n);
  const fs::path folder = Folder("arena", Connection(), log);
  {
    std::unique_ptr<store::PgDb> watch = Connect();
    std::atomic<bool> done{false};
    testing::ProgramResult cut;
    std::thread run([&] {
      cut = Run(folder);
      done = true;
    });
    // The moment the run writes: its lock is held.
    bool held = false;
    while (!done && !held) {
      held = watch->Query(
                 "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND "
                 "granted")[0][0] != "0";
    }
    if (held) Stop();
    run.join();
    ASSERT_TRUE(held) << "the run ended before the server was stopped";
    EXPECT_EQ(cut.exitCode, RunStop::kTempFailExit) << cut.output;
    EXPECT_NE(cut.output.find("the connection to the database server was lost"), std::string::npos)
        << cut.output;
    EXPECT_EQ(CountedGames(folder), 0);
    EXPECT_EQ(ReadHostFile(folder / "GAMES.LOG"), log);
  }
  // While it is away, a run says so, to be tried again.
  const testing::ProgramResult away = Run(folder);
  EXPECT_EQ(away.exitCode, RunStop::kTempFailExit) << away.output;
  EXPECT_NE(away.output.find("the database server cannot be reached"), std::string::npos)
      << away.output;
  Start();
  const testing::ProgramResult again = Run(folder);
  ASSERT_EQ(again.exitCode, 0) << again.output;
  EXPECT_EQ(CountedGames(folder), kGames);
  std::unique_ptr<store::PgDb> db = Connect();
  EXPECT_EQ(Count(*db, "SELECT count(*), count(DISTINCT line_digest), max(server_game) FROM games"),
            std::to_string(kGames) + "|" + std::to_string(kGames) + "|" + std::to_string(kGames));
}

}  // namespace
}  // namespace zrp
