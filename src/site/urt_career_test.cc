#include "site/urt_career.h"

#include <gtest/gtest.h>

#include <string>

namespace zrp::site {
namespace {

// What a career keeps stays bounded whatever a hostile log names: the body
// regions beyond kMaxRegions are left out as they come and as they are read
// back; and a record written before the career kept these sums (it ends
// first) reads as no such career.
TEST(UrbanTerrorCareer, StaysBoundedAndAnOlderRecordReadsAsNone) {
  GameView game;
  game.urbanTerror = true;
  GamePlayer p;
  for (int i = 0; i < 100; ++i) p.hitRegions.push_back({"Region " + std::to_string(i), 1});
  UrbanTerrorCareer career;
  AddUrbanTerrorGame(career, game, p);
  AddUrbanTerrorGame(career, game, p);
  ASSERT_EQ(career.hitRegions.size(), kMaxRegions);
  EXPECT_EQ(career.hitRegions[0].count, 2);

  Encoder e;
  PutUrbanTerrorCareer(e, career);
  UrbanTerrorCareer back;
  Decoder d(e.bytes());
  GetUrbanTerrorCareer(d, back);
  EXPECT_EQ(back.games, 2);
  EXPECT_EQ(back.hitRegions.size(), kMaxRegions);
  EXPECT_EQ(back.hitRegions.back().label, career.hitRegions.back().label);

  // A forged count of regions reads no more than kMaxRegions.
  Encoder forged;
  forged.Int(1).Int(0).Int(0).Int(0).Int(1000);
  for (int i = 0; i < 1000; ++i) forged.Text("x").Int(1);
  Decoder f(forged.bytes());
  GetUrbanTerrorCareer(f, back);
  EXPECT_LE(back.hitRegions.size(), kMaxRegions);

  Decoder none(std::string_view{});
  GetUrbanTerrorCareer(none, back);
  EXPECT_EQ(back.games, 0);
  std::string page;
  AppendUrbanTerrorCareer(page, back);
  EXPECT_EQ(page, "");
}

}  // namespace
}  // namespace zrp::site
