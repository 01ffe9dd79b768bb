// A server past GAMES.QDB's limit of games, with the limit made small for the
// test: with the store on, the file stays full and the store keeps the games
// past it, and the site of every run is the one that a games database
// without the limit gives (classic pages of those games made from the store,
// or the modern site); without the store the limit stops the run, and a hint
// warns before it does.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "database/games_database.h"
#include "e2e/program_runner.h"
#include "fault_file_system.h"
#include "platform/build.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_file_system.h"
#include "platform/posix_file_system.h"
#include "run/arguments.h"
#include "run/program.h"
#include "test_support.h"

namespace zrp {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::WriteHostFile;

constexpr std::uint16_t kLimit = 3;

// Sets the games database's limit for as long as it lives.
class SmallLimit {
 public:
  SmallLimit() { SetGamesDatabaseLimitsForTests(kLimit, kLimit - 1); }
  ~SmallLimit() { SetGamesDatabaseLimitsForTests(0, 0); }
  SmallLimit(const SmallLimit&) = delete;
  SmallLimit& operator=(const SmallLimit&) = delete;
};

// A log of `games` games from game `first` on: each its own map and players,
// a kill and a line of chat (the chat files are numbered by the count).
std::string GamesLog(int first, int games) {
  std::string log;
  for (int n = first; n < first + games; ++n) {
    const std::string number = std::to_string(n);
    log +=
        "  0:00 InitGame: \\sv_hostname\\Past Limit\\g_gametype\\0\\fraglimit\\20\\mapname\\map" +
        number + "\\gamename\\baseq3\n";
    log += "  0:01 ClientUserinfoChanged: 0 n\\Alpha" + number + "\\t\\0\\model\\sarge\n";
    log += "  0:01 ClientBegin: 0\n";
    log += "  0:01 ClientUserinfoChanged: 1 n\\Beta\\t\\0\\model\\visor\n";
    log += "  0:01 ClientBegin: 1\n";
    log += "  0:20 Kill: 0 1 7: Alpha" + number + " killed Beta by MOD_ROCKET_SPLASH\n";
    log += "  0:25 say: Beta: game " + number + "\n";
    log += "  " + std::to_string(n % 9 + 1) + ":00 Kill: 1 0 10: Beta killed Alpha" + number +
           " by MOD_RAILGUN\n";
    log += "  9:50 ShutdownGame:\n";
  }
  return log;
}

std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const std::string& file : testing::ListTree(root)) files[file] = ReadHostFile(root / file);
  return files;
}

unsigned HeaderCount(const fs::path& database) {
  const std::string bytes = ReadHostFile(database);
  if (bytes.size() < 4) return 0;
  return static_cast<unsigned char>(bytes[2]) | (static_cast<unsigned char>(bytes[3]) << 8);
}

struct Outcome {
  int code = 0;
  std::string output;
  std::string hints;
};

// The program in this process, in the current directory; with `freezeAfter`
// >= 0 the disk stands still after that many changing operations, as after a
// kill (`frozen` then tells whether it struck).
// `points`, when given, gets where a kill may strike up to the removal of the
// log (the end of the commit): the number of changing operations before each
// one that is not the store's (whose own safety is SQLite's).
Outcome RunHere(const Flavor& flavor, bool rebuild, long freezeAfter = -1, bool* frozen = nullptr,
                std::vector<long>* points = nullptr) {
  PosixFileSystem host;
  DosFileSystem dos(host);
  testing::FaultFileSystem fault(flavor.dos ? static_cast<FileSystem&>(dos) : host);
  if (freezeAfter >= 0) fault.FreezeAfter(freezeAfter);
  std::ostringstream out;
  std::ostringstream hints;
  Console console(out, nullptr, &hints);
  FixedClock clock(LocalTime{2002, 12, 5, 14, 7});
  Arguments arguments;
  arguments.rebuild = rebuild;
  Outcome outcome;
  outcome.code = RunMain(Platform{flavor, fault, console, clock}, arguments);
  if (frozen != nullptr) *frozen = fault.frozen();
  if (points != nullptr) {
    long changes = 0;
    for (const auto& record : fault.journal()) {
      if (!testing::FileOps::Changing().Has(record.op)) continue;
      if (record.path.find("STORE.DB") == std::string::npos) points->push_back(changes);
      ++changes;
      if (record.op == testing::FileOp::kRemove && record.path == "GAMES.LOG") break;
    }
  }
  outcome.output = out.str();
  outcome.hints = hints.str();
  return outcome;
}

struct Style {
  const char* name;
  const char* line;
};

class PastLimit : public testing::ScratchDir,
                  public ::testing::WithParamInterface<std::tuple<const Flavor*, Style>> {
 protected:
  const Flavor& flavor() const { return *std::get<0>(GetParam()); }
  const Style& style() const { return std::get<1>(GetParam()); }

  void Prepare(const fs::path& folder, bool store) {
    fs::create_directories(folder / "DB");
    fs::create_directories(folder / "LOGS");
    std::string config;
    for (std::string_view line : {"LOGFILE=GAMES.LOG", "LOCALDATABASE=TRUE", "PROCESSCHATLOGS=TRUE",
                                  "LOGACTION=KILL", "RANKMINGAMES=1"}) {
      config.append(line).append(flavor().lineEnd);
    }
    if (store) config.append("SQLDATABASE=TRUE").append(flavor().lineEnd);
    config.append(style().line).append(flavor().lineEnd);
    WriteHostFile(folder / "zrp.cfg", config);
  }

  // One run in `folder` on `log`, with the small limit or without.
  Outcome Run(const fs::path& folder, const std::string& log, bool small, bool rebuild = false) {
    fs::current_path(folder);
    if (!log.empty()) WriteHostFile("GAMES.LOG", log);
    Outcome outcome;
    if (small) {
      SmallLimit limit;
      outcome = RunHere(flavor(), rebuild);
    } else {
      outcome = RunHere(flavor(), rebuild);
    }
    fs::current_path(dir());
    return outcome;
  }
};

// Runs of 2, 3 and 2 games: the second crosses the limit, the third adds
// only games past it; a run with nothing new and a --rebuild follow. After
// each the site is the one of a folder whose games database has room.
TEST_P(PastLimit, WithTheStoreTheSiteCarriesOnAsIfTheFileHadRoom) {
  const fs::path small = dir() / "small";
  const fs::path roomy = dir() / "roomy";
  Prepare(small, true);
  Prepare(roomy, true);
  struct Step {
    std::string log;
    bool rebuild = false;
  };
  const std::vector<Step> steps = {
      {GamesLog(1, 2)}, {GamesLog(3, 3)}, {GamesLog(6, 2)}, {""}, {"", true}};
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE("step " + std::to_string(++index));
    const Outcome inSmall = Run(small, step.log, true, step.rebuild);
    const Outcome inRoomy = Run(roomy, step.log, false, step.rebuild);
    ASSERT_EQ(inSmall.code, 0) << inSmall.output;
    ASSERT_EQ(inRoomy.code, 0) << inRoomy.output;
    EXPECT_EQ(inSmall.output, inRoomy.output);
    // Nothing nears a limit: the store keeps what the file cannot.
    EXPECT_EQ(inSmall.hints, inRoomy.hints);
    const auto smallSite = Tree(small / "LOGS");
    ASSERT_FALSE(smallSite.empty());
    EXPECT_TRUE(smallSite == Tree(roomy / "LOGS")) << "the sites differ";
  }
  // The file holds its limit; the count of all seven is beside it.
  EXPECT_EQ(HeaderCount(small / "DB" / "GAMES.QDB"), kLimit);
  EXPECT_EQ(HeaderCount(roomy / "DB" / "GAMES.QDB"), 7u);
  EXPECT_TRUE(fs::exists(small / "DB" / "GAMES.CNT"));
  EXPECT_FALSE(fs::exists(roomy / "DB" / "GAMES.CNT"));
  EXPECT_LT(fs::file_size(small / "DB" / "GAMES.QDB"), fs::file_size(roomy / "DB" / "GAMES.QDB"));
  if (std::string_view(style().name) == "classic") {
    EXPECT_TRUE(fs::exists(small / "LOGS" / "00000007.LOG" / "CHATLOG.HTM"));
  }
}

// The modern site needs the store, and its commit is the classic one's.
class PastLimitClassic : public PastLimit {};

// The run that crosses the limit, killed at each of its changes to the disk
// up to its commit's end (but inside the store) and run again: the second run completes what
// the first began (or does it again), and the site is the one of a folder
// with room. (The commit is the same for both site styles.)
TEST_P(PastLimitClassic, ARunKilledOnItsWayPastTheLimitIsCompletedByTheNext) {
  const fs::path roomy = dir() / "roomy";
  const fs::path base = dir() / "base";
  Prepare(roomy, true);
  Prepare(base, true);
  ASSERT_EQ(Run(roomy, GamesLog(1, 2), false).code, 0);
  ASSERT_EQ(Run(roomy, GamesLog(3, 3), false).code, 0);
  ASSERT_EQ(Run(base, GamesLog(1, 2), true).code, 0);
  const auto expected = Tree(roomy / "LOGS");
  std::vector<long> points;
  {
    const fs::path folder = dir() / "measured";
    fs::copy(base, folder, fs::copy_options::recursive);
    fs::current_path(folder);
    WriteHostFile("GAMES.LOG", GamesLog(3, 3));
    SmallLimit limit;
    ASSERT_EQ(RunHere(flavor(), false, -1, nullptr, &points).code, 0);
    fs::current_path(dir());
  }
  ASSERT_GT(points.size(), 4u);
  for (const long after : points) {
    SCOPED_TRACE("killed after " + std::to_string(after) + " changes");
    const fs::path folder = dir() / ("killed" + std::to_string(after));
    fs::copy(base, folder, fs::copy_options::recursive);
    fs::current_path(folder);
    WriteHostFile("GAMES.LOG", GamesLog(3, 3));
    {
      SmallLimit limit;
      bool frozen = false;
      (void)RunHere(flavor(), false, after, &frozen);
      EXPECT_TRUE(frozen);
      const Outcome again = RunHere(flavor(), false);
      ASSERT_EQ(again.code, 0) << again.output;
    }
    fs::current_path(dir());
    EXPECT_EQ(HeaderCount(folder / "DB" / "GAMES.QDB"), kLimit);
    ASSERT_TRUE(Tree(folder / "LOGS") == expected) << "the sites differ";
    fs::remove_all(folder);
  }
}

// Without the store the limit holds: the hint counts down from its warning
// count, and the run that would go past it stops, its log kept.
TEST_P(PastLimitClassic, WithoutTheStoreTheLimitStopsTheRunAfterAHint) {
  const fs::path folder = dir() / "alone";
  Prepare(folder, false);
  const Outcome first = Run(folder, GamesLog(1, 2), true);
  ASSERT_EQ(first.code, 0) << first.output;
  EXPECT_NE(first.hints.find("hint: the games database holds 2 of the 3 games it can hold: 1 "
                             "more, then every run stops with \"Games database is full\""),
            std::string::npos)
      << first.hints;
  const Outcome second = Run(folder, GamesLog(3, 2), true);
  EXPECT_NE(second.code, 0);
  EXPECT_NE(second.output.find("Games database is full"), std::string::npos) << second.output;
  EXPECT_TRUE(fs::exists(folder / "GAMES.LOG"));
  EXPECT_EQ(HeaderCount(folder / "DB" / "GAMES.QDB"), 2u);
  EXPECT_FALSE(fs::exists(folder / "DB" / "GAMES.CNT"));
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<const Flavor*, Style>>& param) {
  return std::string(std::get<0>(param.param)->dos ? "Dos" : "Linux") + "_" +
         std::get<1>(param.param).name;
}

constexpr Style kClassic{"classic", "SITESTYLE=CLASSIC"};
constexpr Style kModern{"modern", "SITESTYLE=MODERN"};

INSTANTIATE_TEST_SUITE_P(Builds, PastLimit,
                         ::testing::Combine(::testing::ValuesIn(testing::kBothFlavors),
                                            ::testing::Values(kClassic, kModern)),
                         CaseName);
INSTANTIATE_TEST_SUITE_P(Builds, PastLimitClassic,
                         ::testing::Combine(::testing::ValuesIn(testing::kBothFlavors),
                                            ::testing::Values(kClassic)),
                         CaseName);

}  // namespace
}  // namespace zrp
