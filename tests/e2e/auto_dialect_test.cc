// LOGDIALECT=AUTO on baseq3 logs: the games it finds are the classic
// reading's, boundaries included (a tournament goes on through the restarts
// of its warm-up and ends at its Warmup: line), so the pages are the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "dialect/dialect_reader.h"
#include "e2e/program_runner.h"
#include "game_writer.h"
#include "log_out.h"
#include "platform/run_stop.h"
#include "random.h"
#include "store/sqlite_db.h"
#include "store_test_support.h"
#include "test_support.h"
#include "vocabulary.h"

namespace zrp {
namespace {

namespace fs = std::filesystem;
using testing::ListTree;
using testing::ReadHostFile;
using testing::RunProgram;
using testing::ScratchDir;
using testing::WriteHostFile;

// A page of the site as two runs can share it: the time it was made is left
// out (the two runs may fall in different minutes).
std::string Page(const fs::path& file) {
  static const std::regex kMade("Stats created @ [^<]*<");
  return std::regex_replace(ReadHostFile(file), kMade, "Stats created @ <");
}

class AutoOnBaseq3 : public ScratchDir {
 protected:
  // Runs the program on `log` in a folder of its own with `dialect`; the
  // folder of its site.
  // `expectedExit` -1: any exit. With `store`, the games go to the store
  // (and the games database), and the run's folder is returned.
  fs::path Run(const std::string& log, const char* dialect, int expectedExit, bool store = false) {
    fs::path run = dir() / dialect;
    fs::remove_all(run);
    fs::create_directories(run / "LOGS");
    fs::create_directories(run / "DB");
    WriteHostFile(run / "GAMES.LOG", log);
    const std::string dialectLine = std::string("LOGDIALECT=") + dialect;
    WriteHostFile(run / "zrp.cfg",
                  store ? testing::TextLines({"LOGACTION=NONE", dialectLine, "LOCALDATABASE=TRUE",
                                              "SQLDATABASE=TRUE"})
                        : testing::TextLines({"LOGACTION=NONE", dialectLine}));
    auto result = RunProgram(run);
    lastExit_ = result.exitCode;
    if (expectedExit >= 0) {
      EXPECT_EQ(result.exitCode, expectedExit) << dialect << "\n" << result.output;
    }
    return store ? run : run / "LOGS";
  }
  int lastExit_ = -1;  // of the last run
};

// The games of a generated log, one in four a tournament, half of those with
// a restart of the map after the warm-up.
std::string GeneratedLog(fs::path file, int games) {
  using namespace bench;
  std::FILE* out = std::fopen(file.string().c_str(), "wb");
  EXPECT_NE(out, nullptr);
  {
    Rng rng(25);
    Server server{Any(rng, kHostNames), Any(rng, kVersions), rng.Chance(0.5)};
    LogOut log(out);
    GameWriter writer(rng, log, server);
    // Each map restarts the level clock: AUTO counts a game's times from its
    // start line, which the pages show alike only then.
    for (int g = 0; g < games; ++g) writer.Write(0);
  }
  std::fclose(out);
  return ReadHostFile(file);
}

TEST_F(AutoOnBaseq3, GeneratedLogWithTournamentsGivesTheSamePages) {
  std::string log = GeneratedLog(dir() / "generated.log", 120);
  // The log holds what the test is about: tournaments, restarted ones too.
  ASSERT_NE(log.find("\\g_gametype\\1"), std::string::npos);
  ASSERT_NE(log.find("Warmup:"), std::string::npos);
  fs::path classic = Run(log, "BASEQ3", 0);
  fs::path automatic = Run(log, "AUTO", 0);
  std::vector<std::string> files = ListTree(classic);
  ASSERT_EQ(ListTree(automatic), files);
  ASSERT_GT(files.size(), 120u);
  for (const std::string& file : files) {
    EXPECT_EQ(Page(automatic / file), Page(classic / file)) << file;
  }
}

// Whether AUTO reads every game of `log` by the classic rules: no start line
// names a game of other rules, and the stamps are minutes and seconds.
bool ReadByTheClassicRules(const std::string& log) {
  DialectReader reader(LogDialect::kAuto);
  std::int32_t number = 0;
  bool any = false;
  for (std::size_t at = 0; at < log.size();) {
    std::size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    std::string_view line(log.data() + at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    reader.Feed(line, ++number);
    while (const LogEvent* event = reader.Next()) {
      if (event->word != EventWord::kInitGame) continue;
      if (reader.rules() != GameRules::kClassic) return false;
      any = true;
    }
    at = end + 1;
  }
  return any;
}

// A stored game: its lines, and what it is (map, type, each slot's player,
// team, kills and deaths).
struct StoredGame {
  long first = 0, last = 0;
  std::string what;
};

std::vector<StoredGame> StoredGames(const fs::path& folder) {
  store::SqliteDb db((folder / "DB" / "STORE.DB").string());
  std::vector<StoredGame> games;
  for (const std::string& row : testing::Rows(
           db,
           "SELECT g.first_line, g.last_line, g.map || '|' || g.game_type || '|' || "
           "IFNULL((SELECT group_concat(slot || ' ' || name || ' ' || team || ' ' || kills || ' ' "
           "|| deaths, ', ') FROM (SELECT * FROM game_players p WHERE p.game_number = "
           "g.game_number ORDER BY slot)), '') FROM games g ORDER BY g.game_number")) {
    StoredGame game;
    std::size_t bar = row.find('|');
    std::size_t second = row.find('|', bar + 1);
    game.first = std::stol(row.substr(0, bar));
    game.last = std::stol(row.substr(bar + 1, second - bar - 1));
    game.what = row.substr(second + 1);
    games.push_back(game);
  }
  return games;
}

// Every real log whose games AUTO reads by the classic rules (a log of any
// other kind is passed over). Where the classic run reads it to the end, AUTO
// finds the same games: each classic game ends at the same line in AUTO, as
// the same game (map, type, players) when it begins there too. AUTO may only
// split a classic game where a server's crash cut it (the classic reading
// goes on with the next start line, AUTO ends the game there): a game of
// AUTO that ends at no classic game's end lies within one. Where the classic
// run stops at an internal error, AUTO reads on, and the pages of every game
// that the classic run wrote are the same.
TEST_F(AutoOnBaseq3, EveryRealBaseq3LogGivesTheClassicGames) {
  const std::vector<std::string> names = testing::RealLogNames();
  if (names.empty()) GTEST_SKIP() << "the real logs are not there";
  int compared = 0;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string log = ReadHostFile(testing::RealLogsDir() / name);
    if (!ReadByTheClassicRules(log)) continue;
    ++compared;
    fs::path classic = Run(log, "BASEQ3", -1, true);
    const int classicExit = lastExit_;
    fs::path automatic = Run(log, "AUTO", 0, true);
    if (classicExit == 0) {
      const std::vector<StoredGame> classicGames = StoredGames(classic);
      const std::vector<StoredGame> autoGames = StoredGames(automatic);
      for (const StoredGame& game : classicGames) {
        auto same = std::find_if(autoGames.begin(), autoGames.end(),
                                 [&](const StoredGame& g) { return g.last == game.last; });
        ASSERT_NE(same, autoGames.end()) << "no game of AUTO ends at line " << game.last;
        EXPECT_GE(same->first, game.first) << game.last;
        if (same->first == game.first) {
          EXPECT_EQ(same->what, game.what) << game.last;
        }
      }
      for (const StoredGame& game : autoGames) {
        bool ends = std::any_of(classicGames.begin(), classicGames.end(),
                                [&](const StoredGame& g) { return g.last == game.last; });
        bool within = std::any_of(
            classicGames.begin(), classicGames.end(),
            [&](const StoredGame& g) { return g.first <= game.first && game.last < g.last; });
        EXPECT_TRUE(ends || within) << "AUTO's game of lines " << game.first << "-" << game.last;
      }
      continue;
    }
    // The classic run stopped: the pages of the games it wrote.
    classic = Run(log, "BASEQ3", RunStop::kInternalExit);
    automatic = Run(log, "AUTO", 0);
    std::vector<std::string> files = ListTree(classic);
    std::set<std::string> autoFiles;
    for (const std::string& file : ListTree(automatic)) autoFiles.insert(file);
    for (const std::string& file : files) {
      if (file.find('/') == std::string::npos) continue;  // the index pages
      ASSERT_TRUE(autoFiles.count(file)) << file;
      EXPECT_EQ(Page(automatic / file), Page(classic / file)) << file;
    }
  }
  // The folder holds baseq3 logs, of tournaments too.
  EXPECT_GE(compared, 3);
}

// A real log of baseq3 tournaments with no Warmup: line: the classic run
// stops at a later game's score lines (it never ends the tournament); AUTO
// ends each match at the end line after its Exit:, so its warm-up is no game
// of its own, and reads on to the log's end.
// A server whose clock has run past 1092:15 (four-digit minutes, no blank
// after them, as such servers write): AUTO counts the game from its start
// line, so it lasts its 15 minutes; the classic columns read it as they
// always have.
TEST_F(AutoOnBaseq3, FourDigitMinuteStampsGiveTheGamesOwnLength) {
  const std::string log = testing::TextLines({
      "1092:20InitGame: \\sv_hostname\\Clock\\g_gametype\\0\\mapname\\q3dm1\\fraglimit\\20"
      "\\timelimit\\15\\gamename\\baseq3",
      "1092:25ClientConnect: 0",
      "1092:25ClientUserinfoChanged: 0 n\\Alpha\\t\\0",
      "1092:25ClientBegin: 0",
      "1092:30ClientConnect: 1",
      "1092:30ClientUserinfoChanged: 1 n\\Bravo\\t\\0",
      "1092:30ClientBegin: 1",
      "1100:05Kill: 0 1 7: Alpha killed Bravo by MOD_ROCKET",
      "1107:20Exit: Timelimit hit.",
      "1107:25ShutdownGame:",
  });
  const char* kGame = "SELECT start_time || ' ' || end_time || ' ' || duration_minutes FROM games";
  {
    store::SqliteDb db((Run(log, "AUTO", 0, true) / "DB" / "STORE.DB").string());
    EXPECT_EQ(testing::One(db, kGame), "0 905 15");
  }
  {
    store::SqliteDb db((Run(log, "BASEQ3", 0, true) / "DB" / "STORE.DB").string());
    EXPECT_EQ(testing::One(db, kGame), "6540 6600 1");
  }
}

TEST_F(AutoOnBaseq3, RealTournamentLogWithoutWarmupLinesEndsEachMatch) {
  fs::path path = testing::RealLogsDir() / "q111-win-ffa-ctf-tourney.log";
  if (!fs::exists(path)) GTEST_SKIP() << "the real logs are not there";
  fs::path automatic = Run(ReadHostFile(path), "AUTO", 0, true);
  store::SqliteDb db((automatic / "DB" / "STORE.DB").string());
  // The 18 matches on q3tourney1 and the warm-up that a change of map cut;
  // then the 5 games after them.
  EXPECT_EQ(testing::One(db, "SELECT count(*) FROM games WHERE map = 'Q3TOURNEY1'"), "19");
  EXPECT_EQ(testing::One(db, "SELECT count(*) FROM games"), "58");
  // Each match but the first (which had no warm-up) counts from the restart
  // that ended its warm-up.
  EXPECT_EQ(testing::One(db,
                         "SELECT count(*) FROM games WHERE map = 'Q3TOURNEY1' AND "
                         "start_time BETWEEN 19 AND 20 AND end_time > 58"),
            "17");
}

}  // namespace
}  // namespace zrp
