#include "store/stored_view.h"

#include <gtest/gtest.h>

#include <string>

#include "model/tables.h"
#include "site/pages.h"

namespace zrp::store {
namespace {

// A stored game's foreign means and items reach its view under their labels:
// kills, deaths and suicides in the frags and the weapon tables, kills in the
// matrix and the chart; a team switch counts nowhere. Hostile names are
// escaped on the page.
TEST(StoredView, ForeignCountsUnderTheirLabels) {
  StoredGame stored;
  ResetGame(stored.record);
  stored.number = 3;
  stored.record.startTime = 0;
  stored.record.endTime = 600;
  for (int slot : {2, 5}) {
    PlayerRecord& p = stored.record.players[slot];
    p.inUse = 1;
    p.name = slot == 2 ? "Alpha" : "Beta";
    p.beginTime = 1;
    p.leaveTime = 600;
  }
  stored.record.players[2].killsByMod[kModRailgun] = 1;
  stored.record.players[2].killsByPlayer[5] = 1;
  stored.record.players[5].deathsByMod[kModRailgun] = 1;
  stored.foreignMods = {"MOD_CHAINGUN", "MOD_SWITCHTEAM", "MOD_<b>x</b>"};
  stored.foreignItems = {"weapon_hackgun"};
  stored.modCounts = {{2, 0, {2, 1, 0}}, {5, 0, {1, 2, 0}}, {5, 1, {0, 0, 1}}, {5, 2, {0, 0, 1}}};
  stored.itemCounts = {{2, 0, {3, 0, 0}}, {5, 0, {2, 0, 0}}};
  stored.kills = {{10, 2, 5, 0, -1, -1, 1}, {20, 2, 5, 0, -1, -1, 1},
                  {30, 5, 2, 0, -1, -1, 1}, {40, 5, 5, 0, -1, -1, 2},
                  {50, 5, 5, 0, -1, -1, 3}, {60, 2, 5, kModRailgun, -1, -1, 0}};

  const site::GameView view = ViewOfStoredGame(stored);
  ASSERT_EQ(view.players.size(), 2u);
  const site::GamePlayer& a = view.players[0];
  const site::GamePlayer& b = view.players[1];
  EXPECT_EQ(a.frags, 3);  // a rail gun kill and two chaingun kills
  EXPECT_EQ(a.deaths, 1);
  EXPECT_EQ(b.frags, 0);  // one chaingun kill, the hostile suicide; not the team switch
  EXPECT_EQ(b.deaths, 3);
  EXPECT_EQ(b.suicides, 1);
  ASSERT_EQ(a.weapons.size(), 2u);
  EXPECT_EQ(a.weapons[1].weapon, "Chaingun");
  EXPECT_EQ(a.weapons[1].kills, 2);
  EXPECT_EQ(a.weapons[1].deaths, 1);
  ASSERT_EQ(view.weapons.size(), 2u);
  EXPECT_EQ(view.weapons[1].weapon, "Chaingun");
  EXPECT_EQ(view.weapons[1].kills, 3);
  EXPECT_EQ(view.kills[0][1], 3);
  EXPECT_EQ(view.kills[1][0], 1);
  ASSERT_EQ(view.items.size(), 1u);
  EXPECT_EQ(view.items[0].label, "Hackgun");
  EXPECT_EQ(view.items[0].count, 5);
  // The chart: +1 +1 -1 for the chaingun, nothing for the switch, -1 for the
  // suicide, +1 for the rail gun.
  ASSERT_EQ(view.scoreSteps.size(), 5u);
  EXPECT_EQ(view.scoreSteps.back().score, 3);
  EXPECT_EQ(view.scoreSteps[3].slot, 5);
  EXPECT_EQ(view.scoreSteps[3].score, 0);
  EXPECT_EQ(view.summary.winner, "Alpha");

  StoredGame hostile = stored;
  hostile.modCounts = {{2, 2, {1, 0, 0}}};
  const std::string page = site::BuildGamePage(ViewOfStoredGame(hostile));
  EXPECT_NE(page.find("&lt;b&gt;x&lt;/b&gt;"), std::string::npos);
  EXPECT_EQ(page.find("<b>x</b>"), std::string::npos);
}

}  // namespace
}  // namespace zrp::store
