#include "model/game_list.h"

#include <gtest/gtest.h>

#include <string>

namespace zrp {
namespace {

GameListEntry Entry(std::string_view server, std::string_view map) {
  GameListEntry entry;
  entry.serverName = server;
  entry.mapName = map;
  return entry;
}

TEST(GameListTest, EntriesGrowRewriteAndStayCompact) {
  GameList list;
  list.Set(1, Entry("Arena", "q3dm17"));
  list.Set(1, Entry("Arena 2", "q3dm6"));                          // the game start seen again
  list.Set(4, Entry(std::string(60, 's'), std::string(20, 'm')));  // cut to 50 and 15
  ASSERT_EQ(list.size(), 4u);
  EXPECT_EQ(list[0].serverName, "Arena 2");
  EXPECT_EQ(list[0].mapName, "q3dm6");
  EXPECT_EQ(list[1].serverName, "");  // never filled
  EXPECT_EQ(list[2].mapName, "");
  EXPECT_EQ(list[3].serverName, std::string(50, 's'));
  EXPECT_EQ(list[3].mapName, std::string(15, 'm'));

  // A run of 65,535 games with names of a usual length; then the game
  // numbers wrap, again and again, and every entry is written anew: the old
  // bytes do not pile up.
  GameList run;
  auto name = [](std::size_t n, int round) { return "Server " + std::to_string(n * 7 + round); };
  for (int round = 0; round < 5; ++round) {
    for (std::size_t n = 1; n <= 65535; ++n) {
      run.Set(n, Entry(name(n, round), "q3dm" + std::to_string(n % 19)));
    }
    // Entries of 67 bytes each would take 4.4 MB.
    EXPECT_LT(run.memory(), round == 0 ? 2.5e6 : 4.5e6) << round;
  }
  EXPECT_EQ(run.size(), 65535u);
  for (std::size_t n = 1; n <= 65535; n += 997) {
    EXPECT_EQ(run[n - 1].serverName, name(n, 4));
    EXPECT_EQ(run[n - 1].mapName, "q3dm" + std::to_string(n % 19));
  }
}

}  // namespace
}  // namespace zrp
