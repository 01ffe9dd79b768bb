/*
 * Checks which counters a kill line raises and when it raises none. The fixture's Kill puts a time
 * and the kill word before the given text and runs ParseKill on ctx.game; the tests then read the
 * slots of killer and victim. A line passes through the number checks, the lookup of the means and
 * the counting, in that order, and the dropping of a carried flag comes last. A line that fails
 * before the counting must leave the record as it was, which is checked against a copy.
 */
#include <string>

#include "model/parser_fixture.h"

namespace zrp::testing {
namespace {

class KillTest : public ParserTest {
 protected:
  void Kill(const std::string& rest) {
    ParseKill(ctx.game, env, As(EventWord::kKill, " 22:06 Kill: " + rest));
  }
};

// The index 14 comes from the name MOD_RAILGUN. The 10 printed in the line is not used for
// counting.
TEST_F(KillTest, KillOfAnotherPlayer) {
  Kill("3 5 10: Killer killed Victim by MOD_RAILGUN");
  EXPECT_EQ(slot(3).killsByPlayer[5], 1);
  EXPECT_EQ(slot(3).killsByMod[14], 1);
  EXPECT_EQ(slot(5).deathsByPlayer[3], 1);
  EXPECT_EQ(slot(5).deathsByMod[14], 1);
  EXPECT_EQ(slot(5).suicidesByMod[14], 0);
  EXPECT_EQ(slot(3).deathsByMod[14], 0);
}

// A suicide is counted in two cases: killer and victim are the same, or the means lies below the
// first one that credits a killer. Rocket splash (21) is here by the first rule, falling (3) and
// lava (6) by the second.
TEST_F(KillTest, SuicidesAndWorldDeaths) {
  Kill("2 2 7: Isgalamido killed Isgalamido by MOD_ROCKET_SPLASH");
  EXPECT_EQ(slot(2).suicidesByMod[21], 1);
  EXPECT_EQ(slot(2).killsByMod[21], 0);
  EXPECT_EQ(slot(2).killsByPlayer[2], 0);
  // A means of death that counts no killer leaves the killer alone.
  Kill("4 2 6: A killed B by MOD_FALLING");
  EXPECT_EQ(slot(2).suicidesByMod[3], 1);
  EXPECT_EQ(slot(4).killsByMod[3], 0);
  EXPECT_EQ(slot(2).deathsByPlayer[4], 0);
  Kill("-1 2 22: <world> killed B by MOD_LAVA");
  EXPECT_EQ(slot(2).suicidesByMod[6], 1);
  EXPECT_EQ(slot(-1).killsByMod[6], 0);
}

// The world's slot -1 is a full record, so with a weapon as the means it gains kills and deaths
// like a player.
TEST_F(KillTest, WorldRecordCountsItsWeaponKills) {
  Kill("-1 6 22: <world> killed Ranger by MOD_ROCKET");
  EXPECT_EQ(slot(-1).killsByPlayer[6], 1);
  EXPECT_EQ(slot(-1).killsByMod[12], 1);
  EXPECT_EQ(slot(6).deathsByPlayer[-1], 1);
  EXPECT_EQ(slot(6).deathsByMod[12], 1);
  // The world as a victim is the world record too.
  Kill("6 -1 0: Ranger killed <world> by MOD_SHOTGUN");
  EXPECT_EQ(slot(6).killsByPlayer[-1], 1);
  EXPECT_EQ(slot(-1).deathsByPlayer[6], 1);
}

// Each counter needs its own record and its own entry. With killer 1022 the victim's death by
// means is counted but no opponent; with victim 64 the killer's kill by means is counted but no
// opponent either. The loop confirms that no entry from -1 to 48 was touched.
TEST_F(KillTest, NumbersAboveTheSlotsCountOnlyWhatExists) {
  // Servers write 1022 for the world.
  Kill("1022 3 22: <world> killed Mocinha by MOD_ROCKET");
  EXPECT_EQ(slot(3).deathsByMod[12], 1);
  Kill("1022 3 22: <world> killed Mocinha by MOD_TRIGGER_HURT");
  EXPECT_EQ(slot(3).suicidesByMod[2], 1);
  Kill("3 64 10: Mocinha killed Far by MOD_SHOTGUN");
  EXPECT_EQ(slot(3).killsByMod[9], 1);
  for (int k = kWorldSlot; k <= kLastSlot; ++k) {
    EXPECT_EQ(slot(3).deathsByPlayer[k], 0) << k;
    EXPECT_EQ(slot(3).killsByPlayer[k], 0) << k;
  }
  // A carrier killed by the world of such a server loses the flag; nobody saves.
  slot(3).carriedFlag = 2;
  Kill("1022 3 22: <world> killed Mocinha by MOD_ROCKET");
  EXPECT_EQ(slot(3).carriedFlag, 0);
  EXPECT_EQ(slot(3).flagLosses, 1);
}

// The drop does not depend on how the death was counted: lava is a suicide for the counters, yet
// the flag is lost. The save goes only to a killer in a player slot, so the world's record gets
// none although it exists.
TEST_F(KillTest, FlagCarriersDropTheirFlag) {
  slot(5).carriedFlag = 1;
  Kill("-1 5 22: <world> killed Carrier by MOD_LAVA");
  EXPECT_EQ(slot(5).carriedFlag, 0);
  EXPECT_EQ(slot(5).flagLosses, 1);
  EXPECT_EQ(slot(-1).flagSaves, 0);

  slot(5).carriedFlag = kNeutralFlagCarried;
  Kill("7 5 10: Guard killed Carrier by MOD_GAUNTLET");
  EXPECT_EQ(slot(5).flagLosses, 2);
  EXPECT_EQ(slot(7).flagSaves, 1);

  slot(5).carriedFlag = 2;
  Kill("5 5 7: Carrier killed Carrier by MOD_GRENADE_SPLASH");
  EXPECT_EQ(slot(5).flagLosses, 3);
  EXPECT_EQ(slot(5).flagSaves, 1);  // his own save: a killer within the slots

  Kill("7 5 10: Guard killed Carrier by MOD_GAUNTLET");  // no flag now
  EXPECT_EQ(slot(5).flagLosses, 3);
  EXPECT_EQ(slot(7).flagSaves, 1);
}

TEST_F(KillTest, MeansOfDeathIsTheRestAfterTheLastBy) {
  Kill("1 2 10: Stand by Me killed Pass by Blue by MOD_PLASMA");
  EXPECT_EQ(slot(1).killsByMod[11], 1);
  EXPECT_EQ(console(), "");
}

// Both counters have 16 bits, but the one by means is signed and the one by opponent is not. One
// more kill takes 32767 to -32768 and 65535 to 0.
TEST_F(KillTest, CountersWrapAtTheirWidth) {
  slot(1).killsByMod[9] = 32767;
  slot(1).killsByPlayer[2] = 65535;
  Kill("1 2 10: A killed B by MOD_SHOTGUN");
  EXPECT_EQ(slot(1).killsByMod[9], -32768);
  EXPECT_EQ(slot(1).killsByPlayer[2], 0);
}

// The lookup wants the exact name, so other case or trailing text fails, and the line is skipped
// before anything is counted.
TEST_F(KillTest, UnknownMeansOfDeathIsSkipped) {
  ctx.game.lineNumber = 812;
  GameRecord before = ctx.game;
  Kill("2 3 40: A killed B by MOD_SWITCHTEAM");
  Kill("2 3 10: A killed B by mod_rocket");
  Kill("2 3 10: A killed B by MOD_LIGHTNING 6");  // a trailing number is no identifier
  // Without " by " the expected text begins at the fourth character counted from the victim's
  // number: in "3 10:" that is the 0.
  Kill("2 3 10: A killed B with MOD_ROCKET");     // no " by ": from the 4th character
  EXPECT_TRUE(SameSlots(ctx.game, before));
  EXPECT_EQ(console(),
            "Skipped line 812: Don't know kill reason: MOD_SWITCHTEAM\n"
            "Skipped line 812: Don't know kill reason: mod_rocket\n"
            "Skipped line 812: Don't know kill reason: MOD_LIGHTNING 6\n"
            "Skipped line 812: Don't know kill reason: 0: A killed B with MOD_ROCKET\n");
}

TEST_F(KillTest, SkippedMessageIsCutTo255) {
  ctx.game.lineNumber = 9;
  std::string means(300, 'M');
  Kill("2 3 10: A killed B by " + means);
  std::string message = "Don't know kill reason: " + means;
  EXPECT_EQ(console(), "Skipped line 9: " + message.substr(0, 255) + "\n");
}

// Numbers below -1 stop the run, while numbers above the slots do not. The last case has an
// unknown means as well, which shows that the range is checked before the means is looked up.
TEST_F(KillTest, NumbersThatStopTheRun) {
  ctx.game.lineNumber = 77;
  GameRecord before = ctx.game;
  struct Case {
    const char* rest;
    const char* message;
  } cases[] = {
      {"x 2 10: A killed B by MOD_SHOTGUN", "playerID is not an integer"},
      {"2 y 10: A killed B by MOD_SHOTGUN", "playerID is not an integer"},
      {"3 5", "playerID is not an integer"},  // no blank after the victim
      {"-2 5 10: A killed B by MOD_SHOTGUN",
       "player parsed which does not exist: ParseKill(-2, 5) -> logfile line 77"},
      {"4 -7 10: A killed B by MOD_SWITCHTEAM",
       "player parsed which does not exist: ParseKill(4, -7) -> logfile line 77"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(InternalErrorOf([&] { Kill(c.rest); }), c.message) << c.rest;
  }
  // The cases share one game, so this single comparison proves that none of them counted anything
  // before it stopped.
  EXPECT_TRUE(SameSlots(ctx.game, before));
}

// Rows count from 1 up to 24, and 0 stands for an unknown, differently cased or empty name.
TEST(ModIndex, RowsOfTheTable) {
  EXPECT_EQ(ModIndex("MOD_CRUSH"), 1);
  EXPECT_EQ(ModIndex("MOD_GRAPPLE"), 18);
  EXPECT_EQ(ModIndex("MOD_GRENADE_SPLASH"), 24);
  EXPECT_EQ(ModIndex("MOD_Crush"), 0);
  EXPECT_EQ(ModIndex(""), 0);
}

}  // namespace
}  // namespace zrp::testing
