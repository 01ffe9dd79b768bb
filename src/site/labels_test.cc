/*
 * Checks the label functions against fixed pairs of identifier and expected text, then the split
 * between deaths and other means. The pairs cover table rows, the edge cases of the fallback and
 * text that must come through unescaped.
 */
#include "site/labels.h"

#include <gtest/gtest.h>

#include <string>

namespace zrp::site {
namespace {

TEST(Labels, NamedMeansAndItemsAndTheFallback) {
  struct Case {
    std::string_view identifier;
    std::string label;
  };
  const Case means[] = {
      {"MOD_CHAINGUN", "Chaingun"},
      {"MOD_KAMIKAZE", "Kamikaze"},
      {"MOD_JUICED", "Juiced"},
      {"MOD_SWITCHTEAM", "Team switch"},
      {"UT_MOD_G36", "G36"},
      {"UT_MOD_LR300", "LR-300"},
      {"UT_MOD_HK69_HIT", "HK69 hit"},
      {"UT_MOD_BLED", "Bleeding"},
      // Not in the table: the identifier without its prefix, in words.
      {"MOD_LIGHTNING_DISCHARGE", "Lightning discharge"},
      {"UT_MOD_NEW_GUN", "New gun"},
      {"ut_mod_lower", "Lower"},
      {"MyMod_Thing", "My mod thing"},
      {"MOD_", "Mod"},
      {"MOD___", "Mod"},
      {"", ""},
      // Hostile text stays text: the pages escape it.
      {"MOD_<script>alert(1)</script>", "<script>alert(1)</script>"},
      {"MOD_\"quoted\"&", "\"quoted\"&"},
      {"MOD_\xe9t\xe9", "\xe9t\xe9"},
  };
  // The identifier goes into the message because every case fails at the same source line.
  for (const Case& c : means) EXPECT_EQ(MeansLabel(c.identifier), c.label) << c.identifier;
  // "ammo_0" leaves a lone digit, which has no capital form, and "wea" is shorter than every
  // prefix, so it exercises the length check.
  const Case items[] = {
      {"item_armor_jacket", "Jacket armor"}, {"ut_weapon_deagle", "Desert Eagle"},
      {"ut_item_vest", "Kevlar vest"},       {"weapon_hackgun", "Hackgun"},
      {"weapon_heavenHack", "Heaven hack"},  {"weapon_pingHack", "Ping hack"},
      {"holdable_portal", "Portal"},         {"ammo_0", "0"},
      {"ut_weapon_new_thing", "New thing"},  {"wea", "Wea"},
  };
  for (const Case& c : items) EXPECT_EQ(ItemLabel(c.identifier), c.label) << c.identifier;
  EXPECT_FALSE(MeansIsDeath("MOD_SWITCHTEAM"));
  EXPECT_FALSE(MeansIsDeath("MOD_CHANGE_TEAM"));
  EXPECT_FALSE(MeansIsDeath("UT_MOD_KICKED"));
  EXPECT_TRUE(MeansIsDeath("MOD_CHAINGUN"));
  // This name has no table row, so it pins the default for unknown means.
  EXPECT_TRUE(MeansIsDeath("MOD_SOMETHING_NEW"));
}

}  // namespace
}  // namespace zrp::site
