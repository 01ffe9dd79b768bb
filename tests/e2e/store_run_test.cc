// Whole runs with the store on (SQLDATABASE=TRUE), by the program of this
// test binary's build: the store holds every game of the games database with
// the totals of its pages, the kill events add up to those totals, games are
// imported from an existing games database, a store ahead of the database is
// cut back, and dates come from the log or from the run's clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "e2e/program_runner.h"
#include "model/tables.h"
#include "platform/build.h"
#include "platform/run_stop.h"
#include "store/store.h"
#include "store_test_support.h"
#include "test_support.h"

namespace zrp {
namespace {

namespace fs = std::filesystem;
using store::SqliteDb;
using store::Statement;
using testing::One;
using testing::ReadHostFile;
using testing::Rows;
using testing::RunProgram;
using testing::ScratchDir;
using testing::TextLines;
using testing::WriteHostFile;

fs::path GoldenRuns() {
  return fs::path(ZRP_SOURCE_DIR) / "tests" / "golden" / "database" / "runs";
}

// The player rows of every game's summary page: game number -> "slot|frags|
// kills|deaths|suicides" in page order (sorted here). A row without a name or
// a count is a slot that only a disconnect line named: the store keeps no
// player for it.
std::map<int, std::vector<std::string>> PageTotals(const fs::path& logs) {
  static const std::regex kRow(
      R"re(<a href="([0-9]+)D\.HTM" class="b">(.*?)</a></td><td class=w>(-?[0-9]+)</td><td class=w>(-?[0-9]+)</td><td class=w>(-?[0-9]+)</td><td class=w>(-?[0-9]+)</td>)re");
  std::map<int, std::vector<std::string>> games;
  if (!fs::exists(logs)) return games;
  for (const auto& entry : fs::directory_iterator(logs)) {
    const std::string dir = entry.path().filename().string();
    if (!entry.is_directory() || dir.size() != 12 || dir.substr(8) != ".LOG") continue;
    int number = std::stoi(dir.substr(0, 8));
    std::string page = ReadHostFile(entry.path() / "GLOBALS.HTM");
    std::vector<std::string>& rows = games[number];
    for (std::sregex_iterator it(page.begin(), page.end(), kRow), end; it != end; ++it) {
      const std::string counts =
          (*it)[3].str() + "|" + (*it)[4].str() + "|" + (*it)[5].str() + "|" + (*it)[6].str();
      if ((*it)[2].str().empty() && counts == "0|0|0|0") continue;
      rows.push_back((*it)[1].str() + "|" + counts);
    }
    std::sort(rows.begin(), rows.end());
  }
  return games;
}

std::map<int, std::vector<std::string>> StoreTotals(SqliteDb& db) {
  std::map<int, std::vector<std::string>> games;
  for (const std::string& number : Rows(db, "SELECT game_number FROM games")) {
    games[std::stoi(number)];
  }
  for (const std::string& row :
       Rows(db,
            "SELECT game_number, slot, kills - suicides, kills, deaths, suicides "
            "FROM game_players")) {
    std::size_t bar = row.find('|');
    games[std::stoi(row.substr(0, bar))].push_back(row.substr(bar + 1));
  }
  for (auto& [number, rows] : games) std::sort(rows.begin(), rows.end());
  return games;
}

// The kill events against the counters: per game and slot, the events that
// the model counts as kills, deaths and suicides; and per game, slot and
// means that the tables lack (rows above theirs), the events against the
// player's counters of it. Rows that differ.
std::vector<std::string> EventsThatDoNotAddUp(SqliteDb& db) {
  // Means of death below the first killing one (ModTable rows 1..7) count
  // as suicides whoever the killer.
  const std::string counted =
      "(killer_slot != victim_slot AND mod >= " + std::to_string(kFirstKillMod) + ")";
  const std::string table = std::to_string(kModCount);
  std::vector<std::string> foreign = Rows(db, R"sql(
    WITH c AS (
      SELECT gp.game_number AS g, gp.slot AS s, CAST(j.key AS INTEGER) AS m, j.value ->> 0 AS k,
             j.value ->> 1 AS d, j.value ->> 2 AS su
      FROM game_players gp, json_each(gp.mods) j WHERE CAST(j.key AS INTEGER) > )sql" +
                                                  table + R"sql()
    SELECT 'foreign', g, s, m, k, d, su FROM c WHERE (k, d, su) != (
      (SELECT count(*) FROM kills WHERE game_number = g AND mod = m AND killer_slot = s AND victim_slot != s),
      (SELECT count(*) FROM kills WHERE game_number = g AND mod = m AND victim_slot = s AND killer_slot != s),
      (SELECT count(*) FROM kills WHERE game_number = g AND mod = m AND victim_slot = s AND killer_slot = s)))sql");
  std::vector<std::string> rows = Rows(db, R"sql(
    WITH e AS (
      SELECT game_number, killer_slot, victim_slot,
             )sql" + counted + R"sql( AS counted
      FROM kills WHERE mod <= )sql" + table + R"sql()
    SELECT gp.game_number, gp.slot, gp.kills, gp.deaths, gp.suicides,
      (SELECT count(*) FROM e WHERE e.game_number = gp.game_number AND e.killer_slot = gp.slot AND counted),
      (SELECT count(*) FROM e WHERE e.game_number = gp.game_number AND e.victim_slot = gp.slot AND counted),
      (SELECT count(*) FROM e WHERE e.game_number = gp.game_number AND e.victim_slot = gp.slot AND NOT counted)
    FROM game_players gp JOIN games g USING (game_number)
    WHERE g.imported = 0 AND (gp.kills, gp.deaths, gp.suicides) !=
      ((SELECT count(*) FROM e WHERE e.game_number = gp.game_number AND e.killer_slot = gp.slot AND counted),
       (SELECT count(*) FROM e WHERE e.game_number = gp.game_number AND e.victim_slot = gp.slot AND counted),
       (SELECT count(*) FROM e WHERE e.game_number = gp.game_number AND e.victim_slot = gp.slot AND NOT counted)))sql");
  rows.insert(rows.end(), foreign.begin(), foreign.end());
  return rows;
}

std::string Config(std::initializer_list<std::string_view> lines) { return TextLines(lines); }

class StoreRun : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    fs::create_directories("LOGS");
    fs::create_directories("DB");
  }
};

class StoreRealLog : public StoreRun, public ::testing::WithParamInterface<std::string> {};

TEST_P(StoreRealLog, TheStoreHoldsTheTotalsOfThePagesAndTheKillEventsAddUp) {
  // The classic reading, and every mod's own dialect.
  for (std::string_view dialect : {"LOGDIALECT=BASEQ3", "LOGDIALECT=AUTO"}) {
    SCOPED_TRACE(dialect);
    fs::remove_all("DB");
    fs::remove_all("LOGS");
    fs::create_directories("DB");
    fs::create_directories("LOGS");
    WriteHostFile("GAMES.LOG", ReadHostFile(testing::RealLogsDir() / GetParam()));
    WriteHostFile("zrp.cfg",
                  Config({"LOCALDATABASE=TRUE", "SQLDATABASE=TRUE", "LOGACTION=NONE", dialect}));
    auto result = RunProgram(dir());
    SqliteDb db("DB/STORE.DB");
    if (result.exitCode != 0) {
      // A log that stops the run (see real_logs_test.cc): nothing is committed.
      EXPECT_EQ(result.exitCode, RunStop::kInternalExit) << result.output;
      EXPECT_EQ(One(db, "SELECT count(*) FROM games"), "0");
      continue;
    }
    std::map<int, std::vector<std::string>> pages = PageTotals(dir() / "LOGS");
    std::map<int, std::vector<std::string>> stored = StoreTotals(db);
    EXPECT_EQ(stored, pages);
    EXPECT_EQ(EventsThatDoNotAddUp(db), std::vector<std::string>{});
    // Every game has a date, or a date source that says why it has none.
    EXPECT_EQ(One(db,
                  "SELECT count(*) FROM games WHERE imported != 0 OR date_source IS NULL "
                  "OR (date IS NULL) != (date_source = 'late')"),
              "0");
    // No IP address anywhere: the tap takes only the keys it knows.
    EXPECT_EQ(
        One(db, "SELECT count(*) FROM players WHERE guid LIKE '%.%.%.%' OR key LIKE '%192.168.%'"),
        "0");
    RecordProperty(std::string(dialect.substr(11)) + "_games", static_cast<int>(stored.size()));
  }
}

// An Urban Terror log through the store: per stored game, its kill events,
// assists, flag events, capture times and rounds are those of its own lines,
// counted here apart from the program (rounds only in the modes that play
// them); the modern game pages show every assist, and the careers sum to the
// same count of kills of other players, assists, flag lines and rounds, with
// the best streak of any player in any game.
TEST_F(StoreRun, AnUrbanTerrorLogsOwnEventsAreStoredOnePerLine) {
  // The games' line numbers are those of the DOS build's working copy there.
  if (kDosBuild) GTEST_SKIP() << "the Linux build's count; the DOS build reads the same way";
  const std::string name = "urt43-ctf-ffa-gungame.log";
  if (!fs::exists(testing::RealLogsDir() / name))
    GTEST_SKIP() << "no real logs at " << testing::RealLogsDir();
  const std::string log = ReadHostFile(testing::RealLogsDir() / name);
  WriteHostFile("GAMES.LOG", log);
  // Every game in the careers: none is a practice game.
  WriteHostFile("zrp.cfg", Config({"LOCALDATABASE=TRUE", "SQLDATABASE=TRUE", "LOGACTION=NONE",
                                   "LOGDIALECT=AUTO", "SITESTYLE=MODERN", "MINHUMANS=0"}));
  auto result = RunProgram(dir());
  ASSERT_EQ(result.exitCode, 0) << result.output;
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The event word of a line: after the stamp and one blank.
  auto word = [](const std::string& line) {
    static const std::regex kStamp(R"(^ *[0-9]+:[0-9][0-9] ?)");
    std::smatch m;
    return std::regex_search(line, m, kStamp) ? line.substr(m.length()) : line;
  };
  SqliteDb db("DB/STORE.DB");
  int games = 0;
  long assists = 0;
  // Over every game: the kills of one player by another (a team change or a
  // kick is none; the world is no player), the flag lines, and the most
  // kills of one slot between two of its deaths.
  long killsOfOthers = 0, flagLines = 0;
  int bestStreak = 0;
  static const std::regex kKill(R"(^Kill: ([0-9]+) ([0-9]+) [0-9]+: .* by ([A-Z0-9_]+)$)");
  for (const std::string& row : Rows(db, "SELECT game_number, first_line, last_line FROM games")) {
    std::istringstream fields(row);
    std::string number, first, last;
    std::getline(fields, number, '|');
    std::getline(fields, first, '|');
    std::getline(fields, last, '|');
    long kills = 0, assist = 0, flags = 0, captures = 0, rounds = 0;
    bool playsRounds = false;
    std::map<std::string, int> run;
    for (long at = std::stol(first); at <= std::stol(last); ++at) {
      const std::string event = word(lines[static_cast<std::size_t>(at - 1)]);
      if (event.rfind("InitGame: ", 0) == 0) {
        std::smatch m;
        static const std::regex kType(R"(\\g_gametype\\([0-9]+))");
        int type = std::regex_search(event, m, kType) ? std::stoi(m[1]) : -1;
        playsRounds = type == 1 || type == 4 || type == 5 || type == 8 || type == 10;
      }
      kills += event.rfind("Kill: ", 0) == 0;
      assist += event.rfind("Assist: ", 0) == 0;
      flags += event.rfind("Flag: ", 0) == 0;
      captures += event.rfind("FlagCaptureTime: ", 0) == 0;
      rounds += playsRounds && event.rfind("InitRound: ", 0) == 0;
      std::smatch m;
      if (std::regex_match(event, m, kKill) && m[3] != "MOD_CHANGE_TEAM" &&
          m[3] != "UT_MOD_KICKED") {
        if (m[1] != m[2] && std::stoi(m[1]) < 64) {
          ++killsOfOthers;
          bestStreak = std::max(bestStreak, ++run[m[1]]);
        }
        run[m[2]] = 0;
      }
    }
    flagLines += flags;
    auto count = [&](const std::string& sql) {
      return std::stol(One(db, "SELECT count(*) FROM " + sql + " AND game_number = " + number));
    };
    SCOPED_TRACE("game " + number + " lines " + first + "-" + last);
    EXPECT_EQ(count("kills WHERE 1"), kills);
    EXPECT_EQ(count("assists WHERE 1"), assist);
    EXPECT_EQ(count("objective_events WHERE kind = 'flag' AND target LIKE 'team_CTF_%' AND "
                    "action != 'taken'"),
              flags);
    EXPECT_EQ(count("capture_times WHERE 1"), captures);
    EXPECT_EQ(count("rounds WHERE 1"), rounds);
    assists += assist;
    ++games;
  }
  EXPECT_GT(games, 0);
  EXPECT_GT(assists, 0);
  // The modern game pages show every stored assist, each in its player's row.
  static const std::regex kRow(
      R"re(<td class="n">([0-9]+)</td><td class="n">[0-9]+</td><td class="n">[^<]*</td><td class="n">[^<]*</td></tr>)re");
  long shown = 0;
  int pages = 0;
  for (const auto& entry : fs::directory_iterator("LOGS")) {
    if (!fs::exists(entry.path() / "GLOBALS.HTM")) continue;
    const std::string page = ReadHostFile(entry.path() / "GLOBALS.HTM");
    const std::size_t from = page.find("<h2>Assists and hits</h2>");
    if (from == std::string::npos) continue;
    ++pages;
    const std::string table = page.substr(from, page.find("</table>", from) - from);
    for (std::sregex_iterator it(table.begin(), table.end(), kRow), end; it != end; ++it)
      shown += std::stol((*it)[1]);
  }
  EXPECT_GT(pages, 0);
  EXPECT_EQ(shown, assists);

  // The careers' sums.
  auto card = [](const std::string& page, const std::string& label) {
    const std::string cell = "<li>" + label + "<b>";
    const std::size_t at = page.find(cell);
    return at == std::string::npos ? 0L : std::stol(page.substr(at + cell.size()));
  };
  long careerKills = 0, careerAssists = 0, careerFlags = 0, careerRounds = 0;
  int careerStreak = 0, careers = 0;
  static const std::regex kRoundsWon(R"(<li>Rounds won<b>([0-9]+) of)");
  for (const auto& entry : fs::directory_iterator("LOGS/PLAYERS")) {
    if (!entry.is_regular_file()) continue;  // a player's head-to-head pages
    const std::string page = ReadHostFile(entry.path());
    const std::size_t from = page.find("<h2>Urban Terror</h2>");
    if (from == std::string::npos) continue;
    const std::string section = page.substr(from);
    ++careers;
    careerKills += card(section, "Kills");
    careerAssists += card(section, "Assists");
    for (const char* action : {"dropped", "returned", "captured"})
      careerFlags += card(section, std::string("Flags ") + action);
    std::smatch m;
    if (std::regex_search(section, m, kRoundsWon)) careerRounds += std::stol(m[1]);
    careerStreak = std::max(careerStreak, static_cast<int>(card(section, "Best streak")));
  }
  EXPECT_GT(careers, 0);
  EXPECT_EQ(careerKills, killsOfOthers);
  EXPECT_EQ(careerAssists, assists);
  EXPECT_EQ(careerFlags, flagLines);
  EXPECT_EQ(careerStreak, bestStreak);
  // Rounds won only where a round named its winner (this log plays none:
  // its InitRound lines start its CTF games).
  EXPECT_EQ(careerRounds > 0, One(db,
                                  "SELECT count(*) FROM rounds WHERE winner IS NOT NULL OR "
                                  "winner_slot IS NOT NULL") != "0");
}

INSTANTIATE_TEST_SUITE_P(Logs, StoreRealLog, ::testing::ValuesIn(testing::RealLogNames()),
                         [](const auto& p) {
                           std::string name = p.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(StoreRealLog);

// The date of each game and where it came from, per log kind.
TEST_F(StoreRun, DatesComeFromTheLogOrFromTheRunsClock) {
  struct Case {
    const char* log;
    std::string firstDate;  // of game 1: date|source|approximate
    const char* dialect = "LOGDIALECT=BASEQ3";
  };
  const Case cases[] = {
      {"eplus23-q132e-ffa-bots.log", "2025-02-25 20:16:41|ServerTime|0"},
      {"openarena088-insta-ctf.log", "2012-06-17 06:45:24|g_timestamp|0"},
      // Read by the dialect layer, which hands the dates over.
      // (its warm-ups are no games there)
      {"osp103a-ioq3-ffa-lan.log", "2017-06-21 11:30:25|ServerTime|0", "LOGDIALECT=AUTO"},
      // 37 seconds of a log that is not followed: the run's clock does not
      // tell when they were.
      {"q130-tiny.log", "-|late|0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.log);
    if (!fs::exists(testing::RealLogsDir() / c.log)) GTEST_SKIP() << "no real logs";
    fs::remove_all("DB");
    fs::create_directories("DB");
    WriteHostFile("GAMES.LOG", ReadHostFile(testing::RealLogsDir() / c.log));
    // Games of 0 minutes too: the only game of q130-tiny.log lasts 37 seconds.
    WriteHostFile("zrp.cfg", Config({"LOCALDATABASE=TRUE", "SQLDATABASE=TRUE", "LOGACTION=NONE",
                                     "LOGZEROTIMES=TRUE", c.dialect}));
    auto result = RunProgram(dir(), {"SOURCE_DATE_EPOCH=1039097220", "TZ=UTC"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    SqliteDb db("DB/STORE.DB");
    EXPECT_EQ(
        One(db, "SELECT date, date_source, date_approximate FROM games WHERE game_number = 1"),
        c.firstDate);
    EXPECT_EQ(One(db, "SELECT count(DISTINCT date_source) FROM games"), "1");
    EXPECT_EQ(One(db, "SELECT read_at FROM logs"), "2002-12-05 14:07");
  }
  // Followed as it is written, the same game is dated by the run's clock.
  fs::remove_all("DB");
  fs::create_directories("DB");
  WriteHostFile("GAMES.LOG", ReadHostFile(testing::RealLogsDir() / "q130-tiny.log"));
  WriteHostFile("zrp.cfg", Config({"LOCALDATABASE=TRUE", "SQLDATABASE=TRUE", "LOGACTION=NONE",
                                   "LOGZEROTIMES=TRUE", "FOLLOWLOG=TRUE"}));
  {
    auto result = RunProgram(dir());
    ASSERT_EQ(result.exitCode, 0) << result.output;
    SqliteDb db("DB/STORE.DB");
    EXPECT_EQ(One(db,
                  "SELECT date_source || '|' || date_approximate || '|' || length(date) "
                  "FROM games WHERE game_number = 1"),
              "run|1|19");
  }
  // The OpenArena log with Unix times in front of its lines: its games have
  // the (UTC) time of their start lines, the first date the dialect gives.
  fs::remove_all("DB");
  fs::create_directories("DB");
  WriteHostFile("GAMES.LOG",
                ReadHostFile(testing::RealLogsDir() / "oa-svn2224-epoch-ffa-ctf-taitems.log"));
  WriteHostFile("zrp.cfg", Config({"LOCALDATABASE=TRUE", "SQLDATABASE=TRUE", "LOGACTION=NONE",
                                   "LOGDIALECT=AUTO", "SITESTYLE=MODERN"}));
  ASSERT_EQ(RunProgram(dir()).exitCode, 0);
  {
    SqliteDb db("DB/STORE.DB");
    EXPECT_NE(One(db,
                  "SELECT count(*) FROM games WHERE date_source = 'epoch' "
                  "AND date LIKE '2012-05-16 %'"),
              "0");
    // The log begins inside a game: that game's clock and date come from
    // its first line (1337163159), its end line is 323 seconds later, its
    // Exit: line 317: it was played until then, and its stays end there.
    EXPECT_EQ(One(db,
                  "SELECT date, date_source, start_time, end_time, duration_minutes, "
                  "length_seconds FROM games WHERE game_number = 1"),
              "2012-05-16 10:12:39|epoch|0|323|5|317");
    EXPECT_EQ(One(db, "SELECT count(*) FROM games WHERE date_source <> 'epoch'"), "0");
    EXPECT_EQ(One(db, "SELECT max(leave_time) FROM game_players WHERE game_number = 1"), "317");
  }
  // Every e+ game has the date of the ServerTime line after its start.
  WriteHostFile("GAMES.LOG", ReadHostFile(testing::RealLogsDir() / "eplus23-q132e-ffa-bots.log"));
  fs::remove_all("DB");
  fs::create_directories("DB");
  WriteHostFile("zrp.cfg", Config({"LOCALDATABASE=TRUE", "SQLDATABASE=TRUE", "LOGACTION=NONE"}));
  ASSERT_EQ(RunProgram(dir()).exitCode, 0);
  SqliteDb db("DB/STORE.DB");
  std::vector<std::string> dates = Rows(db, "SELECT date FROM games ORDER BY game_number");
  std::vector<std::string> lines;
  static const std::regex kServerTime(R"(ServerTime: (\d{4})(\d\d)(\d\d)(\d\d)(\d\d)(\d\d) )");
  std::string log = ReadHostFile("GAMES.LOG");
  for (std::sregex_iterator it(log.begin(), log.end(), kServerTime), end; it != end; ++it) {
    const auto& m = *it;
    lines.push_back(m[1].str() + "-" + m[2].str() + "-" + m[3].str() + " " + m[4].str() + ":" +
                    m[5].str() + ":" + m[6].str());
  }
  ASSERT_FALSE(dates.empty());
  for (const std::string& date : dates) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), date), lines.end()) << date;
  }
}

// An existing site turns the store on: the games of GAMES.QDB come in,
// marked imported, with the totals of their pages; the next log's games
// follow them with numbers of their own.
TEST_F(StoreRun, AnExistingGamesDatabaseIsImportedAndThenFollowed) {
  WriteHostFile("GAMES.LOG", ReadHostFile(GoldenRuns() / "1" / "GAMES.LOG"));
  WriteHostFile("zrp.cfg", Config({"LOCALDATABASE=TRUE", "PROCESSCHATLOGS=TRUE"}));
  auto first = RunProgram(dir());
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_FALSE(fs::exists("DB/STORE.DB")) << "the store is off by default";

  WriteHostFile("zrp.cfg", Config({"LOGFILE=GAMES.LOG", "LOCALDATABASE=TRUE",
                                   "PROCESSCHATLOGS=TRUE", "SQLDATABASE=TRUE"}));
  auto second = RunProgram(dir());  // no log: a rebuild-only run
  ASSERT_EQ(second.exitCode, 0) << second.output;
  {
    SqliteDb db("DB/STORE.DB");
    EXPECT_EQ(Rows(db, "SELECT game_number, imported, date, log_id FROM games"),
              (std::vector<std::string>{"1|1|-|-", "2|1|-|-"}));
    EXPECT_EQ(One(db, "SELECT count(*) FROM kills"), "0");
    EXPECT_EQ(StoreTotals(db), PageTotals(dir() / "LOGS"));
  }

  WriteHostFile("GAMES.LOG", ReadHostFile(GoldenRuns() / "2" / "GAMES.LOG"));
  auto third = RunProgram(dir());
  ASSERT_EQ(third.exitCode, 0) << third.output;
  SqliteDb db("DB/STORE.DB");
  EXPECT_EQ(Rows(db, "SELECT game_number, imported, log_id FROM games"),
            (std::vector<std::string>{"1|1|-", "2|1|-", "3|0|1"}));
  EXPECT_EQ(StoreTotals(db), PageTotals(dir() / "LOGS"));
  EXPECT_EQ(One(db, "SELECT date_source FROM games WHERE game_number = 3"), "late");
}

// Games in the store beyond GAMES.QDB's count were never committed there (a
// run stopped between the two commits): the next run deletes them, and a
// store that is behind is filled again.
TEST_F(StoreRun, TheStoreFollowsTheCountOfTheGamesDatabase) {
  WriteHostFile("GAMES.LOG", ReadHostFile(GoldenRuns() / "1" / "GAMES.LOG"));
  WriteHostFile("zrp.cfg", Config({"LOGFILE=GAMES.LOG", "LOCALDATABASE=TRUE", "SQLDATABASE=TRUE"}));
  ASSERT_EQ(RunProgram(dir()).exitCode, 0);
  {
    store::Store store("DB/STORE.DB");
    GameRecord game;
    ResetGame(game);
    game.mapName = "uncommitted";
    game.players[0].inUse = 1;
    game.players[0].name = "Ghost";
    store.AddGame(game, 3, nullptr, std::nullopt);
    store.AddGame(game, 4, nullptr, std::nullopt);
    store.db().Exec("DELETE FROM games WHERE game_number = 2");
  }
  auto result = RunProgram(dir());
  ASSERT_EQ(result.exitCode, 0) << result.output;
  SqliteDb db("DB/STORE.DB");
  EXPECT_EQ(Rows(db, "SELECT game_number, map, imported FROM games"),
            (std::vector<std::string>{"1|q3dm7|0", "2|q3ctf1|1"}));
  EXPECT_EQ(One(db, "SELECT count(*) FROM players WHERE name = 'Ghost'"), "0");
}

// The store is the fuller record: a GAMES.QDB that is gone is written again
// from it (the same bytes, the same pages), never the store cut back to an
// empty count; the advice for a damaged one says that moving it away loses
// nothing.
TEST_F(StoreRun, AMissingGamesDatabaseIsWrittenAgainFromTheStore) {
  WriteHostFile("GAMES.LOG", ReadHostFile(GoldenRuns() / "1" / "GAMES.LOG"));
  WriteHostFile("zrp.cfg", Config({"LOGFILE=GAMES.LOG", "LOCALDATABASE=TRUE", "SQLDATABASE=TRUE",
                                   "LOGACTION=KILL"}));
  ASSERT_EQ(RunProgram(dir()).exitCode, 0);
  ASSERT_FALSE(fs::exists("GAMES.LOG"));
  const std::string database = ReadHostFile("DB/GAMES.QDB");
  auto pages = testing::WorkingTree();

  std::string damaged = database;
  damaged[0] = static_cast<char>(damaged[0] ^ 0x55);
  WriteHostFile("DB/GAMES.QDB", damaged);
  auto refused = RunProgram(dir());
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_NE(refused.output.find("please delete \"DB\\GAMES.QDB\""), std::string::npos)
      << refused.output;
  // In the build's own spelling of the paths.
  const std::string folder = std::string("DB") + Flavor::Native().separator;
  EXPECT_NE(
      refused.errors.find("hint: " + folder + "STORE.DB keeps every stored game: move " + folder +
                          "GAMES.QDB away, and the next run (with SQLDATABASE=TRUE) writes "
                          "it again from the store\n"),
      std::string::npos)
      << refused.errors;

  fs::remove("DB/GAMES.QDB");
  auto rebuilt = RunProgram(dir());
  ASSERT_EQ(rebuilt.exitCode, 0) << rebuilt.output;
  EXPECT_NE(
      rebuilt.output.find(
          folder + "GAMES.QDB is missing: it is written again from the 2 games of the store.\n"),
      std::string::npos)
      << rebuilt.output;
  EXPECT_EQ(ReadHostFile("DB/GAMES.QDB"), database);
  auto now = testing::WorkingTree();
  pages.erase("DB/STORE.DB");
  now.erase("DB/STORE.DB");
  EXPECT_EQ(now, pages);

  // And the next log's games go on from there.
  WriteHostFile("GAMES.LOG", ReadHostFile(GoldenRuns() / "2" / "GAMES.LOG"));
  ASSERT_EQ(RunProgram(dir()).exitCode, 0);
  SqliteDb db("DB/STORE.DB");
  EXPECT_EQ(One(db, "SELECT count(*) FROM games"), "3");
}

// The store is checked after a run that did not close it (its write-ahead
// log left) and on --rebuild. A damaged one stops the run with what to do,
// before anything is stored; doing it (the store moved away) gives a new
// store from the games database. A sound one passes the check.
TEST_F(StoreRun, ADamagedStoreStopsTheRunWhereItIsChecked) {
  const std::string sep = kDosBuild ? "\\" : "/";
  const std::string store = "DB" + sep + "STORE.DB";
  const std::string expected =
      "The store " + store + " is damaged; nothing was stored.\n" + "Its check found: ";
  const std::string hint = "Move " + store +
                           " away and run again: a new store is made from the games database "
                           "(without the kill events and chat of the old one).\n";
  struct Case {
    const char* name;
    bool rebuild;  // else the write-ahead log of a run that did not close the store is left
    bool damaged;
  } cases[] = {
      {"left open, sound", false, false},
      {"rebuild, sound", true, false},
      {"left open, damaged", false, true},
      {"rebuild, damaged", true, true},
  };
  const std::string config =
      Config({"LOGFILE=GAMES.LOG", "LOCALDATABASE=TRUE", "SQLDATABASE=TRUE", ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("DB");
    fs::remove_all("LOGS");
    fs::create_directories("LOGS");
    fs::create_directories("DB");
    WriteHostFile("zrp.cfg", config);
    WriteHostFile("GAMES.LOG", ReadHostFile(GoldenRuns() / "1" / "GAMES.LOG"));
    ASSERT_EQ(RunProgram(dir()).exitCode, 0);
    const std::string games = ReadHostFile("DB/GAMES.QDB");
    if (c.damaged) {
      // Every byte of the store's second page (a root page of its tables).
      std::string bytes = ReadHostFile("DB/STORE.DB");
      const std::size_t page =
          static_cast<unsigned char>(bytes[16]) << 8 | static_cast<unsigned char>(bytes[17]);
      ASSERT_GE(bytes.size(), 2 * page);
      for (std::size_t k = page; k < 2 * page; ++k) bytes[k] = static_cast<char>(0xA5);
      WriteHostFile("DB/STORE.DB", bytes);
    }
    if (!c.rebuild) WriteHostFile("DB/STORE.DB-wal", "");
    WriteHostFile("GAMES.LOG", ReadHostFile(GoldenRuns() / "2" / "GAMES.LOG"));
    const testing::InProcessOutcome run = testing::RunInProcess(Flavor::Native(), c.rebuild);
    if (!c.damaged) {
      EXPECT_EQ(run.code, 0) << run.output;
      continue;
    }
    EXPECT_EQ(run.code, RunStop::kInternalExit) << run.output;
    const std::size_t at = run.output.find(expected);
    ASSERT_NE(at, std::string::npos) << run.output;
    EXPECT_NE(run.output.find(hint, at), std::string::npos) << run.output;
    EXPECT_EQ(ReadHostFile("DB/GAMES.QDB"), games);
    EXPECT_TRUE(fs::exists("GAMES.LOG"));

    fs::rename("DB/STORE.DB", "DB/STORE.OLD");
    fs::remove("DB/STORE.DB-wal");
    const testing::InProcessOutcome after = testing::RunInProcess(Flavor::Native(), false);
    EXPECT_EQ(after.code, 0) << after.output;
    SqliteDb db("DB/STORE.DB");
    EXPECT_EQ(One(db, "SELECT count(*) FROM games"), "3");
  }
}

TEST_F(StoreRun, TheStoreNeedsTheGamesDatabase) {
  WriteHostFile("GAMES.LOG", ReadHostFile(GoldenRuns() / "1" / "GAMES.LOG"));
  WriteHostFile("zrp.cfg", Config({"; no database", "SQLDATABASE=TRUE"}));
  auto result = RunProgram(dir());
  EXPECT_EQ(result.exitCode, RunStop::kConfigExit);
  EXPECT_NE(
      result.output.find("Config error, line 2:\nSQLDATABASE=TRUE needs LOCALDATABASE=TRUE!\n"),
      std::string::npos)
      << result.output;
  EXPECT_FALSE(fs::exists("DB/STORE.DB"));
}

// Each game's byte range in its log: the bytes from first_byte to last_byte
// are its lines first_line to last_line, line ends included, and the log row
// names the file (device and inode). A following run over two growing
// prefixes of the log gives the ranges of one run. The DOS build reads a
// working copy: it keeps no range.
TEST_F(StoreRun, EachGameKeepsItsByteRangeInTheLog) {
  const std::string log = ReadHostFile(GoldenRuns() / "1" / "GAMES.LOG");
  const std::string ranges =
      "SELECT first_line, last_line, first_byte, last_byte FROM games ORDER BY game_number";
  auto run = [&](bool follow) {
    WriteHostFile("zrp.cfg",
                  Config({"LOGFILE=GAMES.LOG", "LOCALDATABASE=TRUE", "SQLDATABASE=TRUE",
                          "LOGZEROTIMES=TRUE", follow ? "FOLLOWLOG=TRUE" : "LOGACTION=NONE"}));
    auto result = RunProgram(dir());
    EXPECT_EQ(result.exitCode, 0) << result.output;
  };
  WriteHostFile("GAMES.LOG", log);
  run(false);
  std::vector<std::string> once;
  {
    SqliteDb db("DB/STORE.DB");
    once = Rows(db, ranges);
    ASSERT_EQ(once.size(), 2u);
#if ZRP_DOS_BUILD
    EXPECT_EQ(One(db, "SELECT count(*) FROM games WHERE first_byte IS NULL AND last_byte IS NULL"),
              "2");
#else
    // The offset of the start of each line (1-based), and one past the log.
    std::vector<std::size_t> starts{0, 0};
    for (std::size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at + 1)) {
      starts.push_back(at + 1);
    }
    for (const std::string& row : once) {
      SCOPED_TRACE(row);
      int first = 0, last = 0;
      long long firstByte = 0, lastByte = 0;
      ASSERT_EQ(std::sscanf(row.c_str(), "%d|%d|%lld|%lld", &first, &last, &firstByte, &lastByte),
                4);
      ASSERT_LT(static_cast<std::size_t>(last) + 1, starts.size());
      EXPECT_EQ(static_cast<std::size_t>(firstByte), starts[first]);
      EXPECT_EQ(static_cast<std::size_t>(lastByte) + 1, starts[last + 1]);
      std::string bytes = log.substr(firstByte, lastByte - firstByte + 1);
      EXPECT_TRUE(bytes.starts_with("  0:00 InitGame: "));
      EXPECT_NE(bytes.rfind("ShutdownGame:\n"), std::string::npos);
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), last - first + 1);
    }
    struct stat info {};
    ASSERT_EQ(stat("GAMES.LOG", &info), 0);
    EXPECT_EQ(One(db, "SELECT device, inode FROM logs"),
              std::to_string(static_cast<std::int64_t>(info.st_dev)) + "|" +
                  std::to_string(static_cast<std::int64_t>(info.st_ino)));
#endif
  }
  // Following: the first game's lines, then the whole log.
  fs::remove_all("DB");
  fs::remove_all("LOGS");
  fs::create_directories("DB");
  fs::create_directories("LOGS");
  std::size_t cut = 0;
  for (int line = 0; line < 10; ++line) cut = log.find('\n', cut) + 1;
  WriteHostFile("GAMES.LOG", log.substr(0, cut));
  run(true);
  std::ofstream("GAMES.LOG", std::ios::binary | std::ios::app) << log.substr(cut);
  run(true);
  SqliteDb db("DB/STORE.DB");
  EXPECT_EQ(Rows(db, ranges), once);
  EXPECT_EQ(One(db, "SELECT count(*) FROM logs"), "2");
}

// A log handed in again counts once in the store: its games (the same
// server and lines) are noted as repeats of the stored ones and named in one
// hint, the new games of a longer copy are stored, and GAMES.QDB counts every
// game as it always has; written again from the store, it is the same file.
TEST_F(StoreRun, ALogHandedInAgainIsStoredOnce) {
  const std::string log = ReadHostFile(GoldenRuns() / "1" / "GAMES.LOG");
  const std::string more = ReadHostFile(GoldenRuns() / "2" / "GAMES.LOG");
  WriteHostFile("zrp.cfg", Config({"LOGFILE=GAMES.LOG", "LOCALDATABASE=TRUE", "SQLDATABASE=TRUE",
                                   "LOGACTION=NONE"}));
  const std::string games = "SELECT game_number, map, log_id FROM games ORDER BY game_number";
  const std::string repeats = "SELECT game_number, same_as, log_id FROM repeated_games";
  WriteHostFile("GAMES.LOG", log);
  auto first = RunProgram(dir());
  ASSERT_EQ(first.exitCode, 0) << first.output;
  EXPECT_EQ(first.errors.find("in the store already"), std::string::npos) << first.errors;

  auto again = RunProgram(dir());  // the same log again
  ASSERT_EQ(again.exitCode, 0) << again.output;
  EXPECT_NE(again.errors.find("hint: 2 games of the log GAMES.LOG were in the store already "
                              "(stored games 1-2), so the store counts them once; the games "
                              "database counts them again as games 3-4\n"),
            std::string::npos)
      << again.errors;
  WriteHostFile("GAMES.LOG", log + more);  // a longer copy
  auto longer = RunProgram(dir());
  ASSERT_EQ(longer.exitCode, 0) << longer.output;
  EXPECT_NE(longer.errors.find("hint: 2 games of the log GAMES.LOG were in the store already "
                               "(stored games 1-2), so the store counts them once; the games "
                               "database counts them again as games 5-6\n"),
            std::string::npos)
      << longer.errors;
  const std::string database = ReadHostFile("DB/GAMES.QDB");
  {
    SqliteDb db("DB/STORE.DB");
    EXPECT_EQ(Rows(db, games), (std::vector<std::string>{"1|q3dm7|1", "2|q3ctf1|1", "7|q3dm17|3"}));
    EXPECT_EQ(Rows(db, repeats), (std::vector<std::string>{"3|1|2", "4|2|2", "5|1|3", "6|2|3"}));
    EXPECT_EQ(One(db, "SELECT count(DISTINCT line_digest) FROM games"), "3");
  }
  // The next run's site and store go on from game 7.
  WriteHostFile("GAMES.LOG", more);
  ASSERT_EQ(RunProgram(dir()).exitCode, 0);
  {
    SqliteDb db("DB/STORE.DB");
    EXPECT_EQ(One(db, "SELECT group_concat(game_number) FROM repeated_games WHERE same_as = 7"),
              "8");
  }
  // GAMES.QDB written again from the store holds the repeats again.
  const std::string eight = ReadHostFile("DB/GAMES.QDB");
  fs::remove("DB/GAMES.QDB");
  WriteHostFile("zrp.cfg", Config({"LOCALDATABASE=TRUE", "SQLDATABASE=TRUE", "LOGFILE=NONE.LOG"}));
  auto rebuilt = RunProgram(dir());
  ASSERT_EQ(rebuilt.exitCode, 0) << rebuilt.output;
  EXPECT_EQ(ReadHostFile("DB/GAMES.QDB"), eight);
  EXPECT_NE(database, eight);
  SqliteDb db("DB/STORE.DB");
  EXPECT_EQ(One(db, "SELECT count(*) FROM games"), "3");
}

}  // namespace
}  // namespace zrp
