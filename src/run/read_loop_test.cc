#include "run/read_loop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/run_stop.h"
#include "test_support.h"

namespace zrp {
namespace {

TEST(EventStart, SkipsBlanksAStampAndOneBlank) {
  struct Case {
    const char* line;
    const char* event;
  } cases[] = {
      {"  0:00 InitGame: x", "InitGame: x"},
      {" 12:34 Kill: 1 2 3", "Kill: 1 2 3"},
      {"1101:28ClientConnect: 0", "ClientConnect: 0"},
      {"1:02:03 say: a", "say: a"},
      {" 20:37  ShutdownGame:", " ShutdownGame:"},  // at most one blank goes with the stamp
      {"Kill: 1 2", "Kill: 1 2"},
      {"   Warmup:", "Warmup:"},
      {"\t0:00 Kill:", "\t0:00 Kill:"},             // a tab is no blank
      {"1012.4 Kill: 1 2", ".4 Kill: 1 2"},         // seconds and tenths are no stamp
      {":00 Kill:", ":00 Kill:"},                   // a stamp begins with a digit
      {"", ""},
      {"   ", ""},
  };
  for (const auto& c : cases) {
    std::string_view line(c.line);
    EXPECT_EQ(line.substr(EventStart(line)), c.event) << '"' << c.line << '"';
  }
}

}  // namespace
}  // namespace zrp

namespace zrp {
namespace {

using testing::ScratchDir;
using testing::TestPlatform;
using testing::WriteHostFile;

// Reads `log` (bytes of a working copy in the DOS build, of the server log in
// the Linux build) through the read loop; the game record is left as the loop
// leaves it.
class ReadLogTest : public ScratchDir {
 protected:
  RunContext& Read(const Flavor& flavor, const std::string& log) {
    WriteHostFile("LOG.TXT", log);
    std::filesystem::create_directory("LOGS");
    platform_ = std::make_unique<TestPlatform>(flavor);
    ctx_ = std::make_unique<RunContext>(platform_->platform());
    ctx_->settings.LOGZEROTIMES = true;
    auto file = OpenOrStop(ctx_->fs, "LOG.TXT", OpenMode::kRead);
    ReadLog(*ctx_, *file);
    return *ctx_;
  }
  std::unique_ptr<TestPlatform> platform_;
  std::unique_ptr<RunContext> ctx_;
};

constexpr std::string_view kStart = "  0:00 InitGame: \\g_gametype\\0\\mapname\\q3dm1\\sv_hostname\\x";

TEST_F(ReadLogTest, EveryCompleteLineIsDispatchedButNotAnUnendedPiece) {
  for (const Flavor* flavor : testing::kBothFlavors) {
    std::string end(flavor->lineEnd);
    std::string game = std::string(kStart) + end + "  0:01 ClientBegin: 3" + end;
    EXPECT_EQ(Read(*flavor, game + "  1:00 ShutdownGame:" + end).gameNumber, 1) << flavor->dos;
    EXPECT_TRUE(std::filesystem::exists("LOGS/00000001.LOG/GLOBALS.HTM"));
    std::filesystem::remove_all("LOGS");
    RunContext& ctx = Read(*flavor, game + "  1:00 ShutdownGame:");
    EXPECT_EQ(ctx.gameNumber, 0) << flavor->dos;
    EXPECT_EQ(ctx.game.players[3].beginTime, 1);
  }
}

TEST_F(ReadLogTest, EventsAreMatchedAtTheStartOfTheEventTextOnly) {
  std::string log = std::string(kStart) + "\n" +
                    "  0:01 ClientUserinfoChanged: 2 n\\Kill: 2 2 7: x killed x by MOD_LAVA\\t\\0\n" +
                    "  0:02 say: Kill: 1 2 3: a killed b by MOD_ROCKET ShutdownGame:\n" +
                    "  0:03 Item: 2 item_quad\n";
  RunContext& ctx = Read(Flavor::Linux(), log);
  EXPECT_EQ(ctx.game.players[2].name, "Kill: 2 2 7: x kille");
  EXPECT_EQ(ctx.game.players[2].suicidesByMod[6], 0);
  EXPECT_EQ(ctx.game.players[1].killsByMod[12], 0);
  EXPECT_EQ(ctx.game.players[2].itemPickups[24], 1);  // the game did not end at the chat line
  EXPECT_EQ(ctx.game.lineNumber, 5);                  // the read that found the end counts too
}

TEST_F(ReadLogTest, DosPiecesAfterA255ByteLineAreItsContinuation) {
  // A chat line of 300 bytes: the conversion cut it after 255 bytes, and the
  // rest poses as a kill. It is read with the line and never dispatched.
  std::string chat = "  0:05 say: x: ";
  chat += std::string(255 - chat.size(), 'a');
  std::string log = std::string(kStart) + "\r\n" + chat + "\r\n" +
                    "  0:06 Kill: 1 2 6: a killed b by MOD_ROCKET\r\n" + "  0:07 ClientBegin: 4\r\n";
  RunContext& ctx = Read(Flavor::Dos(), log);
  EXPECT_EQ(ctx.game.players[1].killsByMod[12], 0);
  EXPECT_EQ(ctx.game.players[4].beginTime, 7);
  EXPECT_EQ(ctx.game.lineNumber, 5);
  // The same bytes in the Linux build are lines of their own.
  std::string linux = log;
  std::erase(linux, '\r');
  EXPECT_EQ(Read(Flavor::Linux(), linux).game.players[1].killsByMod[12], 1);
}

TEST_F(ReadLogTest, TheSecondTournamentScoreLinePastTheEndIsEmpty) {
  std::string log = "  0:00 InitGame: \\g_gametype\\1\\mapname\\q3dm1\n"
                    "  0:10 score: 5 ping: 1 client: 0 A\n";
  try {
    Read(Flavor::Linux(), log);
    FAIL() << "a lone tournament score line must stop the run";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.lines().back(), "Hm. tournament game with ONE player? send report to me!");
  }
}

}  // namespace
}  // namespace zrp
