#include "store/stored_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// An Urban Terror game's own counts per person, from its stored events: the
// kills of other players and the longest run of them between deaths (a
// suicide or the world ends one, a team change does neither), the rounds his
// team or he alone won, his flag events by action. A player who came back
// in another slot counts on his one line.
TEST(StoredView, UrbanTerrorCountsKillsStreaksRoundsAndFlagsPerPerson) {
  StoredGame stored;
  ResetGame(stored.record);
  stored.number = 4;
  stored.record.startTime = 0;
  stored.record.endTime = 600;
  // Slots 0 and 3 are Ann (red) before and after she reconnected; 1 is Bob
  // (blue), 2 is Cid (red).
  const char* names[] = {"Ann", "Bob", "Cid", "Ann"};
  for (int slot = 0; slot < 4; ++slot) {
    PlayerRecord& p = stored.record.players[slot];
    p.inUse = 1;
    p.name = names[slot];
    p.team = slot == 1 ? 2 : 1;
    p.beginTime = slot == 3 ? 300 : 1;
    p.leaveTime = slot == 0 ? 300 : 600;
    stored.persons[static_cast<std::size_t>(slot)] = slot == 3 ? 1 : slot + 1;
    stored.seconds[static_cast<std::size_t>(slot)] = slot == 0 ? 299 : slot == 3 ? 300 : 599;
  }
  stored.foreignMods = {"UT_MOD_LR300", "MOD_CHANGE_TEAM"};
  auto kill = [](std::uint16_t time, std::int32_t killer, std::int32_t victim,
                 std::uint8_t foreign) {
    return KillEvent{time, killer, victim, 0, -1, -1, foreign};
  };
  stored.kills = {
      kill(10, 0, 1, 1),     kill(20, 0, 1, 1),   // Ann 2
      kill(30, 1, 1, 2),                          // a team change: no death
      kill(40, 0, 1, 1),                          // Ann 3
      kill(50, 1, 0, 1),                          // Ann dies; Bob 1
      kill(310, 3, 1, 1),    kill(320, 3, 1, 1),  // Ann (slot 3) 2: her best stays 3
      kill(330, 1022, 1, 1),                      // the world kills Bob: no kill of anyone
      kill(340, 1, 1, 1),                         // Bob's suicide ends his run
      kill(350, 2, 1, 1),    kill(360, 2, 1, 1),  // Cid 2
      kill(370, 2, 2, 1),    kill(380, 2, 1, 1),  // his suicide, then 1
  };
  stored.rounds = {{0, 100, {}, -1}, {100, 200, {}, -1}, {200, 300, {}, -1}};
  stored.rounds[0].winner = std::string_view("Red");
  stored.rounds[1].winner = std::string_view("BLUE");
  stored.rounds[2].winnerSlot = 3;  // a player alone, by the slot he won in
  stored.flagActions = {{0, std::string_view("taken")},     {0, std::string_view("dropped")},
                        {3, std::string_view("taken")},     {3, std::string_view("captured")},
                        {-1, std::string_view("returned")}, {1, std::string_view("returned")}};
  const site::GameView view = ViewOfStoredGame(stored);
  ASSERT_TRUE(view.urbanTerror);
  ASSERT_EQ(view.players.size(), 3u);
  struct Want {
    const char* name;
    int kills, bestStreak, roundsWon;
    std::array<int, 4> flags;
  } const want[] = {
      {"Ann", 5, 3, 2, {2, 1, 0, 1}},
      {"Bob", 1, 1, 1, {0, 0, 1, 0}},
      {"Cid", 3, 2, 1, {0, 0, 0, 0}},
  };
  for (const Want& w : want) {
    auto p = std::find_if(view.players.begin(), view.players.end(),
                          [&](const site::GamePlayer& g) { return g.name == w.name; });
    ASSERT_NE(p, view.players.end()) << w.name;
    EXPECT_EQ(p->kills, w.kills) << w.name;
    EXPECT_EQ(p->bestStreak, w.bestStreak) << w.name;
    EXPECT_EQ(p->roundsWon, w.roundsWon) << w.name;
    EXPECT_EQ(p->flagEvents, w.flags) << w.name;
  }
  EXPECT_EQ(view.rounds[2].winner, "Ann");
}

// The kill events in the log's order give each player's best run of kills
// without dying and who drew first blood: a death by another player or by
// the world and a suicide end a run; a team switch (a foreign means that
// ends no life) neither ends one nor adds to it.
TEST(StoredView, KillStreaksAndFirstBloodFromTheKillOrder) {
  StoredGame stored;
  ResetGame(stored.record);
  stored.number = 1;
  stored.record.startTime = 0;
  stored.record.endTime = 600;
  for (int slot : {1, 2, 3}) {
    PlayerRecord& p = stored.record.players[slot];
    p.inUse = 1;
    p.name = std::string(1, static_cast<char>('A' + slot - 1));
    p.beginTime = 1;
    p.leaveTime = 600;
  }
  stored.foreignMods = {"MOD_SWITCHTEAM"};
  constexpr int kWorld = 1022;
  auto kill = [](std::uint16_t time, int killer, int victim, std::uint8_t foreign = 0) {
    return KillEvent{time, killer, victim, kModRailgun, -1, -1, foreign};
  };
  // Slot 3 dies first, to the world: no first blood. A runs 2, is killed,
  // runs 3, dies to the world, kills himself; B runs 2 across his switch.
  stored.kills = {kill(5, kWorld, 3), kill(10, 1, 2), kill(11, 1, 3), kill(12, 2, 1),
                  kill(13, 1, 2),     kill(14, 1, 3), kill(15, 1, 2), kill(16, kWorld, 1),
                  kill(17, 1, 1),     kill(18, 1, 3), kill(19, 2, 3), kill(20, 2, 2, 1),
                  kill(21, 2, 3)};
  const site::GameView view = ViewOfStoredGame(stored);
  ASSERT_EQ(view.players.size(), 3u);
  EXPECT_EQ(view.firstBlood, 1);
  EXPECT_EQ(view.players[0].bestStreak, 3);
  EXPECT_EQ(view.players[1].bestStreak, 2);
  EXPECT_EQ(view.players[2].bestStreak, 0);
}

}  // namespace
}  // namespace zrp::store
