#include "database/regenerate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "database/games_database.h"
#include "database/games_format.h"
#include "platform/run_stop.h"
#include "test_support.h"

namespace zrp {
namespace {

using testing::ReadHostFile;
using testing::TestPlatform;
using testing::WriteHostFile;

class RegenerateTest : public testing::ScratchDir,
                       public ::testing::WithParamInterface<const Flavor*> {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    std::filesystem::create_directory("DB");
    std::filesystem::create_directory("LOGS");
  }
  const Flavor& flavor() const { return *GetParam(); }
  static bool ControlFileLeft() {
    return std::filesystem::exists("zrp_ctrl.tmp") || std::filesystem::exists("ZRP_CTRL.TMP");
  }

  // Stores games named by `servers`, each with slot 7 in use, as a run would.
  void StoreGames(std::initializer_list<const char*> servers) {
    TestPlatform platform(flavor());
    RunContext ctx(platform.platform());
    ProbeGamesDatabase(ctx.Database());
    for (const char* server : servers) {
      ResetGame(ctx.game);
      ctx.game.serverName = server;
      ctx.game.mapName = std::string("map-") + server;
      ctx.game.gameType = "FFA / Deathmatch";
      ctx.game.players[7].inUse = 1;
      ctx.game.players[7].name = "Seven";
      AppendGame(ctx.Database(), ctx.game);
    }
    CommitGamesDatabase(ctx.Database());
  }
};

INSTANTIATE_TEST_SUITE_P(BothBuilds, RegenerateTest, ::testing::ValuesIn(testing::kBothFlavors),
                         [](const auto& p) { return p.param->dos ? "Dos" : "Linux"; });

TEST_P(RegenerateTest, AMissingDatabaseIsCreatedAndGivesAnEmptySite) {
  TestPlatform platform(flavor());
  RunContext ctx(platform.platform());
  ctx.settings.localDatabase = true;
  RegenerateFromDatabase(ctx.Database());
  EXPECT_EQ(platform.output(),
            "Writing STATS from GDB...\n"
            "Creating Game Database....\n"
            "Building game index...\n"
            "Building overall game statistics...\n");
  EXPECT_EQ(ReadHostFile("DB/GAMES.QDB"), std::string("\xD2\x00\x00\x00", 4));
  EXPECT_NE(
      ReadHostFile("LOGS/INDEX.HTM")
          .find("<table border=0 cellpadding=1>" + std::string(flavor().lineEnd) + "</table>"),
      std::string::npos);
  EXPECT_NE(ReadHostFile("LOGS/OVERALL.HTM").find("TOTAL SUICIDES"), std::string::npos);
  EXPECT_FALSE(ControlFileLeft());
  EXPECT_EQ(ctx.gameNumber, 0);
}

TEST_P(RegenerateTest, EveryStoredGameGetsItsPagesUnderItsPosition) {
  StoreGames({"first", "second <2>", "third"});
  std::string firstRun;
  for (int run = 1; run <= 2; ++run) {
    TestPlatform platform(flavor());
    RunContext ctx(platform.platform());
    ctx.settings.localDatabase = true;
    ctx.gameNumber = 40;  // a regeneration numbers from 1
    RegenerateFromDatabase(ctx.Database());
    EXPECT_EQ(ctx.gameNumber, 3);
    for (const char* dir : {"LOGS/00000001.LOG", "LOGS/00000002.LOG", "LOGS/00000003.LOG"}) {
      EXPECT_TRUE(std::filesystem::exists(std::string(dir) + "/GLOBALS.HTM")) << dir;
      EXPECT_TRUE(std::filesystem::exists(std::string(dir) + "/7D.HTM")) << dir;
    }
    EXPECT_NE(ReadHostFile("LOGS/00000002.LOG/GLOBALS.HTM").find("second &lt;2&gt;"),
              std::string::npos);
    const std::string index = ReadHostFile("LOGS/INDEX.HTM");
    std::size_t one = index.find(
        "00000001.LOG/GLOBALS.HTM\" class=\"b\">&gt; first &lt;</a></td><td class=i>map-first<");
    std::size_t two =
        index.find("00000002.LOG/GLOBALS.HTM\" class=\"b\">&gt; second &lt;2&gt; &lt;</a>");
    std::size_t three = index.find(
        "00000003.LOG/GLOBALS.HTM\" class=\"b\">&gt; third &lt;</a></td><td class=i>map-third<");
    EXPECT_TRUE(one != std::string::npos && one < two && two < three && three != std::string::npos)
        << index;
    EXPECT_FALSE(ControlFileLeft());
    // A second run on the same database writes the same site (the stamp's clock is fixed).
    std::string site =
        index + ReadHostFile("LOGS/OVERALL.HTM") + ReadHostFile("LOGS/00000003.LOG/GLOBALS.HTM");
    if (run == 1) {
      firstRun = site;
    } else {
      EXPECT_EQ(site, firstRun);
    }
  }
}

TEST_P(RegenerateTest, ACountBeyondTheBlocksStopsAfterTheGamesBeforeIt) {
  StoreGames({"only"});
  std::string bytes = ReadHostFile("DB/GAMES.QDB");
  bytes[2] = 2;  // one block more than the file holds
  WriteHostFile("DB/GAMES.QDB", bytes);
  TestPlatform platform(flavor());
  RunContext ctx(platform.platform());
  ctx.settings.localDatabase = true;
  try {
    RegenerateFromDatabase(ctx.Database());
    ADD_FAILURE() << "the run did not stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.exit_code(), 5);
  }
  EXPECT_TRUE(std::filesystem::exists("LOGS/00000001.LOG/GLOBALS.HTM"));
  EXPECT_FALSE(std::filesystem::exists("LOGS/INDEX.HTM"));
}

}  // namespace
}  // namespace zrp
