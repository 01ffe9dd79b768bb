#include "report/classic_pages.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "page_test_support.h"
#include "report/chat_page.h"

namespace zrp {
namespace {

using testing::FlavorName;

class ClassicPagesTest : public testing::PageTest {};

// Each finished game takes the next number of the pages' own counter: its
// directory, its pages and its chat file go by it.
TEST_P(ClassicPagesTest, EachGameTakesTheNextNumberWithItsChatFile) {
  ClassicPagesSink sink(ctx().Pages(), ctx().gameNumber);

  Player(0, "Al", 1, 60);
  WriteChatLine(ctx().Pages(), ctx().game, "say: Al: hi");
  CloseChatPage(ctx().Pages());
  sink.GameEnded(ctx().game);
  EXPECT_EQ(ctx().gameNumber, 1);
  EXPECT_TRUE(std::filesystem::exists("LOGS/00000001.LOG/GLOBALS.HTM"));
  EXPECT_TRUE(std::filesystem::exists("LOGS/00000001.LOG/0D.HTM"));
  EXPECT_TRUE(std::filesystem::exists("LOGS/00000001.LOG/CHATLOG.HTM"));
  EXPECT_FALSE(std::filesystem::exists("LOGS/CHATLOG.1"));
  EXPECT_TRUE(ctx().chatPath.empty());  // moved: nothing left to discard

  ResetGame(ctx().game);
  ctx().game.hasChatLog = false;
  Player(4, "Bo", 1, 60);
  sink.GameEnded(ctx().game);
  EXPECT_EQ(ctx().gameNumber, 2);
  EXPECT_TRUE(std::filesystem::exists("LOGS/00000002.LOG/GLOBALS.HTM"));
  EXPECT_TRUE(std::filesystem::exists("LOGS/00000002.LOG/4D.HTM"));
  EXPECT_FALSE(std::filesystem::exists("LOGS/00000002.LOG/0D.HTM"));
  EXPECT_FALSE(std::filesystem::exists("LOGS/00000002.LOG/CHATLOG.HTM"));
  EXPECT_FALSE(ctx().page.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, ClassicPagesTest, ::testing::ValuesIn(testing::kBothFlavors),
                         FlavorName);

}  // namespace
}  // namespace zrp
