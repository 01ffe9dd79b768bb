// The weapons of accuracy lines ("R.Launcher:10:4:1:0") by the means of
// death they kill with: the store joins each accuracy row to its mods row,
// so that one vocabulary, with the labels the site shows, names both.
#pragma once

#include <string_view>

namespace zrp::store {

// The mods row (ModTable) of the weapon named `weapon` in an accuracy line,
// in any letter case; 0 for a name it does not know.
int ModOfWeapon(std::string_view weapon);

}  // namespace zrp::store
