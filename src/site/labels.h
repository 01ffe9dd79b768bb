// Readable labels of the means of death and items that the program's tables
// lack (Team Arena and OpenArena weapons, the mods' team switches, Urban
// Terror's weapons, a mod's own items), for the modern pages. Those in the
// label tables get their names there; any other gets its identifier without
// its prefix, in words. Labels are log text: the pages escape them.
#pragma once

#include <string>
#include <string_view>

namespace zrp::site {

// "MOD_CHAINGUN" -> "Chaingun", "UT_MOD_G36" -> "G36", "MOD_SOME_THING" ->
// "Some thing".
std::string MeansLabel(std::string_view identifier);

// False for a means that ends no life the game counts (a team switch, a
// kick): such lines count nowhere on the pages.
bool MeansIsDeath(std::string_view identifier);

// "ut_weapon_deagle" -> "Desert Eagle", "weapon_heavenHack" -> "Heaven hack".
std::string ItemLabel(std::string_view className);

// The fallback: `identifier` without its first known prefix (MOD_, UT_MOD_,
// weapon_, item_, ammo_, holdable_, team_, ut_weapon_, ut_item_, any case),
// its underscores and the joints of mixed case as blanks, in lower case with
// a capital first letter. An identifier that is nothing but a prefix keeps
// its whole text, in the same words ("MOD_" -> "Mod").
std::string ReadableIdentifier(std::string_view identifier);

}  // namespace zrp::site
