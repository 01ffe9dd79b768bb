#include "store/forget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/aliases.h"
#include "store/game_extras.h"
#include "test_support.h"

namespace zrp::store {
namespace {

class ForgottenPlayersTest : public testing::ScratchDir {};

TEST(ForgetListTest, LinesNameAPlayerByGuidOrByName) {
  const std::vector<ForgetLine> lines =
      ParseForgetList("; asked on 3 January\r\nguid:ab12Cd\r\n\r\n^1Gr^7unt\nguid:\n^7\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].guid, "AB12CD");
  EXPECT_EQ(lines[0].name, "");
  EXPECT_EQ(lines[1].guid, "");
  EXPECT_EQ(lines[1].name, "Grunt");
}

// By GUID: every player of it; by name: a player known by that name whatever
// his colours, or of that name-only identity; a player merged by the aliases
// is the one he was merged into.
TEST_F(ForgottenPlayersTest, LinesFindThePlayersAsTheSiteKnowsThem) {
  Store store("STORE.DB");
  auto add = [&](std::uint32_t number, std::string_view name, std::string_view guid) {
    GameRecord game;
    ResetGame(game);
    game.mapName = "q3dm17";
    game.startTime = 10;
    game.endTime = 610;
    PlayerRecord& p = game.players[0];
    p.inUse = 1;
    p.name = name;
    p.beginTime = 10;
    p.leaveTime = 610;
    GameExtras extras;
    extras.Clear();
    extras.identities[0].guid = guid;
    store.AddGame(game, number, &extras, std::nullopt);
  };
  add(1, "^1Grunt", "");      // 1 name:Grunt
  add(2, "Keel", "AB12");     // 2 guid:AB12
  add(3, "^3Visor", "CD34");  // 3 guid:CD34, known as Visor
  add(4, "Sarge", "");        // 4 name:Sarge
  add(5, "Hunter", "");       // 5 name:Hunter
  store.ApplyAliases(ParseAliases("Hunter\\Sarge\n"));
  struct Case {
    const char* file;
    std::vector<std::int64_t> hidden;
  };
  for (const Case& c : std::vector<Case>{
           {"", {}},
           {"guid:ab12\n", {2}},
           {"^2Gr^1unt\n", {1}},
           {"Visor\n", {3}},
           {"Sarge\n", {5}},
           {"Nobody\nguid:FFFF\n", {}},
           {"Keel\nguid:CD34\nGrunt\n", {1, 2, 3}},
       }) {
    EXPECT_EQ(ForgottenPlayers(store, ParseForgetList(c.file)), c.hidden) << c.file;
  }
}

}  // namespace
}  // namespace zrp::store
