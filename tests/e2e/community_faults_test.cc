// A community under faults, on either store (an SQLite file shared by the
// folders, or PostgreSQL on a throwaway cluster of the test's own): four
// server folders follow four growing logs into one store while a site
// folder builds the community's site, runs of each killed at random and, on
// PostgreSQL, the database server stopped and started between the rounds
// (and away for one whole round). At the end every game of every log is
// stored once, the same games as single runs over the finished logs store,
// and the site built through all of it is the site that a fresh build from
// the store makes. The same servers' games give the same community site
// from either store, byte for byte.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_runner.h"
#include "pg_cluster.h"
#include "platform/build.h"
#include "platform/run_stop.h"
#include "store/pg_db.h"
#include "store/sqlite_db.h"
#include "store_test_support.h"
#include "test_support.h"

namespace zrp {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::Rows;
using testing::RunProgram;
using testing::TextLines;
using testing::WriteHostFile;

const std::vector<std::string> kServers = {"ffa", "ctf", "insta", "duel"};

// Game `n` of `server`: two players (a third on every third game), dated by
// its log on every other game, so that the server pages have hours to show.
std::string Game(const std::string& server, int n) {
  std::string log = "  0:00 InitGame: \\sv_hostname\\" + server +
                    "\\g_gametype\\0\\fraglimit\\20\\timelimit\\15\\mapname\\" + server + "-" +
                    std::to_string(n % 7) + "\\\n";
  if (n % 2 == 0) {
    char date[64];
    std::snprintf(date, sizeof date, "  0:00 ServerTime: 202502%02d%02d1641 20:16:41\n", 1 + n % 28,
                  n % 24);
    log += date;
  }
  log +=
      "  0:01 ClientUserinfoChanged: 0 n\\Ann\\t\\0\\model\\sarge/default\\hmodel\\sarge\\c1\\4\n";
  log += "  0:01 ClientBegin: 0\n";
  log +=
      "  0:02 ClientUserinfoChanged: 1 n\\Bo\\t\\0\\model\\visor/default\\hmodel\\visor\\c1\\4\n";
  log += "  0:02 ClientBegin: 1\n";
  if (n % 3 == 0) {
    log += "  0:03 ClientUserinfoChanged: 2 n\\" + server +
           "Regular\\t\\0\\model\\xaero\\hmodel\\xaero\\c1\\4\n";
    log += "  0:03 ClientBegin: 2\n";
    log += "  1:10 Kill: 2 0 7: " + server + "Regular killed Ann by MOD_ROCKET_SPLASH\n";
  }
  // Its kill times are its own, so that its lines are too.
  char kill[96];
  std::snprintf(kill, sizeof kill, "  %d:%02d Kill: 0 1 10: Ann killed Bo by MOD_RAILGUN\n",
                2 + n / 60, n % 60);
  log += kill;
  log += "  9:00 Kill: 1 0 7: Bo killed Ann by MOD_ROCKET_SPLASH\n";
  log += "  9:30 ShutdownGame:\n";
  return log;
}

enum class Kind { kSqlite, kPostgres };

class CommunityStore : public testing::PgCluster {
 protected:
  // Starts a cluster only for PostgreSQL; its password is in the
  // environment of every run (and of this process's connections), never in
  // a zrp.cfg.
  void SetUpStore(Kind kind) {
    kind_ = kind;
    if (kind == Kind::kSqlite) {
      ScratchDir::SetUp();
    } else {
      PgCluster::SetUp();
      if (IsSkipped() || HasFatalFailure()) return;
      ::setenv("PGPASSWORD", testing::kSecret, 1);
    }
    if (testing::kUnderWine)
      GTEST_SKIP() << "the Windows program keeps its store in its own folder";
    if (kDosBuild) GTEST_SKIP() << "a community's folders are the Linux build's";
  }
  void TearDown() override {
    ::unsetenv("PGPASSWORD");
    PgCluster::TearDown();
  }

  // The STORE= of store `name`: an SQLite file in the test's folder, or a
  // database of the cluster (made here on first use).
  std::string Store(Kind kind, const std::string& name) {
    if (kind == Kind::kSqlite) return (dir() / (name + ".DB")).string();
    if (!made_.count(name)) {
      store::PgDb server(Connection());
      server.Exec(("CREATE DATABASE " + name).c_str());
      made_.insert(name);
    }
    return "host=" + dir().string() + " dbname=" + name + " user=zrp";
  }
  std::unique_ptr<store::Db> Open(Kind kind, const std::string& name) {
    if (kind == Kind::kSqlite) return std::make_unique<store::SqliteDb>(Store(kind, name));
    return std::make_unique<store::PgDb>(Store(kind, name));
  }

  // Server folder `server` under `root`, with an empty log, into `store`.
  fs::path Server(const fs::path& root, const std::string& server, const std::string& store) {
    const fs::path folder = root / server;
    fs::create_directories(folder / "LOGS");
    fs::create_directories(folder / "DB");
    WriteHostFile(folder / "zrp.cfg", TextLines({"LOCALDATABASE=TRUE", "SQLDATABASE=TRUE",
                                                 "FOLLOWLOG=TRUE", "STORE=" + store}));
    WriteHostFile(folder / "GAMES.LOG", "");
    return folder;
  }
  // The site folder `name` under `root` of `store`.
  fs::path Site(const fs::path& root, const std::string& name, const std::string& store) {
    const fs::path folder = root / name;
    fs::create_directories(folder / "LOGS");
    WriteHostFile(folder / "zrp.cfg", TextLines({"STORE=" + store, "SITESTYLE=MODERN"}));
    return folder;
  }
  static void Append(const fs::path& folder, const std::string& text) {
    WriteHostFile(folder / "GAMES.LOG", ReadHostFile(folder / "GAMES.LOG") + text);
  }
  // A run expected to succeed; the password nowhere in what it says.
  void RunOk(const fs::path& folder) {
    const testing::ProgramResult run = RunProgram(folder);
    EXPECT_EQ(run.exitCode, 0) << folder << "\n" << run.output << run.errors;
    NoSecret(run);
  }
  static void NoSecret(const testing::ProgramResult& run) {
    EXPECT_EQ(run.output.find(testing::kSecret), std::string::npos) << run.output;
    EXPECT_EQ(run.errors.find(testing::kSecret), std::string::npos) << run.errors;
  }
  static testing::FileTree Pages(const fs::path& site) {
    testing::FileTree files;
    for (const std::string& file : testing::ListTree(site / "LOGS")) {
      files[file] = ReadHostFile(site / "LOGS" / file);
    }
    return files;
  }

  Kind kind_ = Kind::kSqlite;

 private:
  std::set<std::string> made_;
};

class CommunityUnderFaults : public CommunityStore, public ::testing::WithParamInterface<Kind> {
 protected:
  void SetUp() override { SetUpStore(GetParam()); }
};

// Each server's games in its own order, with what makes each one itself.
std::vector<std::string> StoredGames(store::Db& db) {
  return Rows(db,
              "SELECT server_key, server_game, map, line_digest, (SELECT count(*) FROM "
              "game_players p WHERE p.game_number = g.game_number), (SELECT count(*) FROM kills k "
              "WHERE k.game_number = g.game_number) FROM games g ORDER BY server_key, server_game");
}

TEST_P(CommunityUnderFaults, EveryGameIsStoredOnceAndTheSiteIsAFreshBuildsSite) {
  const Kind kind = GetParam();
  const std::string store = Store(kind, "community");
  std::vector<fs::path> folders;
  for (const std::string& server : kServers) folders.push_back(Server(dir(), server, store));
  const fs::path site = Site(dir(), "site", store);

  // A fixed seed: a failure is seen again as it was.
  const unsigned seed = 20250225u;
  RecordProperty("seed", static_cast<int>(seed));
  std::mt19937 random(seed);
  // Per round the games that each log grows by; in the round marked "away"
  // the database server is down (PostgreSQL only).
  const int growth[] = {3, 25, 1, 0, 12, 30};
  const int awayRound = 3;
  std::vector<int> written(kServers.size(), 0);
  int killed = 0;
  for (int round = 0; round < static_cast<int>(std::size(growth)); ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    for (std::size_t s = 0; s < kServers.size(); ++s) {
      std::string text;
      for (int g = 0; g < growth[round]; ++g) text += Game(kServers[s], ++written[s]);
      Append(folders[s], text);
    }
    const bool away = kind == Kind::kPostgres && round == awayRound;
    if (away) Stop();
    // The four servers' runs and the site's, at once; about half of them
    // killed at a random moment of their first tenth of a second.
    std::vector<fs::path> targets = folders;
    targets.push_back(site);
    std::vector<long> kills;
    for (std::size_t r = 0; r < targets.size(); ++r) {
      kills.push_back(random() % 2 ? static_cast<long>(random() % 100000) : -1);
    }
    std::vector<testing::ProgramResult> results(targets.size());
    std::vector<std::thread> runs;
    for (std::size_t r = 0; r < targets.size(); ++r) {
      runs.emplace_back([&, r] {
        results[r] = kills[r] < 0 ? RunProgram(targets[r])
                                  : testing::RunProgramKilledAfter(
                                        targets[r], std::chrono::microseconds(kills[r]));
      });
    }
    for (std::thread& run : runs) run.join();
    for (std::size_t r = 0; r < targets.size(); ++r) {
      const testing::ProgramResult& result = results[r];
      NoSecret(result);
      killed += result.exitCode == -1;
      if (away && result.exitCode != -1) {
        EXPECT_EQ(result.exitCode, RunStop::kTempFailExit) << targets[r] << "\n" << result.output;
        EXPECT_NE(result.output.find("the database server cannot be reached"), std::string::npos)
            << result.output;
        continue;
      }
      EXPECT_TRUE(result.exitCode == 0 || result.exitCode == RunStop::kTempFailExit ||
                  result.exitCode == -1)
          << targets[r] << " exit " << result.exitCode << "\n"
          << result.output << result.errors;
    }
    if (kind == Kind::kPostgres) {
      // Stopped at once (as a crash would) and started again.
      if (!away) Stop();
      Start();
    }
  }
  RecordProperty("killed_runs", killed);
  // A last run of each folder takes what a busy or killed one left.
  for (const fs::path& folder : folders) RunOk(folder);
  RunOk(site);

  // Single runs over the four finished logs, into a store of their own.
  const std::string single = Store(kind, "single");
  const fs::path singleRoot = dir() / "single";
  for (std::size_t s = 0; s < kServers.size(); ++s) {
    const fs::path folder = Server(singleRoot, kServers[s], single);
    WriteHostFile(folder / "GAMES.LOG", ReadHostFile(folders[s] / "GAMES.LOG"));
    RunOk(folder);
  }

  std::unique_ptr<store::Db> db = Open(kind, "community");
  std::unique_ptr<store::Db> reference = Open(kind, "single");
  const std::vector<std::string> games = StoredGames(*db);
  int all = 0;
  for (int n : written) all += n;
  ASSERT_EQ(games.size(), static_cast<std::size_t>(all));
  EXPECT_EQ(games, StoredGames(*reference));
  EXPECT_EQ(testing::One(*db, "SELECT count(DISTINCT line_digest) FROM games"),
            std::to_string(all));
  for (std::size_t s = 0; s < kServers.size(); ++s) {
    EXPECT_EQ(testing::One(*db,
                           "SELECT count(*), min(server_game), max(server_game) FROM games "
                           "WHERE server_key = '" +
                               kServers[s] + "'"),
              std::to_string(written[s]) + "|1|" + std::to_string(written[s]))
        << kServers[s];
  }
  EXPECT_EQ(Rows(*db, "SELECT key FROM players ORDER BY key"), Rows(*reference,
                                                                    "SELECT key FROM "
                                                                    "players ORDER BY "
                                                                    "key"));

  // The site built through the faults is the site of a fresh build.
  const fs::path fresh = Site(dir(), "fresh", store);
  RunOk(fresh);
  const testing::FileTree pages = Pages(site);
  EXPECT_GT(pages.size(), static_cast<std::size_t>(all));
  testing::ExpectSameFiles(Pages(fresh), pages, "the site built through the faults");
}

INSTANTIATE_TEST_SUITE_P(Stores, CommunityUnderFaults,
                         ::testing::Values(Kind::kSqlite, Kind::kPostgres),
                         [](const ::testing::TestParamInfo<Kind>& param) {
                           return param.param == Kind::kSqlite ? "Sqlite" : "Postgres";
                         });

class CommunityOnBothStores : public CommunityStore {
 protected:
  void SetUp() override { SetUpStore(Kind::kPostgres); }
};

// The same four servers' games, stored by the same runs into SQLite and
// into PostgreSQL: the community sites (with their JSON) are byte for byte
// the same.
TEST_F(CommunityOnBothStores, TheSameGamesMakeTheSameSite) {
  std::vector<testing::FileTree> sites;
  for (Kind kind : {Kind::kSqlite, Kind::kPostgres}) {
    const std::string store = Store(kind, "same");
    const fs::path root = dir() / (kind == Kind::kSqlite ? "on-file" : "on-server");
    std::vector<fs::path> folders;
    for (const std::string& server : kServers) folders.push_back(Server(root, server, store));
    // Two runs of each server, in turn: the rows of the servers interleave.
    for (int part = 0; part < 2; ++part) {
      for (std::size_t s = 0; s < kServers.size(); ++s) {
        std::string text;
        for (int g = 1; g <= 4 + static_cast<int>(s) * 3; ++g) {
          text += Game(kServers[s], part * 100 + g);
        }
        Append(folders[s], text);
        RunOk(folders[s]);
      }
    }
    const fs::path site = Site(root, "site", store);
    WriteHostFile(site / "zrp.cfg",
                  TextLines({"STORE=" + store, "SITESTYLE=MODERN", "SITEJSON=TRUE"}));
    RunOk(site);
    sites.push_back(Pages(site));
  }
  EXPECT_GT(sites[0].size(), 50u);
  testing::ExpectSameFiles(sites[0], sites[1], "the site from PostgreSQL");
}

}  // namespace
}  // namespace zrp
