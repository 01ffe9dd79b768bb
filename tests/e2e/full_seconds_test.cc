// Times past 65,535 seconds, through the store and the modern site: a game
// whose clock passes 1092:15 (four-digit minutes) or whose Unix times run
// past 18.2 hours keeps its full times, lengths and players' times; a game
// with an Exit: line was played until that line (the intermission after it
// counts for no one); a followed log keeps the full times in its commit
// record.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "platform/build.h"
#include "run/commit_record.h"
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
using testing::TextLines;
using testing::WriteHostFile;

// Each line followed by the build's line end (as TextLines).
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + std::string(Flavor::Native().lineEnd);
  return text;
}

// One free-for-all of 25 hours on the log's clock: Alpha plays from 0:01 to
// its Exit: line at 1200:00 (72,000 s), Bravo from 0:02 until he leaves at
// 1100:30; the server idles five hours before its end line at 1500:00. Each
// line is its time in seconds and its text; each log writes the time its way.
struct TimedLine {
  long seconds;
  const char* text;
};
const TimedLine kMarathon[] = {
    {0, "------------------------------------------------------------"},
    {0,
     "InitGame: "
     "\\sv_hostname\\Marathon\\g_gametype\\0\\fraglimit\\0\\mapname\\q3dm17\\sv_maxclients\\8"},
    {1, "ClientConnect: 0"},
    {1, "ClientUserinfoChanged: 0 n\\Alpha\\t\\0\\model\\sarge"},
    {1, "ClientBegin: 0"},
    {2, "ClientConnect: 1"},
    {2, "ClientUserinfoChanged: 1 n\\Bravo\\t\\0\\model\\visor"},
    {2, "ClientBegin: 1"},
    {1800, "Kill: 0 1 10: Alpha killed Bravo by MOD_RAILGUN"},
    {65534, "Kill: 1 0 10: Bravo killed Alpha by MOD_RAILGUN"},
    {65536, "Kill: 0 1 10: Alpha killed Bravo by MOD_RAILGUN"},
    {66030, "ClientDisconnect: 1"},
    {72000, "Exit: Fraglimit hit."},
    {72000, "score: 1  ping: 0  client: 0 Alpha"},
    {90000, "ShutdownGame:"},
};

// "1100:30" as the server pads it: minutes right-aligned in three columns,
// a blank after; four-digit minutes fill the columns and some servers write
// no blank after them.
std::string MinuteStamp(long seconds, bool blankAfterFourDigits) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%3ld:%02ld", seconds / 60, seconds % 60);
  std::string text = stamp;
  if (seconds / 60 < 1000 || blankAfterFourDigits) text += ' ';
  return text;
}

std::string MinuteLog() {
  std::vector<std::string> lines;
  bool blank = true;
  for (const TimedLine& line : kMarathon) {
    lines.push_back(MinuteStamp(line.seconds, blank) + line.text);
    if (line.seconds >= 60000) blank = !blank;  // both forms of four-digit minutes
  }
  return Joined(lines);
}

// The same with OpenArena's Unix times in front; `fromFirstLine`: the log
// begins inside the game (no separator, no start line), whose clock then
// counts from its first line.
std::string EpochLog(bool fromFirstLine) {
  constexpr long kStart = 1337160000;  // 2012-05-16 09:20:00 UTC
  std::vector<std::string> lines;
  for (const TimedLine& line : kMarathon) {
    const std::string text = line.text;
    if (fromFirstLine && (text.starts_with("---") || text.starts_with("InitGame"))) continue;
    lines.push_back(std::to_string(kStart + line.seconds) + "|" + text);
  }
  // Inside the game the clock starts at its first line: one at 0 s.
  if (fromFirstLine) lines.insert(lines.begin(), std::to_string(kStart) + "|ClientConnect: 0");
  return Joined(lines);
}

class FullSeconds : public testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    fs::create_directories("LOGS");
    fs::create_directories("DB");
    fs::copy(fs::path(ZRP_SOURCE_DIR) / "site" / "DATA", "DATA", fs::copy_options::recursive);
  }
  void Configure(const std::vector<std::string>& extra) {
    std::vector<std::string> lines = {"LOGFILE=GAMES.LOG", "LOCALDATABASE=TRUE", "SQLDATABASE=TRUE",
                                      "LOGDIALECT=AUTO"};
    lines.insert(lines.end(), extra.begin(), extra.end());
    WriteHostFile("zrp.cfg", Joined(lines));
  }
};

std::string GamePage(int game) {
  char dir[16];
  std::snprintf(dir, sizeof dir, "%08d.LOG", game);
  return ReadHostFile(fs::path("LOGS") / dir / "GLOBALS.HTM");
}

TEST_F(FullSeconds, AGamePastTheSixteenBitClockKeepsItsTimesInTheStoreAndOnItsPage) {
  const struct {
    const char* name;
    std::string log;
  } cases[] = {
      {"four-digit minutes", MinuteLog()},
      {"Unix times", EpochLog(false)},
      {"Unix times from inside the game", EpochLog(true)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("DB");
    fs::remove_all("LOGS");
    fs::create_directories("DB");
    fs::create_directories("LOGS");
    WriteHostFile("GAMES.LOG", c.log);
    Configure({"SITESTYLE=MODERN", "LOGACTION=NONE"});
    const auto result = RunProgram(fs::current_path());
    ASSERT_EQ(result.exitCode, 0) << result.output << result.errors;

    SqliteDb db("DB/STORE.DB");
    // 25 hours from start to end; played until the Exit: line at 20 hours.
    EXPECT_EQ(One(db,
                  "SELECT start_time, end_time, duration_minutes, length_seconds, ended_by "
                  "FROM games"),
              "0|90000|1500|72000|exit");
    // Alpha's stay ends at the Exit: line, Bravo's where he left.
    EXPECT_EQ(Rows(db,
                   "SELECT slot, name, begin_time, leave_time, seconds FROM game_players "
                   "ORDER BY slot"),
              (std::vector<std::string>{"0|Alpha|1|72000|71999", "1|Bravo|2|66030|66028"}));
    EXPECT_EQ(Rows(db, "SELECT seconds FROM game_persons ORDER BY person"),
              (std::vector<std::string>{"71999", "66028"}));
    EXPECT_EQ(Rows(db, "SELECT time FROM kills ORDER BY seq"),
              (std::vector<std::string>{"1800", "65534", "65536"}));

    // The modern game page: the length played and each player's own time.
    const std::string page = GamePage(1);
    EXPECT_NE(page.find("<li>Length<b>1200:00</b>"), std::string::npos);
    EXPECT_NE(page.find("1199:59"), std::string::npos);  // Alpha
    EXPECT_NE(page.find("1100:28"), std::string::npos);  // Bravo
    EXPECT_EQ(page.find("1092:"), std::string::npos);    // nothing held at 65,535
  }
}

// A followed log read by two runs, the first stopping after the 25-hour
// game: the commit record carries the game's full times to the next run,
// and the store ends as one run over the whole log leaves it.
TEST_F(FullSeconds, AFollowedLogKeepsItsFullTimesAcrossRuns) {
  const std::string first = MinuteLog();
  const std::string second = TextLines({
      "1500:05 ------------------------------------------------------------",
      "1500:05 InitGame: "
      "\\sv_hostname\\Marathon\\g_gametype\\0\\fraglimit\\0\\mapname\\q3dm6\\sv_maxclients\\8",
      "1500:06 ClientConnect: 2",
      "1500:06 ClientUserinfoChanged: 2 n\\Charlie\\t\\0\\model\\sarge",
      "1500:06 ClientBegin: 2",
      "1502:00 Kill: 2 2 20: Charlie killed Charlie by MOD_SUICIDE",
      "1510:05 Exit: Timelimit hit.",
      "1510:09 ShutdownGame:",
  });
  const std::string rows =
      "SELECT g.game_number, g.map, g.start_time, g.end_time, g.length_seconds, p.name, "
      "p.begin_time, p.leave_time, p.seconds FROM games g JOIN game_players p USING "
      "(game_number) ORDER BY g.game_number, p.slot";

  WriteHostFile("GAMES.LOG", first + second);
  Configure({"LOGACTION=NONE"});
  ASSERT_EQ(RunProgram(fs::current_path()).exitCode, 0);
  std::vector<std::string> once;
  {
    SqliteDb db("DB/STORE.DB");
    once = Rows(db, rows);
  }
  ASSERT_EQ(once, (std::vector<std::string>{"1|q3dm17|0|90000|72000|Alpha|1|72000|71999",
                                            "1|q3dm17|0|90000|72000|Bravo|2|66030|66028",
                                            "2|q3dm6|0|604|600|Charlie|1|600|599"}));

  fs::remove_all("DB");
  fs::create_directories("DB");
  fs::remove("GAMES.QDB");
  Configure({"FOLLOWLOG=TRUE"});
  WriteHostFile("GAMES.LOG", first);
  ASSERT_EQ(RunProgram(fs::current_path()).exitCode, 0);
  const std::optional<CommitRecord> record = DecodeCommitRecord(ReadHostFile("DB/COMMIT.REC"));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->after.carry.fullEndTime, 90000u);
  EXPECT_EQ(record->after.carry.endTime, 65535u);
  EXPECT_EQ(record->after.carry.mapName.view(), "q3dm17");

  WriteHostFile("GAMES.LOG", first + second);
  ASSERT_EQ(RunProgram(fs::current_path()).exitCode, 0);
  SqliteDb db("DB/STORE.DB");
  EXPECT_EQ(Rows(db, rows), once);
}

// The real log of a server that idles for hours in the intermission after
// a game's Exit: line: read by AUTO, no stored game is longer than what was
// played before its Exit: line, and its players' times end there.
TEST_F(FullSeconds, TheIntermissionOfARealLogCountsForNoOne) {
  const fs::path path = testing::RealLogsDir() / "ioq3win-k2-ffa.log";
  if (!fs::exists(path)) GTEST_SKIP() << "the real logs are not there";
  const std::string log = ReadHostFile(path);
  WriteHostFile("GAMES.LOG", log);
  Configure({"LOGACTION=NONE"});
  ASSERT_EQ(RunProgram(fs::current_path()).exitCode, 0);

  // The log's own reading: each line's stamp in seconds, by line number.
  // The DOS build numbers the lines of its working copy, where a line is a
  // piece of 255 bytes and its continuations (the log has no line of a
  // multiple of 255 bytes, whose next line would continue it): the program's
  // number of a line is that of its last piece.
  std::vector<std::string> lines;
  std::map<long, long> logLine;  // the program's number -> the log's
  long pieces = 0;
  for (std::size_t at = 0; at < log.size();) {
    std::size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    lines.push_back(log.substr(at, end - at));
    const std::size_t length = lines.back().size();
    pieces += kDosBuild && length > 0 ? static_cast<long>((length + 254) / 255) : 1;
    logLine[pieces] = static_cast<long>(lines.size());
    at = end + 1;
  }
  auto stamp = [&](long number) {
    const std::string& line = lines[static_cast<std::size_t>(number - 1)];
    long minutes = 0, seconds = 0;
    std::sscanf(line.c_str(), "%ld:%ld", &minutes, &seconds);
    return minutes * 60 + seconds;
  };
  SqliteDb db("DB/STORE.DB");
  int exits = 0, longIdles = 0;
  for (const std::string& row :
       Rows(db, "SELECT first_line, last_line, length_seconds, ended_by FROM games")) {
    long firstLine = 0, lastLine = 0, length = 0;
    char ended[16] = {};
    ASSERT_EQ(std::sscanf(row.c_str(), "%ld|%ld|%ld|%15s", &firstLine, &lastLine, &length, ended),
              4)
        << row;
    ASSERT_TRUE(logLine.contains(firstLine) && logLine.contains(lastLine)) << row;
    firstLine = logLine[firstLine];
    lastLine = logLine[lastLine];
    if (std::string(ended) != "exit") continue;
    long exit = -1;
    for (long n = firstLine; n <= lastLine; ++n) {
      const std::string& line = lines[static_cast<std::size_t>(n - 1)];
      const std::size_t event = line.find_first_not_of(" 0123456789:");
      if (event != std::string::npos && line.compare(event, 5, "Exit:") == 0) exit = n;
    }
    ASSERT_GT(exit, 0) << row;
    ++exits;
    EXPECT_EQ(length, stamp(exit) - stamp(firstLine)) << row;
    if (stamp(lastLine) - stamp(exit) > 3600) ++longIdles;
  }
  EXPECT_GT(exits, 20);
  // The games that idled past an hour after their Exit: line are there.
  EXPECT_GT(longIdles, 0);
  EXPECT_EQ(One(db,
                "SELECT count(*) FROM game_players p JOIN games g USING (game_number) "
                "WHERE p.seconds > g.length_seconds"),
            "0");
  EXPECT_EQ(One(db, "SELECT count(*) FROM games WHERE length_seconds > 3 * 3600"), "0");
}

}  // namespace
}  // namespace zrp
