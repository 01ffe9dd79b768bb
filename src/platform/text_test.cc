/*
 * Pins the edge cases of the shared text rules: positions from 1, clipping at both ends, capacity
 * limits, strict integer fields and case changes for ASCII letters only.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

namespace zrp {
namespace {

TEST(TextRules, PositionsCountFromOneAndAbsentIsZero) {
  EXPECT_EQ(Pos("b", "abc"), 2u);
  EXPECT_EQ(Pos("x", "abc"), 0u);
  EXPECT_EQ(Pos("", "abc"), 0u);
  EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
  EXPECT_EQ(Copy("abcdef", -3, 2), "ab");
  EXPECT_EQ(Copy("abcdef", 5, 10), "ef");
  EXPECT_EQ(Copy("abcdef", 7, 1), "");
  EXPECT_EQ(Copy("abcdef", 2, -1), "");
  Text t("abcdef");
  Delete(t, 0, 2);
  EXPECT_EQ(t, "abcdef");
  Delete(t, 2, 0);
  EXPECT_EQ(t, "abcdef");
  // Removes positions 2 and 3 ("bc"). The next delete asks for 99 bytes from position 3 of "adef"
  // and is clipped to the two that remain.
  Delete(t, 2, 2);
  EXPECT_EQ(t, "adef");
  Delete(t, 3, 99);
  EXPECT_EQ(t, "ad");
}

TEST(TextRules, ShortStringKeepsItsFirstBytes) {
  ShortString<5> s("abcdefgh");
  EXPECT_EQ(s, "abcde");
  s = "xy";
  // Two of five bytes are used, so only "123" fits and the "4" is dropped.
  s += "1234";
  EXPECT_EQ(s, "xy123");
  Text big(std::string(300, 'a'));
  EXPECT_EQ(big.size(), 255u);
}

TEST(TextRules, IntegerConversion) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"12", true, 12},
      {"  -7", true, -7},
      {"+3", true, 3},
      {"$A", true, 10},
      {"$ff", true, 255},
      {"", false, 0},
      {" ", false, 0},
      {"12 ", false, 0},
      {"1a", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"-$A", false, 0},
      {"+$A", false, 0},
      {"$FFFFFFFF", false, 0},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"\t1", false, 0},
  };
  for (const auto& c : cases) {
    // Starting from 99 shows that a failed conversion really writes 0.
    std::int32_t v = 99;
    EXPECT_EQ(ToInt(c.text, &v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  std::int16_t s = 1;
  EXPECT_TRUE(ToInt16("-32768", &s));
  EXPECT_EQ(s, -32768);
  EXPECT_FALSE(ToInt16("32768", &s));
  EXPECT_EQ(s, 0);
}

TEST(TextRules, CaseRulesTouchOnlyAtoZ) {
  // "{" is the byte right after "z", so it tests the upper bound of the range.
  EXPECT_EQ(UpperCase<255>("abz\x84{"), "ABZ\x84{");
  EXPECT_TRUE(EqualsIgnoreCaseAZ("BLUE", "blue"));
  EXPECT_FALSE(EqualsIgnoreCaseAZ("blue ", "blue"));
  EXPECT_EQ(ZeroPadded(42, 8), "00000042");
  EXPECT_EQ(Dec(-5).view(), "-5");
}

}  // namespace
}  // namespace zrp
