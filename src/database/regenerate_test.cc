#include "database/regenerate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/games_database.h"
#include "database/games_format.h"
#include "database/page_manifest.h"
#include "fault_file_system.h"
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
  // Both spellings are looked for, because a host file system that tells case apart would keep
  // them as two different files.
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

// A run that finds the database as the page record saw it adds its games
// behind the recorded end without walking the stored blocks. Where the
// record does not hold (missing, damaged, written before the database
// changed, or the database has a tail that a stopped append left) the run
// walks the blocks, and either way the games read back in order.
TEST_P(RegenerateTest, TheRecordedEndSparesTheWalkOnlyWhenItHolds) {
  namespace fs = std::filesystem;
  struct Case {
    const char* name;
    std::function<void()> change;
    bool walks;
  };
  const std::vector<Case> cases = {
      {"the database as the record saw it", [] {}, false},
      {"no record", [] { fs::remove("DB/PAGES.MAN"); }, true},
      {"a damaged record header",
       [] {
         std::string record = ReadHostFile("DB/PAGES.MAN");
         record[20] = static_cast<char>(record[20] ^ 1);
         WriteHostFile("DB/PAGES.MAN", record);
       },
       true},
      {"a tail of a stopped append",
       [] { WriteHostFile("DB/GAMES.QDB", ReadHostFile("DB/GAMES.QDB") + "half a block"); }, true},
      {"games stored after the record", [this] { StoreGames({"c"}); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all("DB");
    fs::remove_all("LOGS");
    fs::create_directory("DB");
    fs::create_directory("LOGS");
    StoreGames({"a", "b"});
    {
      TestPlatform platform(flavor());
      RunContext ctx(platform.platform());
      ctx.settings.localDatabase = true;
      RegenerateFromDatabase(ctx.Database());
    }
    c.change();
    std::vector<std::string> want = {"a", "b"};
    if (std::string_view(c.name).starts_with("games stored")) want.push_back("c");
    want.push_back("new");

    TestPlatform base(flavor());
    testing::FaultFileSystem faults(base.fs());
    Platform platform{flavor(), faults, base.platform().console, base.platform().clock};
    RunContext ctx(platform);
    ProbeGamesDatabase(ctx.Database());
    ResetGame(ctx.game);
    ctx.game.serverName = "new";
    AppendGame(ctx.Database(), ctx.game);
    CommitGamesDatabase(ctx.Database());
    const std::string db = flavor().dos ? "DB\\GAMES.QDB" : "DB/GAMES.QDB";
    bool walked = false;
    for (const auto& record : faults.journal()) {
      if (record.path == db && record.op == testing::FileOp::kSize) walked = true;
    }
    EXPECT_EQ(walked, c.walks);

    TestPlatform reader(flavor());
    RunContext back(reader.platform());
    std::unique_ptr<File> file = OpenGamesDatabase(back.Database());
    ASSERT_EQ(back.database.count, want.size());
    for (std::uint32_t k = 1; k <= want.size(); ++k) {
      LoadStoredGame(back.Database(), *file, k);
      EXPECT_EQ(back.game.serverName, want[k - 1]);
    }
    EXPECT_EQ(file->Size(),
              file_layout::kFirstBlock + GameBlockSize(1) * (want.size() - 1) + GameBlockSize(0));
  }
}

// A run that adds games appends their entries to the page record: the
// entries of the stored games stay where they are, and no new record is made.
TEST_P(RegenerateTest, AddedGamesAreAppendedToThePageRecord) {
  StoreGames({"a", "b"});
  auto regenerate = [&](FileSystem* through) {
    TestPlatform base(flavor());
    Platform platform{flavor(), through ? *through : base.fs(), base.platform().console,
                      base.platform().clock};
    RunContext ctx(platform);
    ctx.settings.localDatabase = true;
    NoteDatabaseAtStart(ctx.Database());
    ProbeGamesDatabase(ctx.Database());
    RegenerateFromDatabase(ctx.Database());
  };
  regenerate(nullptr);
  const std::string before = ReadHostFile("DB/PAGES.MAN");
  StoreGames({"c"});
  TestPlatform base(flavor());
  testing::FaultFileSystem faults(base.fs());
  regenerate(&faults);
  const std::string after = ReadHostFile("DB/PAGES.MAN");
  for (const auto& record : faults.journal()) {
    if (record.op == testing::FileOp::kCreate || record.op == testing::FileOp::kRename) {
      EXPECT_EQ(record.path.find("PAGES"), std::string::npos) << record.path;
    }
  }
  ASSERT_GT(after.size(), before.size());
  EXPECT_EQ(after.substr(kManifestHeaderSize, before.size() - kManifestHeaderSize),
            before.substr(kManifestHeaderSize));
  ManifestReader reader;
  ASSERT_TRUE(reader.Open(base.fs(), flavor().dos ? "DB\\PAGES.MAN" : "DB/PAGES.MAN"));
  EXPECT_EQ(reader.header().count, 3u);
  ManifestEntry entry;
  for (const char* server : {"a", "b", "c"}) {
    ASSERT_TRUE(reader.Next(&entry));
    EXPECT_EQ(entry.server.view(), server);
  }
  EXPECT_FALSE(reader.Next(&entry));
}

// On a site of more games than a run looks at, a page deleted by hand comes
// back once the look, which moves on with every run, reaches its game;
// --rebuild brings it back at once.
TEST_P(RegenerateTest, APageDeletedByHandIsFoundByTheRollingLook) {
  namespace fs = std::filesystem;
  {
    TestPlatform platform(flavor());
    RunContext ctx(platform.platform());
    ProbeGamesDatabase(ctx.Database());
    for (int k = 1; k <= 300; ++k) {
      ResetGame(ctx.game);
      ctx.game.serverName = "s";
      ctx.game.mapName = "m";
      AppendGame(ctx.Database(), ctx.game);
    }
    CommitGamesDatabase(ctx.Database());
  }
  auto regenerate = [&](bool rebuild) {
    TestPlatform platform(flavor());
    RunContext ctx(platform.platform());
    ctx.settings.localDatabase = true;
    ctx.rebuild = rebuild;
    NoteDatabaseAtStart(ctx.Database());
    ProbeGamesDatabase(ctx.Database());
    RegenerateFromDatabase(ctx.Database());
  };
  regenerate(false);  // every page made
  // (which also trusts the pages left in the clock tick of the first record)
  regenerate(false);  // looks at games 257..300, 1..212; the next run from 213 on
  const fs::path page = "LOGS/00000200.LOG/GLOBALS.HTM";
  const std::string bytes = ReadHostFile(page);
  fs::remove(page);
  regenerate(false);
  EXPECT_FALSE(fs::exists(page));
  regenerate(false);  // from game 169 on
  ASSERT_TRUE(fs::exists(page));
  EXPECT_EQ(ReadHostFile(page), bytes);
  fs::remove(page);
  regenerate(true);
  EXPECT_EQ(ReadHostFile(page), bytes);
}

}  // namespace
}  // namespace zrp
