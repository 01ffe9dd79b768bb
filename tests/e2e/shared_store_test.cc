// Whole runs of several working folders (one per server) into one store
// outside them (STORE=): runs at the same time, each following its growing
// log, store every game of every log once under its server's key and in its
// server's own numbers; a second folder of a key is refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_runner.h"
#include "platform/build.h"
#include "platform/run_stop.h"
#include "store/sqlite_db.h"
#include "store_test_support.h"
#include "test_support.h"

namespace zrp {
namespace {

namespace fs = std::filesystem;
using store::SqliteDb;
using testing::One;
using testing::ReadHostFile;
using testing::Rows;
using testing::RunProgram;
using testing::ScratchDir;
using testing::TextLines;
using testing::WriteHostFile;

// One game of two players on map `map`, three minutes long.
std::string Game(const std::string& server, const std::string& map) {
  std::string log = "  0:00 InitGame: \\sv_hostname\\" + server +
                    "\\g_gametype\\0\\fraglimit\\20\\timelimit\\15\\mapname\\" + map + "\\\n";
  log +=
      "  0:01 ClientUserinfoChanged: 0 n\\Ann\\t\\1\\model\\sarge/default\\hmodel\\sarge\\c1\\4\n";
  log += "  0:01 ClientBegin: 0\n";
  log +=
      "  0:02 ClientUserinfoChanged: 1 n\\Bo\\t\\2\\model\\visor/default\\hmodel\\visor\\c1\\4\n";
  log += "  0:02 ClientBegin: 1\n";
  log += "  0:30 Kill: 0 1 10: Ann killed Bo by MOD_RAILGUN\n";
  log += "  3:00 ShutdownGame:\n";
  return log;
}

// The game count in the header of `folder`'s DB/GAMES.QDB (0 without one).
int CountedGames(const fs::path& folder) {
  std::string db = ReadHostFile(folder / "DB" / "GAMES.QDB");
  if (db.size() < 4) return 0;
  return static_cast<unsigned char>(db[2]) | static_cast<unsigned char>(db[3]) << 8;
}

class SharedStore : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    if (testing::kUnderWine)
      GTEST_SKIP() << "the Windows program keeps its store in its own folder";
  }

  // A working folder `name` whose zrp.cfg names the shared store, with
  // `extra` lines.
  fs::path Folder(const std::string& name, std::initializer_list<std::string_view> extra = {}) {
    const fs::path folder = dir() / name;
    fs::create_directories(folder / "LOGS");
    fs::create_directories(folder / "DB");
    // The DOS build's paths go through its own spelling.
    const std::string store = kDosBuild ? "..\\SHARED.DB" : (dir() / "SHARED.DB").string();
    std::string config =
        TextLines({"LOCALDATABASE=TRUE", "SQLDATABASE=TRUE", "FOLLOWLOG=TRUE", "STORE=" + store});
    for (std::string_view line : extra) config += TextLines({line});
    WriteHostFile(folder / "zrp.cfg", config);
    WriteHostFile(folder / "GAMES.LOG", "");
    return folder;
  }
  static void Append(const fs::path& folder, const std::string& text) {
    WriteHostFile(folder / "GAMES.LOG", ReadHostFile(folder / "GAMES.LOG") + text);
  }
};

// The Windows program refuses a shared store at once, with the setting's line,
// before it reads or stores anything.
class SharedStoreOnWindows : public ScratchDir {};

TEST_F(SharedStoreOnWindows, IsRefusedAsASetting) {
  if (!testing::kUnderWine) GTEST_SKIP() << "the Windows program's rule";
  const fs::path folder = dir() / "one";
  fs::create_directories(folder / "LOGS");
  fs::create_directories(folder / "DB");
  WriteHostFile(folder / "zrp.cfg",
                TextLines({"LOCALDATABASE=TRUE", "SQLDATABASE=TRUE", "STORE=..\\SHARED.DB"}));
  WriteHostFile(folder / "GAMES.LOG", Game("x", "q3dm1"));
  const testing::ProgramResult run = RunProgram(folder);
  EXPECT_EQ(run.exitCode, RunStop::kConfigExit) << run.output;
  EXPECT_NE(run.output.find("STORE= is not for the Windows program"), std::string::npos)
      << run.output;
  EXPECT_FALSE(fs::exists(dir() / "SHARED.DB"));
  EXPECT_EQ(CountedGames(folder), 0);
}

// Four folders follow four growing logs into one store, two runs of each
// at once (the second finds the folder locked, or nothing new), some of
// them killed at once or while they write: the runs that come after store
// what the killed ones left, and every game of every log ends up stored
// once, in its server's order.
TEST_F(SharedStore, ConcurrentRunsOfFourServersStoreEveryGameOnce) {
  const std::vector<std::string> servers = {"ffa", "ctf", "insta", "duel"};
  std::vector<fs::path> folders;
  for (const std::string& server : servers) folders.push_back(Folder(server));
  const int rounds[] = {2, 30, 1, 0, 40, 2};
  // Per round and folder: the first run's kill, in microseconds (-1 none).
  const int kills[][4] = {{-1, -1, 0, -1},  {20000, -1, 60000, 120000}, {-1, 5000, -1, -1},
                          {-1, -1, -1, -1}, {90000, 30000, -1, 200000}, {-1, -1, -1, 1000}};
  std::vector<int> written(servers.size(), 0);
  int killed = 0;
  for (std::size_t round = 0; round < std::size(rounds); ++round) {
    for (std::size_t s = 0; s < servers.size(); ++s) {
      std::string text;
      for (int g = 0; g < rounds[round]; ++g) {
        text += Game(servers[s], servers[s] + "-" + std::to_string(++written[s]));
      }
      Append(folders[s], text);
    }
    std::vector<testing::ProgramResult> results(servers.size() * 2);
    std::vector<std::thread> runs;
    for (std::size_t r = 0; r < results.size(); ++r) {
      const int kill = r < servers.size() ? kills[round][r] : -1;
      runs.emplace_back([&, r, kill] {
        const fs::path& folder = folders[r % servers.size()];
        results[r] = kill < 0
                         ? RunProgram(folder)
                         : testing::RunProgramKilledAfter(folder, std::chrono::microseconds(kill));
      });
    }
    for (std::thread& run : runs) run.join();
    for (const testing::ProgramResult& result : results) {
      killed += result.exitCode == -1;
      EXPECT_TRUE(result.exitCode == 0 || result.exitCode == RunStop::kTempFailExit ||
                  result.exitCode == -1)
          << result.exitCode << "\n"
          << result.output << result.errors;
    }
  }
  RecordProperty("killed_runs", killed);
  // A last run of each folder takes what a busy or killed one left.
  for (const fs::path& folder : folders) {
    const testing::ProgramResult last = RunProgram(folder);
    EXPECT_EQ(last.exitCode, 0) << last.output << last.errors;
  }

  SqliteDb db((dir() / "SHARED.DB").string());
  for (std::size_t s = 0; s < servers.size(); ++s) {
    SCOPED_TRACE(servers[s]);
    EXPECT_EQ(CountedGames(folders[s]), written[s]);
    std::vector<std::string> expected;
    for (int n = 1; n <= written[s]; ++n) {
      expected.push_back(std::to_string(n) + "|" + servers[s] + "-" + std::to_string(n) + "|2");
    }
    // In the server's own order, each game once, with its players.
    EXPECT_EQ(Rows(db,
                   "SELECT server_game, map, (SELECT count(*) FROM game_players p WHERE "
                   "p.game_number = g.game_number) FROM games g WHERE server_key = '" +
                       servers[s] + "' ORDER BY server_game"),
              expected);
  }
  const std::string all = std::to_string(75 * servers.size());
  EXPECT_EQ(One(db, "SELECT count(*) FROM games"), all);
  EXPECT_EQ(One(db, "SELECT count(DISTINCT game_number) FROM games"), all);
  // One player row per person over every server.
  EXPECT_EQ(Rows(db, "SELECT key FROM players ORDER BY key"),
            (std::vector<std::string>{"name:Ann", "name:Bo"}));
  EXPECT_EQ(Rows(db, "SELECT server_key FROM servers ORDER BY server_key"),
            (std::vector<std::string>{"ctf", "duel", "ffa", "insta"}));
}

// The second folder that gives a key already noted is refused before it
// stores anything; the first goes on; the cut back to a folder's count
// touches only its server's games.
TEST_F(SharedStore, ASecondFolderOfAKeyIsRefusedAndCutsTouchOnlyTheirServer) {
  const fs::path first = Folder("one", {"SERVERKEY=ARENA"});
  const fs::path second = Folder("two", {"SERVERKEY=ARENA"});
  const fs::path other = Folder("three");
  Append(first, Game("A", "a-1") + Game("A", "a-2"));
  Append(second, Game("B", "b-1"));
  Append(other, Game("C", "c-1"));
  ASSERT_EQ(RunProgram(first).exitCode, 0);
  ASSERT_EQ(RunProgram(other).exitCode, 0);
  const testing::ProgramResult refused = RunProgram(second);
  EXPECT_EQ(refused.exitCode, RunStop::kConfigExit);
  EXPECT_NE(refused.output.find("SERVERKEY ARENA is another folder's"), std::string::npos)
      << refused.output;
  EXPECT_NE(refused.errors.find("give this folder a SERVERKEY= line of its own"), std::string::npos)
      << refused.errors;
  EXPECT_EQ(CountedGames(second), 0);

  // A game of the store beyond the first folder's count, as a run that
  // stopped between the store's commit and the games database's leaves it:
  // the next run of that folder cuts it, and only it.
  {
    SqliteDb db((dir() / "SHARED.DB").string());
    db.Exec(
        "INSERT INTO games (game_number, server, map, game_type, frag_limit, capture_limit, "
        "time_limit, start_time, end_time, duration_minutes, is_team_game, is_tournament, is_ctf, "
        "is_one_flag_ctf, has_scores, has_chat, red_team_name, blue_team_name, server_key, "
        "server_game) SELECT 9, server, 'ahead', game_type, frag_limit, capture_limit, "
        "time_limit, start_time, end_time, duration_minutes, is_team_game, is_tournament, is_ctf, "
        "is_one_flag_ctf, has_scores, has_chat, red_team_name, blue_team_name, server_key, 3 "
        "FROM games WHERE server_key = 'ARENA' AND server_game = 2");
  }
  Append(first, Game("A", "a-3"));
  ASSERT_EQ(RunProgram(first).exitCode, 0);
  SqliteDb db((dir() / "SHARED.DB").string());
  EXPECT_EQ(Rows(db, "SELECT server_key, server_game, map FROM games ORDER BY game_number"),
            (std::vector<std::string>{"ARENA|1|a-1", "ARENA|2|a-2", "three|1|c-1", "ARENA|3|a-3"}));
}

// The files of the pages below `folder` (every file but the run's own: its
// settings, its log and DB), with the players' numbers left out: a shared
// store numbers the players of every server, and a career page's name and
// links carry that number. The career pages are keyed by their text.
testing::FileTree Pages(const fs::path& folder) {
  static const std::regex kPlayer("P[0-9]{7}");
  testing::FileTree pages;
  std::vector<std::string> careers;
  for (const std::string& file : testing::ListTree(folder)) {
    if (file == "zrp.cfg" || file == "GAMES.LOG" || file.rfind("DB/", 0) == 0) continue;
    std::string text = std::regex_replace(ReadHostFile(folder / file), kPlayer, "P#");
    if (file.rfind("LOGS/PLAYERS/P", 0) == 0) {
      careers.push_back(std::move(text));
    } else {
      pages[file] = std::move(text);
    }
  }
  std::sort(careers.begin(), careers.end());
  for (std::size_t i = 0; i < careers.size(); ++i) {
    pages["LOGS/PLAYERS/career " + std::to_string(i)] = careers[i];
  }
  return pages;
}

// A server folder's modern site from a shared store that holds another
// server's games first (its rows numbered after them) is the site that the
// same log makes from a store of the folder's own.
// A log may hold games of the same lines (a server whose clock starts at
// 0:00 each map, with no dates): in a shared store, which holds a run's games
// until its commit, each is still a game of its own, as in a folder's own
// store.
TEST_F(SharedStore, GamesOfTheSameLinesInOneRunAreEachStored) {
  const fs::path folder = Folder("one");
  const std::string game = Game("one", "q3dm1");
  Append(folder, game + game + Game("one", "q3dm2") + game);
  const testing::ProgramResult run = RunProgram(folder);
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  SqliteDb db((dir() / "SHARED.DB").string());
  EXPECT_EQ(One(db, "SELECT count(*) FROM games"), "4");
  EXPECT_EQ(One(db, "SELECT count(DISTINCT line_digest) FROM games"), "4");
}

TEST_F(SharedStore, AServersModernSiteIsTheSameAsFromItsOwnStore) {
  const fs::path logs = testing::RealLogsDir();
  if (!fs::exists(logs / "eplus23-q132e-ffa-bots.log")) GTEST_SKIP() << "no real logs";
  const std::string log = ReadHostFile(logs / "eplus23-q132e-ffa-bots.log");
  const std::initializer_list<std::string_view> modern = {"SITESTYLE=MODERN", "LOGDIALECT=AUTO"};
  const fs::path other = Folder("other", modern);
  Append(other, ReadHostFile(logs / "openarena088-insta-ctf.log"));
  ASSERT_EQ(RunProgram(other).exitCode, 0);
  const fs::path mine = Folder("mine", modern);
  Append(mine, log);
  const testing::ProgramResult shared = RunProgram(mine);
  ASSERT_EQ(shared.exitCode, 0) << shared.output;

  const fs::path solo = dir() / "solo";
  fs::create_directories(solo / "LOGS");
  fs::create_directories(solo / "DB");
  WriteHostFile(solo / "zrp.cfg",
                TextLines({"LOCALDATABASE=TRUE", "SQLDATABASE=TRUE", "FOLLOWLOG=TRUE",
                           "SITESTYLE=MODERN", "LOGDIALECT=AUTO"}));
  WriteHostFile(solo / "GAMES.LOG", log);
  ASSERT_EQ(RunProgram(solo).exitCode, 0);
  const testing::FileTree pages = Pages(solo);
  EXPECT_GT(pages.size(), 20u);
  testing::ExpectSameFiles(pages, Pages(mine), "the server's site from the shared store");
}

}  // namespace
}  // namespace zrp
