/*
 * Checks what an item line counts for its player. The fixture's Item puts a time and the item word
 * before the given text and runs ParseItem on ctx.game; TwoFlags and OneFlag choose the rules that
 * a flag pickup follows. Carried flag and counters stay in the slot between calls, so the order of
 * the lines within a test matters. Lines that must count nothing are checked against a copy of the
 * record.
 */
#include <string>

#include "model/parser_fixture.h"

namespace zrp::testing {
namespace {

class ItemTest : public ParserTest {
 protected:
  void Item(const std::string& rest) { ParseItem(ctx.game, env, At("  3:10 Item: " + rest)); }
  void TwoFlags() { ctx.game.isCTF = true; }
  // Both flags are needed: isOneFlagCTF turns the two-flag rules off, as a one flag game is a
  // capture the flag game too.
  void OneFlag() { ctx.game.isCTF = ctx.game.isOneFlagCTF = true; }
};

TEST_F(ItemTest, PickupsAreCountedByItem) {
  Item("4 item_armor_shard");
  Item("4 item_armor_shard");
  Item("4 weapon_bfg");
  EXPECT_EQ(slot(4).itemPickups[20], 2);
  EXPECT_EQ(slot(4).itemPickups[7], 1);
  EXPECT_EQ(slot(4).inUse, 0);  // an item line does not make a player
}

// The flag's team is its item number minus the neutral flag's 46, so red (47) is team 1 and blue
// (48) is team 2. A player of team 1 who touches blue takes it. Touching red then captures if he
// carries a flag, and otherwise returns it.
TEST_F(ItemTest, TwoFlagTakeCaptureAndReturn) {
  TwoFlags();
  slot(1).team = 1;
  Item("1 team_CTF_blueflag");
  EXPECT_EQ(slot(1).carriedFlag, 2);
  EXPECT_EQ(slot(1).flagTakes, 1);
  EXPECT_EQ(slot(1).itemPickups[48], 1);
  Item("1 team_CTF_redflag");
  EXPECT_EQ(slot(1).flagCaptures, 1);
  EXPECT_EQ(slot(1).carriedFlag, 0);
  EXPECT_EQ(slot(1).itemPickups[47], 1);
  Item("1 team_CTF_redflag");  // no flag carried: a return
  EXPECT_EQ(slot(1).flagSaves, 1);
  EXPECT_EQ(slot(1).flagCaptures, 1);
  Item("1 team_CTF_neutralflag");  // no flag of a two-flag game
  EXPECT_EQ(slot(1).itemPickups[46], 1);
  EXPECT_EQ(slot(1).carriedFlag, 0);
  EXPECT_EQ(slot(1).flagTakes, 1);
  // Without a team every flag is another team's.
  Item("2 team_CTF_redflag");
  EXPECT_EQ(slot(2).carriedFlag, 1);
  EXPECT_EQ(slot(2).flagTakes, 1);
  EXPECT_EQ(console(), "");
}

// The score is decided by comparing the item's name with the flag name built from the player's
// team. What the player carries is not asked, only cleared.
TEST_F(ItemTest, OneFlagTakeAndScore) {
  OneFlag();
  slot(1).team = 1;
  Item("1 team_CTF_neutralflag");
  EXPECT_EQ(slot(1).carriedFlag, kNeutralFlagCarried);
  EXPECT_EQ(slot(1).flagTakes, 1);
  Item("1 team_CTF_blueflag");
  EXPECT_EQ(slot(1).flagCaptures, 1);
  EXPECT_EQ(slot(1).carriedFlag, 0);
  Item("1 team_CTF_blueflag");  // scores without the neutral flag too
  EXPECT_EQ(slot(1).flagCaptures, 2);
  Item("1 team_CTF_redflag");  // his own flag: a pickup only
  EXPECT_EQ(slot(1).flagCaptures, 2);
  EXPECT_EQ(slot(1).itemPickups[47], 1);
  Item("2 team_CTF_redflag");  // no team: "team_CTF_n/aflag" is no flag
  EXPECT_EQ(slot(2).flagCaptures, 1);
  EXPECT_EQ(console(),
            "Team Scored: 1 -> team_CTF_blueflag\n"
            "Team Scored: 1 -> team_CTF_blueflag\n"
            "Team Scored: 0 -> team_CTF_redflag\n");
}

TEST_F(ItemTest, FlagsOutsideCaptureTheFlagArePickupsOnly) {
  slot(1).team = 1;
  Item("1 team_CTF_blueflag");
  Item("1 team_CTF_redflag");
  Item("1 team_CTF_neutralflag");
  EXPECT_EQ(slot(1).itemPickups[46] + slot(1).itemPickups[47] + slot(1).itemPickups[48], 3);
  EXPECT_EQ(slot(1).flagTakes + slot(1).flagCaptures + slot(1).flagSaves, 0);
  EXPECT_EQ(slot(1).carriedFlag, 0);
}

// The world's -1 has a record of its own but is no player slot, so it is left out like 49 and
// 1022. The console stays empty as well, since the return comes before the "Team Scored" text that
// the blue flag would write.
TEST_F(ItemTest, PlayersOutsideTheSlotsCountNothing) {
  OneFlag();
  GameRecord before = ctx.game;
  Item("49 team_CTF_blueflag");
  Item("-1 item_quad");
  Item("1022 team_CTF_neutralflag");
  EXPECT_TRUE(SameSlots(ctx.game, before));
  EXPECT_EQ(console(), "");
}

TEST_F(ItemTest, UnknownItemsAreSkipped) {
  ctx.game.lineNumber = 30;
  GameRecord before = ctx.game;
  Item("3 weapon_machinegun");
  Item("3 item_quad ");          // the class name ends the line
  Item("99 weapon_machinegun");  // reported before the number is looked at
  EXPECT_TRUE(SameSlots(ctx.game, before));
  EXPECT_EQ(console(),
            "Skipped line 30: Don't know item ID: weapon_machinegun\n"
            "Skipped line 30: Don't know item ID: item_quad \n"
            "Skipped line 30: Don't know item ID: weapon_machinegun\n");
}

// The number is checked before the item is looked up, so an unknown item with a bad number stops
// the run instead of being skipped. "3" alone has no blank after the number, and the text reported
// is empty.
TEST_F(ItemTest, PlayerNumberThatIsNoInteger) {
  EXPECT_EQ(InternalErrorOf([&] { Item("3"); }), "Invalid Player parsed: ParseItem()");
  EXPECT_EQ(InternalErrorOf([&] { Item("x3 item_quad"); }), "Invalid Player parsed: ParseItem(x3)");
  EXPECT_EQ(InternalErrorOf([&] { Item("x3 weapon_machinegun"); }),
            "Invalid Player parsed: ParseItem(x3)");
}

// Rows count from 1 and 0 means not found. The lookup is case-sensitive.
TEST(ItemIndex, RowsOfTheTableAndTeamFlags) {
  EXPECT_EQ(ItemIndex("weapon_shotgun"), 1);
  EXPECT_EQ(ItemIndex("team_CTF_blueflag"), 48);
  EXPECT_EQ(ItemIndex("Weapon_shotgun"), 0);
  EXPECT_EQ(TeamFlagName(0), "team_CTF_n/aflag");
  EXPECT_EQ(TeamFlagName(1), "team_CTF_redflag");
  EXPECT_EQ(TeamFlagName(2), "team_CTF_blueflag");
}

}  // namespace
}  // namespace zrp::testing
