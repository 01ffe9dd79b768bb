#include <initializer_list>

#include "model/parser_fixture.h"

namespace zrp::testing {
namespace {

class MedalTest : public ::testing::Test {
 protected:
  // A player in use who stayed 10 minutes without dying.
  PlayerRecord& Player(int s) {
    // The reference points into game, so callers go on to set counters through it. Counters
    // already in the slot stay as they are.
    PlayerRecord& p = game.players[s];
    p.inUse = 1;
    p.beginTime = 60;
    p.leaveTime = 660;
    return p;
  }
  bool Has(int s, int medal) const { return game.players[s].medals[medal] != 0; }
  // The slots that hold `medal`, in order.
  std::vector<int> Holders(int medal) const {
    std::vector<int> slots;
    for (int s = kFirstSlot; s <= kLastSlot; ++s) {
      if (Has(s, medal)) slots.push_back(s);
    }
    return slots;
  }
  void SetUp() override { ResetGame(game); }

  GameRecord game;
};

TEST_F(MedalTest, BfgShareAndItsHolderTakesNothingElse) {
  PlayerRecord& a = Player(0);
  a.killsByMod[kModBfg] = 1;
  a.killsByMod[kModBfgSplash] = 1;
  a.killsByMod[kModGauntlet] = 3;  // 2 of 5: exactly 40 per cent
  PlayerRecord& b = Player(1);
  b.killsByMod[kModBfg] = 2;
  b.killsByMod[kModRailgun] = 4;  // 2 of 6
  // Net 6 - 1 = 5 equals the net of slot 0, so only the exclusion of the BFG holder leaves slot 1
  // alone with the efficiency medal.
  b.deathsByMod[12] = 1;
  AwardMedals(game);
  EXPECT_EQ(Holders(kMedalBfg), std::vector<int>{0});
  // The best in gauntlet, efficiency and deathless time: all go elsewhere.
  EXPECT_FALSE(Has(0, kMedalGau) || Has(0, kMedalEff) || Has(0, kMedalGod));
  EXPECT_EQ(Holders(kMedalEff), std::vector<int>{1});
}

TEST_F(MedalTest, GauntletWithinFiveOfTheBest) {
  Player(0).killsByMod[kModGauntlet] = 12;
  // The limit is 12 - 5 = 7: a 7 still gets the medal, a 6 does not.
  Player(1).killsByMod[kModGauntlet] = 7;
  Player(2).killsByMod[kModGauntlet] = 6;
  AwardMedals(game);
  EXPECT_EQ(Holders(kMedalGau), (std::vector<int>{0, 1}));

  ResetGame(game);
  // A best of 3 puts the limit at -2, which the 0 of slot 1 would pass; the separate check for
  // more than 0 keeps it out.
  Player(0).killsByMod[kModGauntlet] = 3;
  Player(1);
  AwardMedals(game);
  EXPECT_EQ(Holders(kMedalGau), std::vector<int>{0});
}

TEST_F(MedalTest, EfficiencyTheBestAndOnePointBehind) {
  Player(0).killsByMod[9] = 10;
  Player(1).killsByMod[9] = 10;
  // Suicides lower the net as deaths do: the nets are 10, 9 and 8, and the limit is 10 - 1 = 9.
  game.players[1].suicidesByMod[3] = 1;
  Player(2).killsByMod[9] = 10;
  game.players[2].deathsByMod[9] = 2;
  AwardMedals(game);
  EXPECT_EQ(Holders(kMedalEff), (std::vector<int>{0, 1}));

  ResetGame(game);
  // Negative nets compete too, because the search for the best starts at -30000: -5 is the best,
  // -6 is within one point, -7 is not.
  Player(3).deathsByMod[9] = 5;
  Player(4).deathsByMod[9] = 6;
  Player(5).deathsByMod[9] = 7;
  AwardMedals(game);
  EXPECT_EQ(Holders(kMedalEff), (std::vector<int>{3, 4}));
}

TEST_F(MedalTest, CaptureTheFlagTiesAtTheTop) {
  // Captures and saves weigh the same, so the scores are 3, 3 and 2.
  Player(0).flagCaptures = 2;
  game.players[0].flagSaves = 1;
  Player(1).flagSaves = 3;
  Player(2).flagCaptures = 2;
  AwardMedals(game);
  EXPECT_TRUE(Holders(kMedalCtf).empty());  // no capture the flag game

  game.isCTF = true;
  AwardMedals(game);
  EXPECT_EQ(Holders(kMedalCtf), (std::vector<int>{0, 1}));

  ResetGame(game);
  game.isCTF = true;
  // The best stays 0 here; without the check for a best above 0, both slots would tie for the
  // medal.
  Player(0);
  Player(1);
  AwardMedals(game);
  EXPECT_TRUE(Holders(kMedalCtf).empty());  // no flag score at all
}

TEST_F(MedalTest, RailgunShareAbove80) {
  // The share is an integer division that must exceed 80: 9 of 11 gives 81 and passes, 4 of 5
  // gives exactly 80 and fails. The last row has no kills to divide by.
  struct Case {
    int rail, other;
    bool medal;
  } cases[] = {{4, 1, false}, {9, 2, true}, {81, 19, true}, {80, 20, false}, {0, 0, false}};
  for (const auto& c : cases) {
    ResetGame(game);
    Player(0).killsByMod[kModRailgun] = static_cast<std::int16_t>(c.rail);
    game.players[0].killsByMod[9] = static_cast<std::int16_t>(c.other);
    AwardMedals(game);
    EXPECT_EQ(Has(0, kMedalRail), c.medal) << c.rail << " of " << c.rail + c.other;
  }
}

TEST_F(MedalTest, GodNeedsMoreThanFiveMinutesAndCompany) {
  struct Case {
    int begin, leave, others;
    bool medal;
  } cases[] = {
      {1, 360, 1, false},                         // 359 seconds: 5 whole minutes
      {1, 361, 1, true},    {1, 3000, 0, false},  // alone in the game
      {0, 3000, 1, false},                        // never began: no time played
      {400, 300, 1, false},                       // left before the last begin
  };
  for (const auto& c : cases) {
    ResetGame(game);
    PlayerRecord& p = Player(0);
    p.beginTime = static_cast<std::uint16_t>(c.begin);
    p.leaveTime = static_cast<std::uint16_t>(c.leave);
    if (c.others > 0) Player(1).deathsByMod[9] = 1;
    AwardMedals(game);
    EXPECT_EQ(Has(0, kMedalGod), c.medal) << c.begin << "-" << c.leave;
  }
  // A BFG holder counts for the company without being eligible.
  ResetGame(game);
  Player(0);
  Player(1).killsByMod[kModBfg] = 1;
  AwardMedals(game);
  EXPECT_TRUE(Has(0, kMedalGod));
  EXPECT_FALSE(Has(1, kMedalGod));
}

TEST_F(MedalTest, OnlySetsFlagsAndIgnoresFreeSlotsAndTheWorld) {
  Player(0).killsByMod[kModRailgun] = 5;
  Player(1).deathsByMod[14] = 5;
  game.players[1].medals[kMedalCtf] = 1;  // a stored flag stays
  game.players[-1].inUse = 1;
  game.players[-1].killsByMod[kModGauntlet] = 40;
  // If this slot counted, it would raise the gauntlet best to 40 and hold the medal itself.
  game.players[7].killsByMod[kModGauntlet] = 40;  // not in use
  AwardMedals(game);
  // A copy after the first pass, to compare with the state after the second.
  GameRecord once = game;
  AwardMedals(game);
  EXPECT_TRUE(SameSlots(game, once));
  EXPECT_TRUE(Has(1, kMedalCtf));
  EXPECT_TRUE(Has(0, kMedalRail) && Has(0, kMedalEff) && Has(0, kMedalGod));
  EXPECT_EQ(Holders(kMedalGau), std::vector<int>{});
  for (int m = 1; m <= kMedalCount; ++m) EXPECT_EQ(game.players[-1].medals[m], 0);
}

// Each medal is found again by the key the store keeps it by; the keys are
// those of every store written so far.
TEST(MedalTableTest, StoreKeysFindTheirMedal) {
  const std::string_view keys[] = {"", "ctf", "eff", "bfg", "gau", "rail", "god"};
  for (int m = 1; m <= kMedalCount; ++m) {
    EXPECT_EQ(MedalTable(m).storeKey, keys[m]);
    EXPECT_EQ(MedalOfStoreKey(MedalTable(m).storeKey), m);
    EXPECT_FALSE(MedalTable(m).icon.empty() || MedalTable(m).name.empty() ||
                 MedalTable(m).meaning.empty());
  }
  EXPECT_EQ(MedalOfStoreKey("CTF"), 0);
  EXPECT_EQ(MedalOfStoreKey(""), 0);
}

}  // namespace
}  // namespace zrp::testing
