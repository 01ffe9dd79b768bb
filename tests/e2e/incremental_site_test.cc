// The site a run leaves when it writes only what changes, against the site
// the same run leaves when it writes every page (--rebuild). Two folders go
// through the same sequence of steps (new logs, runs without a log, settings
// changed, level shots added and removed, pages deleted and edited by hand,
// another build and another version writing into the site, the database
// swapped, another output folder, a run without the database); after each
// step the two trees must be the same byte for byte, file for file, and the
// consoles the same. In the folder that runs as built, every file that the
// run created, wrote or cut must have changed its bytes (or be new), and a
// run that finds nothing changed opens no page of a stored game at all.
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
using testing::ReadHostFile;
using testing::WriteHostFile;

std::string GoldenLog(std::string_view test, std::string_view run) {
  return ReadHostFile(fs::path(ZRP_SOURCE_DIR) / "tests" / "golden" / test / "runs" / run /
                      "GAMES.LOG");
}

struct Options {
  bool database = true;
  bool chat = true;
  bool shots = true;
  bool docs = true;
  std::string output;  // HTMLOUTPUT, empty: the working folder
};

std::string Config(const Flavor& flavor, const Options& options) {
  std::string text;
  auto line = [&](std::string_view key, std::string_view value) {
    text += key;
    text += value;
    text += flavor.lineEnd;
  };
  line("LOGFILE=", "GAMES.LOG");
  line("LOCALDATABASE=", options.database ? "TRUE" : "FALSE");
  line("PROCESSCHATLOGS=", options.chat ? "TRUE" : "FALSE");
  line("LINKLEVELSHOTS=", options.shots ? "TRUE" : "FALSE");
  line("LINKDOCS=", options.docs ? "TRUE" : "FALSE");
  if (!options.output.empty()) line("HTMLOUTPUT=", options.output);
  return text;
}

std::map<std::string, std::string> Tree() { return testing::WorkingTree(); }

// A program spelling as a key of Tree().
std::string Key(std::string_view path) { return testing::TreeKey(path); }

using Outcome = testing::InProcessOutcome;

Outcome RunHere(const Flavor& flavor, bool rebuild) {
  return testing::RunInProcess(flavor, rebuild);
}

class IncrementalSite : public testing::ScratchDir,
                        public ::testing::WithParamInterface<const Flavor*> {
 protected:
  const Flavor& flavor() const { return *GetParam(); }

  void SetUp() override {
    ScratchDir::SetUp();
    for (const char* side : {"built", "rebuilt"}) {
      fs::create_directories(dir() / side / "LOGS");
      fs::create_directories(dir() / side / "DB");
      fs::create_directories(dir() / side / "DATA" / "LEVELSHOTS");
      WriteHostFile(dir() / side / "DATA" / "LEVELSHOTS" / "Q3DM7.JPG", "shot");
    }
    // A database of other games, to swap in.
    fs::create_directories(dir() / "other" / "LOGS");
    fs::create_directories(dir() / "other" / "DB");
    fs::current_path(dir() / "other");
    WriteHostFile("GAMES.LOG", GoldenLog("deathmatch", "1"));
    WriteHostFile("zrp.cfg", Config(flavor(), Options{}));
    ASSERT_EQ(RunHere(flavor(), false).code, 0);
    fs::current_path(dir());
  }

  // Applies `change` in both folders, runs the program in each (as built and
  // with --rebuild) and compares what they leave.
  void Step(const std::string& name, const std::function<void()>& change, const Options& options,
            const Flavor* runAs = nullptr, bool nothingNew = false) {
    const Flavor& build = runAs ? *runAs : flavor();
    std::map<std::string, std::string> trees[2];
    std::string outputs[2];
    std::map<std::string, std::string> before;
    Outcome built;
    for (int side = 0; side < 2; ++side) {
      fs::current_path(dir() / (side == 0 ? "built" : "rebuilt"));
      change();
      WriteHostFile("zrp.cfg", Config(build, options));
      if (side == 0) before = Tree();
      Outcome outcome = RunHere(build, side == 1);
      ASSERT_EQ(outcome.code, 0) << name << ": " << outcome.output;
      trees[side] = Tree();
      outputs[side] = outcome.output;
      if (side == 0) built = std::move(outcome);
    }
    fs::current_path(dir());
    EXPECT_EQ(outputs[0], outputs[1]) << name;
    for (const auto& [path, bytes] : trees[1]) {
      auto it = trees[0].find(path);
      if (it == trees[0].end()) {
        ADD_FAILURE() << name << ": " << path << " is missing";
      } else if (it->second != bytes) {
        ADD_FAILURE() << name << ": " << path << " differs";
      }
    }
    for (const auto& [path, bytes] : trees[0]) {
      if (!trees[1].contains(path)) ADD_FAILURE() << name << ": " << path << " is left over";
    }
    CheckWrites(name, built, before, trees[0], nothingNew);
  }

  // Every site file that the run created, wrote or cut has new bytes.
  static void CheckWrites(const std::string& name, const Outcome& run,
                          const std::map<std::string, std::string>& before,
                          const std::map<std::string, std::string>& after, bool nothingNew) {
    std::map<std::string, std::string> beforeByKey, afterByKey;
    for (const auto& [path, bytes] : before) beforeByKey[Key(path)] = bytes;
    for (const auto& [path, bytes] : after) afterByKey[Key(path)] = bytes;
    std::set<std::string> reported;
    for (const auto& record : run.journal) {
      std::string key = Key(record.path);
      std::string_view file(key);
      // The run's own files: the database, its record, the control file, the
      // chat files of the games being read.
      if (file.starts_with("DB/") || file == "ZRP_CTRL.TMP" ||
          file.find("LOGS/CHATLOG.") != std::string_view::npos) {
        continue;
      }
      bool writes = record.op == FileOp::kCreate || record.op == FileOp::kWrite ||
                    record.op == FileOp::kTruncate;
      if (writes && beforeByKey.contains(key) && afterByKey.contains(key) &&
          beforeByKey[key] == afterByKey[key] && reported.insert(key).second) {
        ADD_FAILURE() << name << ": " << record.path << " was written with the bytes it had";
      }
      if (nothingNew && record.op == FileOp::kOpen &&
          file.find(".LOG/") != std::string_view::npos && reported.insert(key).second) {
        ADD_FAILURE() << name << ": " << record.path << " was opened although nothing changed";
      }
    }
  }

  static void Remove(const fs::path& path) { ASSERT_TRUE(fs::remove(path)) << path; }
};

TEST_P(IncrementalSite, EveryStepLeavesTheSiteThatWritingEveryPageLeaves) {
  const Flavor& other = flavor().dos ? Flavor::Linux() : Flavor::Dos();
  const Flavor newer{flavor().dos, flavor().separator, "ZRP_2.13test", flavor().lineEnd};
  Options options;
  auto none = [] {};
  auto log = [](std::string text) { return [text] { WriteHostFile("GAMES.LOG", text); }; };

  Step("first log", log(GoldenLog("database", "1")), options);
  // (Pages written in the clock tick of the record are checked by their
  // bytes once more: the run after the next one opens none.)
  Step("no new log", none, options);
  Step("no new log again", none, options, nullptr, true);
  Step("new games", log(GoldenLog("database", "2") + GoldenLog("teams", "1")), options);
  {
    Options changed = options;
    changed.chat = false;
    changed.shots = false;
    changed.docs = false;
    Step("settings changed", log(GoldenLog("database", "2")), changed);
  }
  Step(
      "settings back, a level shot added and one removed",
      [] {
        WriteHostFile("DATA/LEVELSHOTS/Q3DM17.JPG", "shot");
        Remove("DATA/LEVELSHOTS/Q3DM7.JPG");
      },
      options);
  Step(
      "pages deleted and edited by hand",
      [] {
        Remove("LOGS/00000001.LOG/GLOBALS.HTM");
        Remove("LOGS/00000002.LOG/3D.HTM");
        // Same size, other bytes: only the time stamps tell.
        std::string page = ReadHostFile("LOGS/00000003.LOG/GLOBALS.HTM");
        page[page.size() / 2] = page[page.size() / 2] == 'x' ? 'y' : 'x';
        WriteHostFile("LOGS/00000003.LOG/GLOBALS.HTM", page);
        WriteHostFile("LOGS/00000001.LOG/0D.HTM",
                      ReadHostFile("LOGS/00000001.LOG/0D.HTM") + "<!-- mine -->");
      },
      options);
  Step(
      "a chat file left in LOGS for a stored game",
      [] { WriteHostFile("LOGS/CHATLOG.1", "<tr><td class=r>left over</td></tr>\n"); }, options);
  Step(
      "the page record cut short, a page edited",
      [] {
        std::string record = ReadHostFile("DB/PAGES.MAN");
        WriteHostFile("DB/PAGES.MAN", record.substr(0, record.size() / 2));
        WriteHostFile("LOGS/00000002.LOG/GLOBALS.HTM", "mine");
      },
      options);
  Step(
      "the page record deleted, a record left half written",
      [] {
        fs::remove("DB/PAGES.MAN");
        WriteHostFile("DB/PAGES.TMP", "half");
      },
      options);
  Step("the other build", log(GoldenLog("database", "1")), options, &other);
  Step("this build again", none, options);
  Step("another version", none, options, &newer);
  Step("this version again", none, options);
  const fs::path swapIn = dir() / "other" / "DB" / "GAMES.QDB";
  Step(
      "the database swapped",
      [&] {
        fs::rename("DB/GAMES.QDB", "DB/GAMES.OLD");
        fs::copy_file(swapIn, "DB/GAMES.QDB");
      },
      options);
  Step(
      "the database given back", [] { fs::rename("DB/GAMES.OLD", "DB/GAMES.QDB"); }, options);
  {
    Options elsewhere = options;
    elsewhere.output = "SITE";
    Step(
        "another output folder", [] { fs::create_directories("SITE/LOGS"); }, elsewhere);
  }
  Step("back in the working folder", none, options);
  {
    Options dynamic = options;
    dynamic.database = false;
    Step("without the database", log(GoldenLog("deathmatch", "1")), dynamic);
  }
  Step("with the database after it", log(GoldenLog("database", "2")), options);
  Step("nothing new at the end", none, options);
  Step("nothing new at the end, again", none, options, nullptr, true);
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, IncrementalSite, ::testing::ValuesIn(testing::kBothFlavors),
                         [](const auto& p) { return std::string(p.param->dos ? "Dos" : "Linux"); });

}  // namespace
}  // namespace zrp
