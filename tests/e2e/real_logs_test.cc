// The logs of real servers (kept beside the project as test data): both
// builds read each of them, with and without the games database, and the
// counts of every game add up. Most logs are read to the end; a few stop with
// an internal error on a line that the rules treat as impossible, and the
// table of outcomes below says which, where and with what message.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "e2e/program_runner.h"
#include "model/parsers.h"
#include "model/tables.h"
#include "platform/build.h"
#include "platform/line_reader.h"
#include "platform/run_stop.h"
#include "run/read_loop.h"
#include "test_support.h"

namespace zrp {
namespace {

namespace fs = std::filesystem;
using testing::ListTree;
using testing::ReadHostFile;
using testing::RunProgram;
using testing::ScratchDir;
using testing::WriteHostFile;

// A real log that the run does not read to the end: the internal error it
// stops with and the log line it stops at. Every log not listed here is read
// to the end.
struct Stop {
  std::string_view log;
  std::string_view message;
  long line;
};
constexpr Stop kStops[] = {
    // A tournament game (type 1) with five score lines: the fifth is read as
    // the first of a pair, and the item line after it is no score line.
    {"q111-win-ffa-ctf-tourney.log", "Hm. tournament game with ONE player? send report to me!",
     17999},
    // An item line cut short and glued to the next game's separator.
    {"q133-llmbots-cut-lines.log", "Invalid Player parsed: ParseItem()", 445},
    // Another engine's game of type 1 (not a tournament there) with three
    // score lines: the third has no partner.
    {"urt43-ctf-ffa-gungame.log", "Hm. tournament game with ONE player? send report to me!", 8869},
};

const Stop* StopOf(std::string_view log) {
  for (const Stop& stop : kStops) {
    if (stop.log == log) return &stop;
  }
  return nullptr;
}

// Said with every failure of a log that is expected to finish.
std::string HowToRecord(const std::string& log) {
  return log +
         " was expected to be read to the end. If it stops as the rules say it must, record "
         "its internal error and line in kStops in tests/e2e/real_logs_test.cc.";
}

// The value of `key` in a game start line, as the game start parser reads it.
std::string KeyValue(const std::string& line, const std::string& key) {
  std::size_t at = line.find(key);
  if (at == std::string::npos) return "";
  std::string rest = line.substr(at + key.size());
  return rest.substr(0, rest.find('\\'));
}

class RealLog : public ScratchDir, public ::testing::WithParamInterface<std::string> {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    log_ = ReadHostFile(testing::RealLogsDir() / GetParam());
    fs::create_directories(dir() / "LOGS");
    fs::create_directories(dir() / "DB");
    fs::path site = fs::path(ZRP_SOURCE_DIR) / "site";
    if (fs::exists(site / "DATA")) {
      fs::copy(site / "DATA", dir() / "DATA", fs::copy_options::recursive);
      fs::copy(site / "DOCS", dir() / "DOCS", fs::copy_options::recursive);
    }
  }
  std::string log_;
};

// Every page is framed, and every link and picture of it names a file that
// exists (pictures and the style sheet under DATA only when the site files
// are there).
void CheckPages(const fs::path& root) {
  static const std::regex kRef(R"re((?:href|src|HREF|SRC)="([^"]*)")re");
  bool haveSiteFiles = fs::exists(root / "DATA");
  for (const auto& file : ListTree(root / "LOGS")) {
    if (file.size() < 4 || file.substr(file.size() - 4) != ".HTM") continue;
    fs::path page = root / "LOGS" / file;
    std::string text = ReadHostFile(page);
    std::string end = "</html>" + std::string(Flavor::Native().lineEnd);
    EXPECT_EQ(text.rfind("<html><head>", 0), 0u) << file;
    EXPECT_TRUE(text.size() >= end.size() &&
                text.compare(text.size() - end.size(), end.size(), end) == 0)
        << file << " is not closed";
    for (std::sregex_iterator it(text.begin(), text.end(), kRef), last; it != last; ++it) {
      std::string target = (*it)[1];
      if (target.empty() || target.rfind("mailto:", 0) == 0) continue;
      bool siteFile =
          target.find("DATA/") != std::string::npos || target.find("DOCS/") != std::string::npos;
      if (siteFile && !haveSiteFiles) continue;
      if (target.find("LEVELSHOTS/") != std::string::npos) continue;
      EXPECT_TRUE(fs::exists(page.parent_path() / target)) << file << " links " << target;
    }
  }
}

TEST_P(RealLog, BothModesEndAsRecordedWithASiteOfTheLogsMaps) {
  std::set<std::string> maps{""};
  std::set<std::string> types, urbanTerrorTypes;
  std::istringstream lines(log_);
  for (std::string line; std::getline(lines, line);) {
    // Any start line, whatever its stamp (or a cut line before it).
    if (line.find("InitGame: ") == std::string::npos) continue;
    maps.insert(KeyValue(line, "\\mapname\\").substr(0, 50));
    std::string type = KeyValue(line, "\\g_gametype\\").substr(0, 1);
    types.insert(std::string(GameType(type.empty() ? '?' : type[0]).name));
    // AUTO reads an Urban Terror game by its own numbering of the modes.
    std::string game = KeyValue(line, "\\gamename\\");
    if (game.rfind("q3ut", 0) == 0 || game.rfind("q3urt", 0) == 0) {
      urbanTerrorTypes.insert(std::string(
          UrbanTerrorGameType(std::atoi(KeyValue(line, "\\g_gametype\\").c_str())).name));
    }
  }
  // Read by the classic rules (where a log may stop as recorded), then by
  // the dialect of each game (where every log is read to the end).
  for (bool automatic : {false, true})
    for (bool database : {false, true}) {
      SCOPED_TRACE(database ? "with the database" : "without the database");
      SCOPED_TRACE(automatic ? "LOGDIALECT=AUTO" : "the classic reading");
      const Stop* stop = automatic ? nullptr : StopOf(GetParam());
      fs::remove_all(dir() / "LOGS");
      fs::remove_all(dir() / "DB");
      fs::create_directories(dir() / "LOGS");
      fs::create_directories(dir() / "DB");
      WriteHostFile(dir() / "GAMES.LOG", log_);
      // A log that stops is run with MOVE, to show that it stays where it is.
      WriteHostFile(
          dir() / "zrp.cfg",
          testing::TextLines({"PROCESSCHATLOGS=TRUE", stop ? "LOGACTION=MOVE" : "LOGACTION=NONE",
                              database ? "LOCALDATABASE=TRUE" : "LOCALDATABASE=FALSE",
                              automatic ? "LOGDIALECT=AUTO" : "LOGDIALECT=BASEQ3"}));
      auto result = RunProgram(dir());
      if (stop) {
        ASSERT_EQ(result.exitCode, RunStop::kInternalExit) << result.output;
        std::string tail = "\nInternal error:\n" + std::string(stop->message) + "\n";
        EXPECT_TRUE(result.output.size() >= tail.size() &&
                    result.output.compare(result.output.size() - tail.size(), tail.size(), tail) ==
                        0)
            << GetParam() << " should stop with \"" << stop->message << "\":\n"
            << result.output;
        EXPECT_EQ(result.output.find("LogFile parsed..."), std::string::npos);
        EXPECT_EQ(ReadHostFile(dir() / "GAMES.LOG"), log_) << "the log must stay as it was";
        EXPECT_FALSE(fs::exists(dir() / "OLDLOGS.ZRP"));
      } else {
        ASSERT_EQ(result.exitCode, 0) << HowToRecord(GetParam()) << "\n" << result.output;
        EXPECT_NE(result.output.find("\nLogFile parsed...\n"), std::string::npos)
            << HowToRecord(GetParam());
        EXPECT_TRUE(result.output.size() >= 10 &&
                    result.output.compare(result.output.size() - 10, 10, "finished.\n") == 0)
            << HowToRecord(GetParam());
      }
      // Every console line is one that a log run prints.
      static const std::regex kKnown(
          "VERSION: .*|Reading "
          "Config\\.\\.\\.|ProcessChatLogs=TRUE|LogAction=(NONE|MOVE)|LocalDatabase=.*|"
          "Converting Q3A logfile\\.\\.\\.|opening log\\.\\.\\. done|Skipped line [0-9]+: .*|"
          "Team Scored: [0-9] -> .*|Client -?[0-9]+ scored with -?[0-9]+|LogFile parsed\\.\\.\\.|"
          "Creating Game Database\\.\\.\\.\\.|Writing STATS from GDB\\.\\.\\.|Building game "
          "index\\.\\.\\.|"
          "Building overall game statistics\\.\\.\\.|finished\\.|LogDialect=(AUTO|BASEQ3)|"
          "Skipped [0-9]+ more lines: .*|"
          "|Internal error:|Hm\\. tournament game with ONE player\\? send report to me!|"
          "Invalid Player parsed: ParseItem\\(.*\\)");
      std::istringstream out(result.output);
      for (std::string line; std::getline(out, line);) {
        EXPECT_TRUE(std::regex_match(line, kKnown)) << line;
      }
      // AUTO reads an Urban Terror log (one of a game that names it) by its
      // own rules: no line of it is skipped.
      if (automatic && !urbanTerrorTypes.empty()) {
        EXPECT_EQ(result.output.find("Skipped"), std::string::npos) << result.output;
      }
      // A foreign game gets its hint, in AUTO only (which reads Urban
      // Terror by its own rules).
      bool foreign = GetParam().rfind("defrag", 0) == 0;
      static const std::regex kForeign(
          "(^|\n)hint: line [0-9]+ starts a game of (Urban Terror|Defrag): only what it shares "
          "with "
          "baseq3 is read; its own rules \\(hit locations, rounds\\) are not\n");
      EXPECT_EQ(std::regex_search(result.errors, kForeign), automatic && foreign) << result.errors;
      CheckPages(dir());
      for (const auto& file : ListTree(dir() / "LOGS")) {
        if (file.find("GLOBALS.HTM") == std::string::npos) continue;
        std::string page = ReadHostFile(dir() / "LOGS" / file);
        std::smatch m;
        static const std::regex kMap(
            R"(<td class=w>[^<]*</td><td class=w>[^<]*</td><td class=w>[^<]*</td><td class=w>([^<]*)</td>)");
        ASSERT_TRUE(std::regex_search(page, m, kMap)) << file;
        std::string map = m[1];
        bool known = false;
        for (const auto& name : maps) known = known || name.substr(0, map.size()) == map;
        EXPECT_TRUE(known) << file << " shows map " << map;
        static const std::regex kType(R"(Game type</td><td class=u>([^<]*)</td>)");
        ASSERT_TRUE(std::regex_search(page, m, kType)) << file;
        bool knownType = false;
        for (const auto& type : automatic ? urbanTerrorTypes : std::set<std::string>{})
          knownType = knownType || type == m[1];
        for (const auto& type : types)
          knownType = knownType || type.substr(0, m[1].length()) == m[1];
        EXPECT_TRUE(knownType) << file << " shows type " << m[1];
      }
      EXPECT_FALSE(fs::exists(dir() / "zrp_ctrl.tmp"));
      EXPECT_FALSE(fs::exists(dir() / "zrplog.tmp"));
    }
}

// The log's lines as the Linux build's read loop reads them.
class Feed : public RawLines {
 public:
  Feed(RunContext& ctx, File& file) : ctx_(ctx), reader_(file, LineRules::kLinux) {}
  bool Next(std::string_view* line) override {
    bool terminated = false;
    bool got = reader_.Next(whole_, &terminated);
    ctx_.game.lineNumber++;
    *line = whole_.view();
    return got && terminated;
  }

 private:
  RunContext& ctx_;
  LineReader reader_;
  ShortString<16384> whole_;
};

// The sum of the kills in the game's records (means of death that count a
// killer, every record) and of the players' deaths by them.
struct KillSums {
  long kills = 0;
  long deaths = 0;
};
KillSums SumsOf(const GameRecord& game) {
  KillSums sums;
  for (int slot = -1; slot <= 48; ++slot) {
    for (int m = kFirstKillMod; m <= kModCount; ++m) {
      sums.kills += game.players[slot].killsByMod[m];
      if (slot >= 0) sums.deaths += game.players[slot].deathsByMod[m];
    }
  }
  return sums;
}

// A kill line of the log in any stamp form, read apart from the program:
// killer, victim and the means of death (the word after the last " by ").
struct KillLine {
  bool found = false;
  int killer = 0;
  int victim = 0;
  int mod = 0;
};
KillLine ReadKillLine(const std::string& line) {
  static const std::regex kKill(
      R"(^ *(?:[0-9]+:[0-9][0-9] ?|[0-9]+\.[0-9] |[0-9]+\|)?Kill: (-?[0-9]+) (-?[0-9]+) [0-9]+: .* by ([^ ]+)(?: .*)?$)");
  std::smatch m;
  KillLine kill;
  if (!std::regex_match(line, m, kKill)) return kill;
  kill.found = true;
  kill.killer = std::atoi(m[1].str().c_str());
  kill.victim = std::atoi(m[2].str().c_str());
  kill.mod = FindMod(m[3].str());
  return kill;
}

// Counts what a log's events hold beyond the game record, for its closing
// note: its dates, accuracy lines and kills of means the tables lack.
struct CountedExtras {
  void Take(const LogEvent& event) {
    switch (event.word) {
      case EventWord::kInitGame:
        OnDate(event.start.epoch);
        OnDate(event.start.timestamp);
        break;
      case EventWord::kServerTime: OnDate(event.date); break;
      case EventWord::kWeaponStats: stats += event.weaponStats->clientIsNumber ? 1 : 0; break;
      case EventWord::kKill:
        foreign += event.kill.numbers && FindMod(event.kill.means) == 0 ? 1 : 0;
        break;
      default: break;
    }
  }
  void OnDate(const LogDate& date) {
    if (!date.valid) return;
    if (dates++ == 0) {
      char text[32];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", date.year, date.month,
                    date.day, date.hour, date.minute, date.second);
      first = text;
    }
  }
  int dates = 0, stats = 0, foreign = 0;
  std::string first;
};

TEST_P(RealLog, KillsAddUpInEveryGame) {
  WriteHostFile(dir() / "GAMES.LOG", log_);
  testing::TestPlatform platform(Flavor::Linux());
  RunContext ctx(platform.platform());
  ctx.settings.logZeroTimes = true;
  auto file = OpenOrStop(ctx.fs, "GAMES.LOG", OpenMode::kRead);
  Feed feed(ctx, *file);
  LogEvents events(ctx, feed);
  long outside = 0;  // kills counted for a killer outside the slots
  int games = 0;
  const Stop* stop = StopOf(GetParam());
  long stopAt = 0;
  LogEvent event;
  while (events.Next(&event)) {
    std::string_view line = event.line;
    std::string_view eventText = line.substr(EventStart(line));
    if (eventText.rfind("Kill: ", 0) == 0) {
      int killer = std::atoi(std::string(eventText.substr(6)).c_str());
      std::size_t by = line.rfind(" by ");
      int mod = by == std::string_view::npos ? 0 : FindMod(line.substr(by + 4));
      std::size_t blank = eventText.find(' ', 6);
      int victim = std::atoi(std::string(eventText.substr(blank + 1)).c_str());
      if (mod >= 8 && killer != victim && (killer < -1 || killer > 48) && victim >= 0 &&
          victim <= 48) {
        ++outside;
      }
    }
    bool ends = (!ctx.game.isTournament && event.word == EventWord::kShutdownGame) ||
                (ctx.game.isTournament && event.word == EventWord::kWarmup);
    if (ends) {
      KillSums sums = SumsOf(ctx.game);
      EXPECT_EQ(sums.kills, sums.deaths - outside) << "game ending at line " << ctx.game.lineNumber;
      outside = 0;
      ++games;
    }
    try {
      DispatchEvent(ctx, events, event);
    } catch (const RunStop& stopped) {
      ASSERT_TRUE(stop) << HowToRecord(GetParam()) << "\nIt stops at line " << ctx.game.lineNumber
                        << ": " << stopped.lines().back();
      EXPECT_EQ(stopped.exit_code(), RunStop::kInternalExit);
      EXPECT_EQ(stopped.lines().back(), stop->message);
      EXPECT_EQ(ctx.game.lineNumber, stop->line) << GetParam() << " stops at another line";
      stopAt = ctx.game.lineNumber;
      break;
    }
  }
  if (stop) {
    EXPECT_EQ(stopAt, stop->line) << GetParam() << " was read to the end";
  }
  RecordProperty("games", games);
}

// Read by the dialect of each game, every log is read to the end, and each
// game that ends holds exactly the kills of the log's own kill lines between
// its boundaries (its start line or Game_Start, and its end).
TEST_P(RealLog, AutoReadsEveryLogAndItsKillsMatchTheLog) {
  WriteHostFile(dir() / "GAMES.LOG", log_);
  testing::TestPlatform platform(Flavor::Linux());
  RunContext ctx(platform.platform());
  ctx.settings.logZeroTimes = true;
  ctx.settings.logDialect = LogDialect::kAuto;
  auto file = OpenOrStop(ctx.fs, "GAMES.LOG", OpenMode::kRead);
  Feed feed(ctx, *file);
  LogEvents events(ctx, feed);
  long logKills = 0;  // the log's kill lines since the game began that count a killer
  // What the closing notes tell of each log.
  int starts = 0, games = 0, warmups = 0, cut = 0;
  CountedExtras extras;
  LogEvent event;
  try {
    while (events.Next(&event)) {
      extras.Take(event);
      switch (event.word) {
        case EventWord::kInitGame:
          ++starts;
          // A classic tournament goes on through the restarts of its map.
          if (!ctx.game.sawGameStart) logKills = 0;
          break;
        case EventWord::kGameStart: logKills = 0; break;
        case EventWord::kDropWarmup:
          if (ctx.game.sawGameStart) ++warmups;
          logKills = 0;
          break;
        case EventWord::kCutLine: ++cut; break;
        case EventWord::kShutdownGame:
        case EventWord::kEndGame:
          if (ctx.game.sawGameStart) {
            EXPECT_EQ(SumsOf(ctx.game).kills, logKills)
                << GetParam() << ": the game ending at line " << event.lineNumber;
            ++games;
          }
          // A classic tournament's end line ends no game: its kills go on.
          if (!(ctx.game.isTournament && ctx.game.sawGameStart &&
                events.reader().rules() == GameRules::kClassic))
            logKills = 0;
          break;
        default: break;
      }
      KillLine kill = ReadKillLine(std::string(event.line));
      if (kill.found && kill.mod >= kFirstKillMod && kill.killer != kill.victim &&
          kill.killer >= -1 && kill.killer <= 48 && kill.victim >= -1) {
        ++logKills;
      }
      DispatchEvent(ctx, events, event);
    }
  } catch (const RunStop& stopped) {
    FAIL() << GetParam() << " stops at line " << ctx.game.lineNumber << ": "
           << stopped.lines().back();
  }
  long skipped = 0;
  std::istringstream out(platform.output());
  for (std::string line; std::getline(out, line);) skipped += line.rfind("Skipped line ", 0) == 0;
  RecordProperty("starts", starts);
  RecordProperty("games", games);
  RecordProperty("warmups", warmups);
  RecordProperty("unended", ctx.game.sawGameStart ? 1 : 0);
  RecordProperty("cutLines", cut);
  RecordProperty("skipsShown", static_cast<int>(skipped));
  RecordProperty("dates", extras.dates);
  RecordProperty("firstDate", extras.first);
  RecordProperty("weaponStats", extras.stats);
  RecordProperty("foreignKills", extras.foreign);
}

INSTANTIATE_TEST_SUITE_P(Logs, RealLog, ::testing::ValuesIn(testing::RealLogNames()),
                         [](const auto& p) {
                           std::string name = p.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RealLog);

}  // namespace
}  // namespace zrp
