#include "store/weapon_names.h"

#include <string>

#include "model/tables.h"

namespace zrp::store {

namespace {

struct WeaponName {
  std::string_view name;  // in small letters
  std::string_view mod;   // its means of death
};

// As OSP-style servers name them (the spellings of real logs).
constexpr WeaponName kWeaponNames[] = {
    {"gauntlet", "MOD_GAUNTLET"},
    {"machinegun", "MOD_MACHINEGUN"},
    {"shotgun", "MOD_SHOTGUN"},
    {"g.launcher", "MOD_GRENADE"},
    {"r.launcher", "MOD_ROCKET"},
    {"lightninggun", "MOD_LIGHTNING"},
    {"railgun", "MOD_RAILGUN"},
    {"plasmagun", "MOD_PLASMA"},
    {"bfg", "MOD_BFG"},
    {"nailgun", "MOD_NAIL"},
    {"proxlauncher", "MOD_PROXIMITY_MINE"},
};

}  // namespace

int ModOfWeapon(std::string_view weapon) {
  std::string folded(weapon);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  for (const WeaponName& known : kWeaponNames) {
    if (known.name == folded) return FindMod(known.mod);
  }
  return 0;
}

}  // namespace zrp::store
