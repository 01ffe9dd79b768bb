// LOGDIALECT=AUTO on baseq3 logs: the games it finds are the classic
// reading's, boundaries included (a tournament goes on through the restarts
// of its warm-up and ends at its Warmup: line), so the pages are the same.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "game_writer.h"
#include "log_out.h"
#include "platform/run_stop.h"
#include "random.h"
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
  fs::path Run(const std::string& log, const char* dialect, int expectedExit) {
    fs::path run = dir() / dialect;
    fs::create_directories(run / "LOGS");
    WriteHostFile(run / "GAMES.LOG", log);
    WriteHostFile(run / "zrp.cfg",
                  testing::TextLines({"LOGACTION=NONE", std::string("LOGDIALECT=") + dialect}));
    auto result = RunProgram(run);
    EXPECT_EQ(result.exitCode, expectedExit) << dialect << "\n" << result.output;
    return run / "LOGS";
  }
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

// A real log of baseq3 tournaments with no Warmup: line. The classic reading
// stops at an impossible score line; every game it wrote before that is the
// same in AUTO, which reads on.
TEST_F(AutoOnBaseq3, RealTournamentLogGivesTheClassicGames) {
  fs::path path = testing::RealLogsDir() / "q111-win-ffa-ctf-tourney.log";
  if (!fs::exists(path)) GTEST_SKIP() << "the real logs are not there";
  std::string log = ReadHostFile(path);
  fs::path classic = Run(log, "BASEQ3", RunStop::kInternalExit);
  fs::path automatic = Run(log, "AUTO", 0);
  std::vector<std::string> files = ListTree(classic);
  ASSERT_FALSE(files.empty());
  std::vector<std::string> autoFiles;
  for (const std::string& file : ListTree(automatic)) {
    if (file.find('/') != std::string::npos) autoFiles.push_back(file);
  }
  EXPECT_EQ(autoFiles, files);
  for (const std::string& file : files) {
    EXPECT_EQ(Page(automatic / file), Page(classic / file)) << file;
  }
}

}  // namespace
}  // namespace zrp
