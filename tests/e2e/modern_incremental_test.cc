// The modern site made run by run, against the site that a full build from
// the same store makes from scratch. Games come a few at a time from a real
// log (free-for-all, CTF, tournament, bots), with a name taking new colours,
// a run without a new game, level shots added, a game's folder deleted, a
// change of the aliases (over pages of longer lists), a --rebuild and a cache
// damaged or deleted. After each run the two LOGS trees must be the same byte
// for byte, file for file; a run of one game writes only its own pages, its
// players' careers and the pages that list every game or player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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
using testing::FaultFileSystem;
using testing::FileOp;
using testing::FileOps;
using testing::ReadHostFile;
using testing::WriteHostFile;

// The log's games, each with the lines before it up to the previous one.
std::vector<std::string> Games(const std::string& log) {
  std::vector<std::size_t> starts{0};
  for (std::size_t at = log.find("InitGame:"); at != std::string::npos;
       at = log.find("InitGame:", at + 1)) {
    const std::size_t line = log.rfind('\n', at);
    if (line != std::string::npos && line + 1 > starts.back()) starts.push_back(line + 1);
  }
  starts.push_back(log.size());
  std::vector<std::string> games;
  for (std::size_t k = 0; k + 1 < starts.size(); ++k)
    games.push_back(log.substr(starts[k], starts[k + 1] - starts[k]));
  return games;
}

std::string Upper(std::string_view path) { return testing::TreeKey(path); }

struct Outcome {
  int code = 0;
  std::string output;
  std::set<std::string> written;  // below LOGS, upper case
};

Outcome RunHere(const Flavor& flavor, bool rebuild) {
  const testing::InProcessOutcome run = testing::RunInProcess(flavor, rebuild);
  Outcome outcome;
  outcome.code = run.code;
  outcome.output = run.output;
  for (const auto& record : run.journal) {
    const std::string key = Upper(record.path);
    const bool writes = record.op == FileOp::kCreate || record.op == FileOp::kWrite ||
                        record.op == FileOp::kTruncate;
    if (writes && !record.failed && key.starts_with("LOGS/") &&
        key.find("LOGS/CHATLOG.") == std::string::npos) {
      outcome.written.insert(key);
    }
  }
  return outcome;
}

std::map<std::string, std::string> Site(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& file : testing::ListTree(dir / "LOGS"))
    files[file] = ReadHostFile(dir / "LOGS" / file);
  return files;
}

class ModernIncremental : public testing::ScratchDir,
                          public ::testing::WithParamInterface<const Flavor*> {
 protected:
  const Flavor& flavor() const { return *GetParam(); }

  void SetUp() override {
    ScratchDir::SetUp();
    const fs::path log = testing::RealLogsDir() / "q111-win-ffa-ctf-tourney.log";
    if (!fs::exists(log)) GTEST_SKIP() << "no real logs at " << testing::RealLogsDir();
    games_ = Games(ReadHostFile(log));
    fs::create_directories(dir() / "site" / "LOGS");
    fs::create_directories(dir() / "site" / "DB");
    fs::create_directories(dir() / "site" / "DATA" / "LEVELSHOTS");
    std::string config;
    for (const char* line :
         {"LOGFILE=GAMES.LOG", "LOCALDATABASE=TRUE", "SQLDATABASE=TRUE", "SITESTYLE=MODERN",
          "PROCESSCHATLOGS=TRUE", "LINKLEVELSHOTS=TRUE", "LOGACTION=KILL", "RANKMINGAMES=1",
          // One human among bots: his games count, those of no kill are practice.
          "MINHUMANS=1"}) {
      config += line;
      config += flavor().lineEnd;
    }
    WriteHostFile(dir() / "site" / "zrp.cfg", config);
  }

  // Runs in the site folder with the next `count` games as the log (none:
  // no log), then checks the site against a full build of a copy of it.
  Outcome Run(const std::string& name, int count, bool rebuild = false,
              const std::function<std::string(std::string)>& edit = nullptr) {
    const fs::path site = dir() / "site";
    if (count > 0) {
      std::string text;
      for (int k = 0; k < count && next_ < games_.size(); ++k) text += games_[next_++];
      if (edit) text = edit(text);
      WriteHostFile(site / "GAMES.LOG", text);
    }
    fs::current_path(site);
    Outcome outcome = RunHere(flavor(), rebuild);
    fs::current_path(dir());
    EXPECT_EQ(outcome.code, 0) << name << ": " << outcome.output;
    ExpectFullBuild(site, name);
    return outcome;
  }

  // Checks the site in `site` against a full build of a copy of it.
  void ExpectFullBuild(const fs::path& site, const std::string& name) {
    // The same store, its site made from scratch: only the chat pages (the
    // store keeps no chat) are kept.
    const fs::path ref = dir() / "ref";
    fs::remove_all(ref);
    fs::copy(site, ref, fs::copy_options::recursive);
    fs::remove(ref / "DB" / "SITE.DB");
    fs::remove(ref / "DB" / "PAGES.MAN");
    for (const std::string& file : testing::ListTree(ref / "LOGS")) {
      if (!file.ends_with("CHATLOG.HTM")) fs::remove(ref / "LOGS" / file);
    }
    fs::current_path(ref);
    const Outcome full = RunHere(flavor(), false);
    fs::current_path(dir());
    EXPECT_EQ(full.code, 0) << name << ": " << full.output;
    const auto built = Site(site), scratch = Site(ref);
    ExpectSameSite(built, scratch, name);
  }

  static void ExpectSameSite(const std::map<std::string, std::string>& built,
                             const std::map<std::string, std::string>& scratch,
                             const std::string& name) {
    for (const auto& [path, bytes] : scratch) {
      auto it = built.find(path);
      if (it == built.end()) {
        ADD_FAILURE() << name << ": " << path << " is missing";
      } else if (it->second != bytes) {
        ADD_FAILURE() << name << ": " << path << " differs";
      }
    }
    for (const auto& [path, bytes] : built) {
      if (!scratch.contains(path)) ADD_FAILURE() << name << ": " << path << " is left over";
    }
  }

  // Runs in a fresh copy of the site folder `from` (as "trial"); a
  // `freezeAfter` >= 0 stops the run there as a kill would, a `failAt` >= 1
  // fails that change of the disk.
  testing::InProcessOutcome RunInCopy(const fs::path& from, bool rebuild, long freezeAfter = -1,
                                      const std::function<void(const fs::path&)>& prepare = {},
                                      long failAt = -1) {
    const fs::path trial = dir() / "trial";
    fs::remove_all(trial);
    fs::copy(from, trial, fs::copy_options::recursive);
    if (prepare) prepare(trial);
    fs::current_path(trial);
    testing::InProcessOutcome outcome =
        testing::RunInProcess(flavor(), rebuild, freezeAfter, failAt);
    fs::current_path(dir());
    return outcome;
  }

  // Runs once more, without faults, in the trial folder.
  testing::InProcessOutcome RunAgain() {
    fs::current_path(dir() / "trial");
    testing::InProcessOutcome outcome = testing::RunInProcess(flavor(), false);
    fs::current_path(dir());
    return outcome;
  }

  std::vector<std::string> games_;
  // From the first stretch of the log with many players and kills.
  std::size_t next_ = 17;
};

// The pages a run may write besides the new games' folders and careers.
bool ListsEverything(const std::string& key) {
  static const std::set<std::string> pages = {"LOGS/PLAYERS.HTM", "LOGS/RANKINGS.HTM",
                                              "LOGS/MAPS.HTM", "LOGS/OVERALL.HTM",
                                              "LOGS/AWARDS.HTM"};
  return pages.contains(key) || (key.starts_with("LOGS/INDEX") && key.ends_with(".HTM")) ||
         // The directory's pages and search indexes of the letters whose players played.
         key.starts_with("LOGS/PLAYERS/D") || key.starts_with("LOGS/PLAYERS/S");
}

TEST_P(ModernIncremental, EveryRunLeavesTheSiteOfAFullBuild) {
  ASSERT_GE(games_.size(), 32u);
  Run("three games", 3);
  Run("one game", 1);
  Run("two games", 2);
  Outcome none = Run("no new game", 0);
  EXPECT_TRUE(none.written.empty()) << *none.written.begin();

  // One game: its folder, its players' careers and the lists, nothing else.
  Outcome one = Run("one more game", 1);
  std::set<std::string> folders, maps;
  int careers = 0;
  std::size_t pairPages = 0;
  for (const std::string& key : one.written) {
    if (ListsEverything(key)) continue;
    if (key.starts_with("LOGS/PLAYERS/V")) {
      ++pairPages;  // the head-to-head pages of the game's pairs
    } else if (key.starts_with("LOGS/PLAYERS/P")) {
      ++careers;
    } else if (key.starts_with("LOGS/MAPS/")) {
      maps.insert(key.substr(0, key.rfind('/')));
    } else {
      folders.insert(key.substr(0, key.find('/', 5)));
    }
  }
  EXPECT_LE(folders.size(), 1u) << *folders.begin();
  // The pages of the game's map alone.
  EXPECT_LE(maps.size(), 1u) << *maps.begin();
  EXPECT_LE(careers, 16);
  // At most three pages of each pair of its players (as the index's).
  EXPECT_LE(pairPages, 3u * static_cast<std::size_t>(careers * (careers - 1) / 2));

  // A player shown with new colours: the careers that name him follow.
  Run("a name in new colours", 3, false, [](std::string text) {
    for (std::size_t at = text.find("n\\Doom\\"); at != std::string::npos;
         at = text.find("n\\Doom\\", at)) {
      text.replace(at, 7, "n\\^1Do^2om\\");
    }
    return text;
  });
  // Level shots that came, and a game's folder deleted by hand: the pages
  // of the games concerned are made again.
  for (const char* map :
       {"Q3DM1", "Q3DM10", "Q3DM11", "Q3DM12", "Q3DM19", "Q3TOURNEY1", "Q3CTF4"}) {
    WriteHostFile(dir() / "site" / "DATA" / "LEVELSHOTS" / (std::string(map) + ".JPG"), "shot");
  }
  fs::remove_all(dir() / "site" / "LOGS" / "00000002.LOG");
  // The players list's page is made again only because its file is gone.
  fs::remove(dir() / "site" / "LOGS" / "PLAYERS.HTM");
  Outcome remade = Run("level shots and a folder gone", 0);
  EXPECT_TRUE(remade.written.contains("LOGS/00000002.LOG/GLOBALS.HTM"));
  EXPECT_TRUE(remade.written.contains("LOGS/PLAYERS.HTM"));
  // Pages of longer lists than these (the store held more games, an alias
  // merged players): gone after the next run.
  for (const char* page : {"INDEX2.HTM", "INDEX3.HTM", "PL000002.HTM"}) {
    WriteHostFile(dir() / "site" / "LOGS" / page, "left over");
  }
  // TroZ merged into a player of another name: his own career page goes.
  fs::path troz;
  for (const auto& entry : fs::directory_iterator(dir() / "site" / "LOGS" / "PLAYERS")) {
    if (!entry.is_regular_file()) continue;  // the head-to-head pages' folders
    const std::string page = ReadHostFile(entry.path());
    if (page.find("<h1><span class=\"pn\" title=\"TroZ\">") != std::string::npos) {
      troz = entry.path();
    }
  }
  ASSERT_FALSE(troz.empty()) << "TroZ has a career page before the merge";
  WriteHostFile(dir() / "site" / "DB" / "ALIASES.TXT", "Hunter\\Sarge\nTrozzer\\TroZ\n");
  Run("an aliases change", 1);
  for (const char* page : {"INDEX2.HTM", "INDEX3.HTM", "PL000002.HTM"}) {
    EXPECT_FALSE(fs::exists(dir() / "site" / "LOGS" / page)) << page;
  }
  EXPECT_FALSE(fs::exists(troz)) << troz;
  Run("a rebuild", 0, true);
  WriteHostFile(dir() / "site" / "DB" / "SITE.DB",
                "not a database at all, but long enough to look at");
  Run("a damaged cache", 1);
  fs::remove(dir() / "site" / "DB" / "SITE.DB");
  Run("no cache", 0);
  Run("the rest", 3);
}

// A page that cannot be made stops the run with an error, whichever of the
// writing threads meets it, and the cache stays as it was: once the page can
// be made, the next run leaves the site of a full build.
TEST_P(ModernIncremental, APageThatCannotBeMadeStopsTheRunAndTheNextRunMendsTheSite) {
  Run("three games", 3);
  const fs::path logs = dir() / "site" / "LOGS";
  int folders = 0;
  for (const auto& entry : fs::directory_iterator(logs))
    folders += entry.path().extension() == ".LOG";
  // Folders in the way of the next game's pages.
  char next[16];
  std::snprintf(next, sizeof next, "%08d.LOG", folders + 1);
  for (const char* page : {"GLOBALS.HTM", "0D.HTM", "1D.HTM", "2D.HTM"})
    fs::create_directories(logs / next / page);
  std::string text;
  for (int k = 0; k < 2; ++k) text += games_[next_++];
  WriteHostFile(dir() / "site" / "GAMES.LOG", text);
  fs::current_path(dir() / "site");
  const testing::InProcessOutcome failed = testing::RunInProcess(flavor(), false);
  fs::current_path(dir());
  EXPECT_NE(failed.code, 0) << failed.output;
  EXPECT_NE(failed.output.find(next), std::string::npos) << failed.output;  // names the page
  for (const char* page : {"GLOBALS.HTM", "0D.HTM", "1D.HTM", "2D.HTM"})
    fs::remove(logs / next / page);
  Run("after the failure", 0);
  Run("one more game", 1);
}

// A --rebuild writes every page over the pages of the cache's last state. A
// rebuild stopped anywhere (at a spread of its changes to the disk, by turns
// a kill after the change and a failure of it), then a plain run: the site
// of a full build.
TEST_P(ModernIncremental, ARebuildStoppedAnywhereLeavesNothingTheNextRunTakesForDone) {
  Run("five games", 5);
  const fs::path site = dir() / "site";
  const testing::InProcessOutcome whole = RunInCopy(site, true);
  ASSERT_EQ(whole.code, 0) << whole.output;
  const auto full = Site(dir() / "trial");
  long changes = 0;
  for (const auto& record : whole.journal) changes += FileOps::Changing().Has(record.op);
  ASSERT_GT(changes, 20);
  constexpr long kTrials = 24;
  for (long k = 0; k < kTrials; ++k) {
    const long at = k * changes / kTrials;
    const bool kill = k % 2 == 0;
    const std::string name = (kill ? "killed after " : "change failed after ") +
                             std::to_string(at) + " of " + std::to_string(changes) + " changes";
    const testing::InProcessOutcome stopped =
        kill ? RunInCopy(site, true, at) : RunInCopy(site, true, -1, {}, at + 1);
    // (A failed change that the run can do without, such as the removal of
    // a file that is not there, lets it finish.)
    if (kill) {
      EXPECT_TRUE(stopped.frozen) << name;
    }
    const testing::InProcessOutcome next = RunAgain();
    EXPECT_EQ(next.code, 0) << name << ": " << next.output;
    ExpectSameSite(Site(dir() / "trial"), full, name);
  }
}

// A byte of the cache changed anywhere: the next run (which folds a new
// game into what the cache holds) makes the cache again, never a wrong page.
TEST_P(ModernIncremental, AByteChangedAnywhereInTheCacheNeverGivesAWrongPage) {
  Run("five games", 5);
  const fs::path site = dir() / "site";
  WriteHostFile(site / "GAMES.LOG", games_[next_++]);
  const testing::InProcessOutcome sound = RunInCopy(site, false);
  ASSERT_EQ(sound.code, 0) << sound.output;
  ExpectFullBuild(dir() / "trial", "an undamaged cache");
  const auto full = Site(dir() / "trial");
  const std::string cache = ReadHostFile(site / "DB" / "SITE.DB");
  ASSERT_GT(cache.size(), 4096u);
  // The file's header, then a spread over every page of it.
  std::vector<std::size_t> offsets = {0, 16, 18, 28, 40, 60, 96, 100};
  constexpr std::size_t kSpread = 40;
  for (std::size_t k = 0; k < kSpread; ++k)
    offsets.push_back(101 + k * (cache.size() - 102) / kSpread);
  for (std::size_t at : offsets) {
    const std::string name = "byte " + std::to_string(at) + " changed";
    const testing::InProcessOutcome run = RunInCopy(site, false, -1, [&](const fs::path& trial) {
      std::string damaged = cache;
      damaged[at] = static_cast<char>(damaged[at] ^ 0x21);
      WriteHostFile(trial / "DB" / "SITE.DB", damaged);
    });
    EXPECT_EQ(run.code, 0) << name << ": " << run.output;
    ExpectSameSite(Site(dir() / "trial"), full, name);
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, ModernIncremental, ::testing::ValuesIn(testing::kBothFlavors),
                         [](const auto& p) { return std::string(p.param->dos ? "Dos" : "Linux"); });

}  // namespace
}  // namespace zrp
