// Crash safety of a database run. A run on a log of several games is stopped
// at each file operation in turn, once by a failure of that operation (the
// run ends with its "Runtime error" line) and once by a kill (the disk stays
// exactly as the operations before left it), and then the program runs again
// without faults until a run finishes. After every run the database loads
// (each counted game reads back) and holds the log's games all or not at all;
// after the last one it holds every game of the log exactly once, and the
// working folder (site, database, archive) is the one an uninterrupted run
// leaves. The folder holds a new database, or one with the games of an
// earlier run whose log was archived.
//
// No window is left: before the count of the new games is written, the run
// records which log it commits (its identity and the count the commit
// writes, beside the database). A kill after the count and before the log is
// moved away leaves that record, and the next run finishes the log's
// disposal without reading it again. A failed operation writes the old
// count back before the run stops.
//
// With the store on, its transaction commits before the count is written:
// a stop between the two leaves the store ahead, and the next run deletes
// the games beyond the count. After every run that finishes, the store and
// the database hold the same games.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "database/games_database.h"
#include "database/games_format.h"
#include "database/page_manifest.h"
#include "e2e/program_runner.h"
#include "fault_file_system.h"
#include "platform/build.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_file_system.h"
#include "platform/posix_file_system.h"
#include "platform/run_stop.h"
#include "run/program.h"
#include "store/store.h"
#include "store_test_support.h"
#include "test_support.h"

namespace zrp {
namespace {

namespace fs = std::filesystem;
using testing::FaultFileSystem;
using testing::FileOp;
using testing::FileOps;
using testing::ReadHostFile;
using testing::WriteHostFile;

constexpr int kMaxRetries = 3;

fs::path GoldenRuns() {
  return fs::path(ZRP_SOURCE_DIR) / "tests" / "golden" / "database" / "runs";
}

// Two games, one with chat, that an earlier run may have stored.
std::string EarlierLog() { return ReadHostFile(GoldenRuns() / "1" / "GAMES.LOG"); }

// Three games (one with chat, a team game, one more with chat) of two golden
// logs, run as one log.
std::string CrashLog() { return EarlierLog() + ReadHostFile(GoldenRuns() / "2" / "GAMES.LOG"); }

std::string Config(const Flavor& flavor, std::string_view action, bool store = false,
                   bool shots = false) {
  std::string text;
  if (shots) {
    text += "LINKLEVELSHOTS=TRUE";
    text += flavor.lineEnd;
  }
  for (std::string_view line :
       {"LOGFILE=GAMES.LOG", "LOCALDATABASE=TRUE", "PROCESSCHATLOGS=TRUE"}) {
    text += line;
    text += flavor.lineEnd;
  }
  if (store) {
    text += "SQLDATABASE=TRUE";
    text += flavor.lineEnd;
  }
  text += "LOGACTION=";
  text += action;
  text += flavor.lineEnd;
  return text;
}

// What the folder holds before the stopped run.
struct Variant {
  const char* name;
  bool stored;         // an earlier run has stored two games and archived its log
  const char* action;  // LOGACTION of the stopped run: MOVE or KILL
  bool store = false;  // SQLDATABASE=TRUE
  // Level shots are linked, and the stopped run finds one that the earlier
  // run did not: a stored game's summary page changes and is written over in
  // place, the other stored game stays as it is.
  bool shots = false;
};
const Variant kVariants[] = {{"NewDatabase", false, "MOVE"},
                             {"StoredGames", true, "KILL"},
                             {"NewDatabaseAndStore", false, "MOVE", true},
                             {"StoredGamesAndStore", true, "KILL", true},
                             {"ChangedPages", true, "KILL", false, true}};

enum class Stop { kNone, kFail, kKill };

struct Outcome {
  int code = 0;
  std::string output;
  bool finished = false;  // exit 0 after "finished."
  bool struck = false;    // the planned failure or freeze happened
  std::vector<FaultFileSystem::Record> journal;
};

// One whole run in this process, on the flavor's file system behind the
// fault wrapper. kFail fails the nth operation of any kind (EIO); kKill lets
// n changing operations pass and freezes the disk after them.
Outcome RunOnce(const Flavor& flavor, Stop stop = Stop::kNone, long n = 0) {
  PosixFileSystem host;
  std::unique_ptr<DosFileSystem> dos = flavor.dos ? std::make_unique<DosFileSystem>(host) : nullptr;
  FaultFileSystem fault(dos ? static_cast<FileSystem&>(*dos) : host);
  if (stop == Stop::kFail) fault.FailNth(n, EIO);
  if (stop == Stop::kKill) fault.FreezeAfter(n);
  std::ostringstream out;
  Console console(out);
  FixedClock clock(LocalTime{2002, 12, 5, 14, 7});
  Outcome outcome;
  outcome.code = RunMain(Platform{flavor, fault, console, clock});
  outcome.output = out.str();
  outcome.finished = outcome.code == 0 && outcome.output.ends_with("finished.\n");
  outcome.struck = fault.failures() > 0;
  outcome.journal = fault.journal();
  return outcome;
}

const char* OpName(FileOp op) {
  static const char* const kNames[] = {"open",     "create", "read",    "write", "seek",   "size",
                                       "truncate", "sync",   "close",   "mkdir", "remove", "rename",
                                       "exists",   "list",   "syncdir", "stat"};
  return kNames[static_cast<int>(op)];
}

std::string Describe(const FaultFileSystem::Record& record) {
  return std::string(OpName(record.op)) + " " + record.path;
}

struct StoredGame {
  std::string server;
  std::string map;
  std::vector<std::string> players;
  bool operator==(const StoredGame&) const = default;
};

std::ostream& operator<<(std::ostream& out, const StoredGame& game) {
  out << game.server << " / " << game.map << " /";
  for (const auto& name : game.players) out << ' ' << name;
  return out;
}

// Reads the database with the program's own reader: the start-up probe, then
// every counted game. A stop on the way is a test failure.
std::vector<StoredGame> LoadDatabase(const Flavor& flavor, const std::string& when) {
  std::vector<StoredGame> games;
  if (!fs::exists("DB/GAMES.QDB")) return games;
  testing::TestPlatform platform(flavor);
  RunContext ctx(platform.platform());
  try {
    ProbeGamesDatabase(ctx.Database());
    std::unique_ptr<File> file = OpenExistingGamesDatabase(ctx.Database());
    std::uint64_t end = file_layout::kFirstBlock;
    for (std::uint32_t k = 1; k <= ctx.database.count; ++k) {
      LoadStoredGame(ctx.Database(), *file, k);
      StoredGame game{
          std::string(ctx.game.serverName.view()), std::string(ctx.game.mapName.view()), {}};
      for (int slot = 0; slot <= kLastSlot; ++slot) {
        if (ctx.game.players[slot].inUse) {
          game.players.emplace_back(ctx.game.players[slot].name.view());
        }
      }
      end += GameBlockSize(static_cast<unsigned>(game.players.size()));
      games.push_back(std::move(game));
    }
    // Whatever the kill left, the page record gives the next append no end
    // other than that of the counted blocks: where it claims to know the
    // database (its stamp, count and size), that is where they end.
    ManifestReader record;
    FileStamp now;
    const std::string dir = std::string("DB") + flavor.separator;
    if (record.Open(platform.fs(), dir + "PAGES.MAN") &&
        platform.fs().Stat(dir + "GAMES.QDB", &now) == 0 && record.header().database == now &&
        record.header().count == ctx.database.count && record.header().endOffset == now.size) {
      EXPECT_EQ(end, now.size) << when << ": the page record gives a wrong end";
    }
  } catch (const RunStop& stop) {
    ADD_FAILURE() << when << ": the database does not load: " << stop.lines().back();
  }
  return games;
}

// The games of the store, in the same terms (names cut as the database cuts
// them); a game that repeats a stored one (a log read again) in the place
// the database counts it, as that game.
std::vector<StoredGame> LoadStore() {
  std::vector<StoredGame> games;
  if (!fs::exists("DB/STORE.DB")) return games;
  store::Store store("DB/STORE.DB");
  store::Statement query(store.db(),
                         "WITH numbered AS (SELECT game_number AS n, game_number AS g FROM games "
                         "UNION ALL SELECT game_number, same_as FROM repeated_games) "
                         "SELECT n.n, g.server, g.map, gp.name FROM numbered n "
                         "JOIN games g ON g.game_number = n.g "
                         "LEFT JOIN game_players gp ON gp.game_number = n.g "
                         "ORDER BY n.n, gp.slot");
  std::int64_t last = 0;
  while (query.Step()) {
    if (query.Int(0) != last) {
      last = query.Int(0);
      games.push_back(StoredGame{query.Text(1).substr(0, 40), query.Text(2).substr(0, 15), {}});
    }
    if (!query.IsNull(3)) games.back().players.push_back(query.Text(3).substr(0, 20));
  }
  return games;
}

// True when `prefix` begins `games`.
bool BeginsWith(const std::vector<StoredGame>& games, const std::vector<StoredGame>& prefix) {
  return games.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), games.begin());
}

// Every file under the working folder and its bytes; the store's files are
// compared by their games (their bytes depend on the history of the file).
std::map<std::string, std::string> Snapshot() {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    if (entry.is_regular_file()) {
      std::string path = fs::relative(entry.path(), ".").generic_string();
      // The page record holds the time stamps of the pages.
      if (path.starts_with("DB/STORE.DB") || path == "DB/PAGES.MAN") continue;
      files[path] = ReadHostFile(entry.path());
    }
  }
  return files;
}

// Copies the store's file along with the snapshot of an earlier state.
void CopyStore(const fs::path& from, const fs::path& to) {
  if (fs::exists(from)) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

class CrashSafety : public testing::ScratchDir,
                    public ::testing::WithParamInterface<std::tuple<const Flavor*, Variant>> {
 protected:
  const Flavor& flavor() const { return *std::get<0>(GetParam()); }
  const Variant& variant() const { return std::get<1>(GetParam()); }

  // The working folder as the stopped run finds it: the earlier state, "LOGS"
  // and "DB", the log and the configuration.
  void Prepare(std::string_view action, bool addShot = false) {
    for (const auto& entry : fs::directory_iterator(dir())) {
      if (entry.path().filename() != "earlier-store") fs::remove_all(entry.path());
    }
    for (const auto& [path, bytes] : earlier_) {
      WriteHostFile(path, bytes);
      // Older than the record made below, as pages of an earlier run are.
      fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
    }
    fs::create_directories("LOGS");
    fs::create_directories("DB");
    CopyStore("earlier-store", "DB/STORE.DB");
    if (!earlier_.empty()) {
      // A run without a log makes the page record of the earlier site as it
      // now lies on disk, so that the stopped run finds stored games it can
      // leave alone (the restored pages are new files to the record).
      WriteHostFile("zrp.cfg", Config(flavor(), "MOVE", variant().store, variant().shots));
      Outcome refresh = RunOnce(flavor());
      ASSERT_TRUE(refresh.finished) << refresh.output;
    }
    WriteHostFile("GAMES.LOG", log_);
    WriteHostFile("zrp.cfg", Config(flavor(), action, variant().store, variant().shots));
    if (addShot) WriteHostFile("DATA/LEVELSHOTS/Q3CTF1.JPG", "shot");  // game 2's map
  }
  void Prepare() { Prepare(variant().action, variant().shots); }

  void SetUp() override {
    ScratchDir::SetUp();
    if (variant().stored) {
      log_ = EarlierLog();
      Prepare("MOVE");
      ASSERT_TRUE(RunOnce(flavor()).finished);
      earlierGames_ = LoadDatabase(flavor(), "earlier run");
      ASSERT_EQ(earlierGames_.size(), 2u);
      earlier_ = Snapshot();
      // The store is closed, so its file alone holds all it has.
      CopyStore("DB/STORE.DB", "earlier-store");
    }
    log_ = CrashLog();
    Prepare();
    reference_ = RunOnce(flavor());
    ASSERT_TRUE(reference_.finished) << reference_.output;
    if (variant().stored) {
      // The first stored game is as it was: the run only looks at its pages'
      // stamps, it does not even read them.
      for (const auto& record : reference_.journal) {
        if (record.op == FileOp::kStat) continue;
        EXPECT_EQ(record.path.find("00000001.LOG"), std::string::npos) << Describe(record);
      }
    }
    referenceGames_ = LoadDatabase(flavor(), "uninterrupted run");
    ASSERT_EQ(referenceGames_.size(), earlierGames_.size() + 3);
    if (variant().store) {
      ASSERT_EQ(LoadStore(), referenceGames_);
    }
    referenceTree_ = Snapshot();
  }

  // All or nothing: the log's games are stored together or not at all.
  bool AllOrNothing(const std::vector<StoredGame>& games) const {
    return games == earlierGames_ || games == referenceGames_;
  }

  // The run stopped as planned, then runs without faults until one
  // finishes; checks the database after each and the folder at the end.
  void Sequence(Stop stop, long n, const std::string& name) {
    Prepare();
    Outcome first = RunOnce(flavor(), stop, n);
    ASSERT_TRUE(first.struck) << name << " did not strike";
    std::vector<StoredGame> games = LoadDatabase(flavor(), name);
    EXPECT_TRUE(AllOrNothing(games)) << name;
    // The store is never behind the database; it may be ahead until the next run.
    if (variant().store && fs::exists("DB/STORE.DB")) {
      EXPECT_TRUE(BeginsWith(LoadStore(), games)) << name << ": the store is behind";
    }
    // At least one more run: a fault can make a run finish early without
    // the log (a log that seems missing gives a rebuild-only run).
    Outcome last;
    for (int retry = 1; retry == 1 || (!last.finished && retry <= kMaxRetries); ++retry) {
      last = RunOnce(flavor());
      std::string when = name + ", retry " + std::to_string(retry);
      games = LoadDatabase(flavor(), when);
      EXPECT_TRUE(AllOrNothing(games)) << when;
      if (variant().store && last.finished) {
        EXPECT_EQ(LoadStore(), games) << when << ": the store and the database differ";
      }
    }
    ASSERT_TRUE(last.finished) << name << ": no run finishes; the last printed\n" << last.output;
    EXPECT_EQ(games, referenceGames_) << name << "\nfirst run printed\n" << first.output;
    testing::ExpectSameFiles(referenceTree_, Snapshot(), name);
  }

  std::map<std::string, std::string> earlier_;
  std::vector<StoredGame> earlierGames_;
  std::string log_;
  Outcome reference_;
  std::vector<StoredGame> referenceGames_;
  std::map<std::string, std::string> referenceTree_;
};

TEST_P(CrashSafety, AFailedOperationAtAnyPointLosesNoGameAndAddsNoneTwice) {
  const long operations = static_cast<long>(reference_.journal.size());
  for (long n = 1; n <= operations; ++n) {
    const auto& op = reference_.journal[static_cast<std::size_t>(n - 1)];
    Sequence(Stop::kFail, n,
             "failure of operation " + std::to_string(n) + " (" + Describe(op) + ")");
    if (HasFatalFailure()) return;
  }
}

TEST_P(CrashSafety, AKillAtAnyPointLosesNoGameAndAddsNoneTwice) {
  std::vector<const FaultFileSystem::Record*> changing;
  for (const auto& record : reference_.journal) {
    if (FileOps::Changing().Has(record.op)) changing.push_back(&record);
  }
  // The record of the commit is written before the count.
  const std::string dbPath = std::string("DB") + flavor().separator;
  long recordRename = 0, countWrite = 0;
  for (long n = 0; n < static_cast<long>(changing.size()); ++n) {
    const auto& op = *changing[static_cast<std::size_t>(n)];
    if (op.op == FileOp::kRename && op.path == dbPath + "COMMIT.TMP") recordRename = n;
    if (op.op == FileOp::kWrite && op.path == dbPath + "GAMES.QDB") countWrite = n;
  }
  ASSERT_GT(recordRename, 0);
  ASSERT_GT(countWrite, recordRename);

  for (long n = 0; n < static_cast<long>(changing.size()); ++n) {
    const auto& op = *changing[static_cast<std::size_t>(n)];
    Sequence(
        Stop::kKill, n,
        "kill after " + std::to_string(n) + " changing operations (before " + Describe(op) + ")");
    if (HasFatalFailure()) return;
  }
}

// A log that cannot be archived (all 999 names taken) stays where it is:
// its games wait for the run that can move it, and are stored once.
class FullArchive : public testing::ScratchDir,
                    public ::testing::WithParamInterface<const Flavor*> {};

TEST_P(FullArchive, ALogThatCannotBeMovedLeavesItsGamesToTheRunThatCan) {
  const Flavor& flavor = *GetParam();
  const std::string log = CrashLog();
  WriteHostFile("GAMES.LOG", log);
  WriteHostFile("zrp.cfg", Config(flavor, "MOVE"));
  fs::create_directories("LOGS");
  fs::create_directories("DB");
  char name[32];
  for (int n = 1; n <= 999; ++n) {
    std::snprintf(name, sizeof name, "OLDLOGS.ZRP/GAMES.%03d", n);
    WriteHostFile(name, "");
  }
  for (int run = 1; run <= 2; ++run) {
    Outcome outcome = RunOnce(flavor);
    EXPECT_TRUE(outcome.finished) << outcome.output;
    EXPECT_NE(outcome.output.find("WARNING: Can't move log! (too many logfiles??? max=999)\n"),
              std::string::npos);
    EXPECT_TRUE(LoadDatabase(flavor, "run " + std::to_string(run)).empty());
    EXPECT_EQ(ReadHostFile("GAMES.LOG"), log);
  }
  fs::remove("OLDLOGS.ZRP/GAMES.500");
  for (int run = 3; run <= 4; ++run) {  // the log is archived, then a rebuild-only run
    Outcome outcome = RunOnce(flavor);
    EXPECT_TRUE(outcome.finished) << outcome.output;
    EXPECT_EQ(LoadDatabase(flavor, "run " + std::to_string(run)).size(), 3u);
  }
  EXPECT_FALSE(fs::exists("GAMES.LOG"));
  EXPECT_EQ(ReadHostFile("OLDLOGS.ZRP/GAMES.500"), log);
}

// The store's own files: a run is stopped at each write and each sync of
// DB/STORE.DB and its WAL in turn (by a kill, and by a failure of that one
// operation), then runs again without faults until one finishes. The store
// then holds every game, player, kill and line of chat of a run that was
// never stopped, once: a commit cut short is either whole on the disk or not
// there, and SQLite's recovery of its WAL goes through the same file system.
class StoreCommitStopped : public testing::ScratchDir,
                           public ::testing::WithParamInterface<const Flavor*> {
 protected:
  const Flavor& flavor() const { return *GetParam(); }

  void Prepare() {
    for (const auto& entry : fs::directory_iterator(dir())) fs::remove_all(entry.path());
    fs::create_directories("LOGS");
    fs::create_directories("DB");
    WriteHostFile("GAMES.LOG", CrashLog());
    WriteHostFile("zrp.cfg", Config(flavor(), "MOVE", true));
  }

  // What the store holds of the games, by SQLite's own file access: every
  // column of the per-game tables but the log row, which each run that reads
  // the log adds anew.
  static std::vector<std::string> Contents() {
    store::SqliteDb db("DB/STORE.DB");
    std::vector<std::string> rows;
    for (const char* table : {"games", "game_players", "kills", "chat", "game_player_weapons"}) {
      std::string columns;
      for (const std::string& name :
           testing::Rows(db, std::string("SELECT name FROM pragma_table_info('") + table +
                                 "') WHERE name NOT IN ('log_id', 'player_id')")) {
        columns += (columns.empty() ? "" : ", ") + name;
      }
      rows.push_back(table);
      for (const std::string& row :
           testing::Rows(db, "SELECT " + columns + " FROM " + table + " ORDER BY " + columns)) {
        rows.push_back(row);
      }
    }
    for (const std::string& row :
         testing::Rows(db,
                       "SELECT p.key, gp.game_number, gp.slot FROM game_players gp "
                       "JOIN players p USING (player_id) ORDER BY 2, 3")) {
      rows.push_back(row);
    }
    return rows;
  }
};

TEST_P(StoreCommitStopped, EveryWriteAndSyncOfTheStoreInTurnLosesNothingAndDoublesNothing) {
  Prepare();
  const Outcome reference = RunOnce(flavor());
  ASSERT_TRUE(reference.finished) << reference.output;
  const std::vector<std::string> expected = Contents();
  ASSERT_GT(expected.size(), 12u);  // more than the table names and the three games

  // Each stop as RunOnce takes it: a kill after so many changing operations,
  // a failure of the nth operation of all.
  struct Point {
    Stop stop;
    long n;
    std::string name;
  };
  std::vector<Point> points;
  const std::string store = std::string("DB") + flavor().separator + "STORE.DB";
  long changing = 0;
  bool walSynced = false;
  for (std::size_t i = 0; i < reference.journal.size(); ++i) {
    const auto& record = reference.journal[i];
    const bool ofStore = record.path.starts_with(store);
    if (ofStore && (record.op == FileOp::kWrite || record.op == FileOp::kSync)) {
      const std::string what = Describe(record) + " (operation " + std::to_string(i + 1) + ")";
      points.push_back({Stop::kKill, changing, "kill before " + what});
      points.push_back({Stop::kFail, static_cast<long>(i + 1), "failure of " + what});
      walSynced = walSynced || (record.op == FileOp::kSync && record.path == store + "-wal");
    }
    if (FileOps::Changing().Has(record.op)) ++changing;
  }
  // The commits of the store reach its WAL through the file system.
  ASSERT_TRUE(walSynced);

  for (const Point& point : points) {
    Prepare();
    Outcome first = RunOnce(flavor(), point.stop, point.n);
    ASSERT_TRUE(first.struck) << point.name << " did not strike";
    Outcome last;
    for (int retry = 1; retry == 1 || (!last.finished && retry <= kMaxRetries); ++retry) {
      last = RunOnce(flavor());
    }
    ASSERT_TRUE(last.finished) << point.name << ": no run finishes; the last printed\n"
                               << last.output;
    EXPECT_EQ(Contents(), expected) << point.name << "\nfirst run printed\n" << first.output;
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, StoreCommitStopped, ::testing::ValuesIn(testing::kBothFlavors),
                         [](const auto& p) { return std::string(p.param->dos ? "Dos" : "Linux"); });

INSTANTIATE_TEST_SUITE_P(BothBuilds, FullArchive, ::testing::ValuesIn(testing::kBothFlavors),
                         [](const auto& p) { return std::string(p.param->dos ? "Dos" : "Linux"); });

INSTANTIATE_TEST_SUITE_P(BothBuilds, CrashSafety,
                         ::testing::Combine(::testing::ValuesIn(testing::kBothFlavors),
                                            ::testing::ValuesIn(kVariants)),
                         [](const auto& p) {
                           return std::string(std::get<0>(p.param)->dos ? "Dos" : "Linux") +
                                  std::get<1>(p.param).name;
                         });

}  // namespace
}  // namespace zrp

namespace zrp {
namespace {

// The built program killed by a real SIGKILL on entry to its first, second
// and third rename (strace's fault injection), then run again: the earlier
// run's 2 games and the log's 3 are stored once each, and the log is
// archived once. Skipped where strace cannot trace (no strace, no ptrace).
class KilledAtRename : public testing::ScratchDir {};

std::uint16_t CountIn(const fs::path& db) {
  std::string bytes = ReadHostFile(db);
  if (bytes.size() < 4) return 0;
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[2]) |
                                    (static_cast<unsigned char>(bytes[3]) << 8));
}

TEST_F(KilledAtRename, TheNextRunStoresTheLogsGamesOnce) {
  if (testing::kUnderWine) GTEST_SKIP() << "zrp.exe runs under Wine, behind a wrapper";
  if (std::system("strace -o /dev/null true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "strace cannot run here";
  }
  const Flavor& flavor = kDosBuild ? Flavor::Dos() : Flavor::Linux();
  for (int when = 1; when <= 3; ++when) {
    SCOPED_TRACE("kill at rename " + std::to_string(when));
    const fs::path work = dir() / ("w" + std::to_string(when));
    fs::create_directories(work / "LOGS");
    fs::create_directories(work / "DB");
    WriteHostFile(work / "zrp.cfg", Config(flavor, "MOVE"));
    WriteHostFile(work / "GAMES.LOG", EarlierLog());
    ASSERT_EQ(testing::RunProgram(work).exitCode, 0);
    ASSERT_EQ(CountIn(work / "DB" / "GAMES.QDB"), 2);

    WriteHostFile(work / "GAMES.LOG", CrashLog());
    const std::string command = "cd '" + work.string() +
                                "' && strace -f -o /dev/null -e trace=rename,renameat,renameat2 "
                                "-e inject=rename,renameat,renameat2:signal=KILL:when=" +
                                std::to_string(when) + " '" ZRP_PROGRAM_PATH "' >/dev/null 2>&1";
    std::system(command.c_str());
    testing::ProgramResult next = testing::RunProgram(work);
    EXPECT_EQ(next.exitCode, 0) << next.output;
    EXPECT_EQ(CountIn(work / "DB" / "GAMES.QDB"), 2 + 3) << next.output;
    EXPECT_FALSE(fs::exists(work / "GAMES.LOG"));
    EXPECT_FALSE(fs::exists(work / "DB" / "COMMIT.REC"));
    int archived = 0;
    for (const auto& entry : fs::directory_iterator(work / "OLDLOGS.ZRP")) {
      (void)entry;
      ++archived;
    }
    EXPECT_EQ(archived, 2);
  }
}

}  // namespace
}  // namespace zrp
