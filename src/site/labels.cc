/*
 * Turns the identifiers that game logs use for means of death and for items into words for a page.
 * A lookup first tries an exact match in a fixed table; what the table lacks goes to
 * ReadableIdentifier, which strips one prefix and respaces the rest, so every identifier gets some
 * answer. The table of means also tells which of them are no deaths. Nothing here keeps state
 * between calls, so the functions can be called in any order.
 */
#include "site/labels.h"

#include <array>
#include <utility>

namespace zrp::site {

namespace {

// One table row. `death` defaults to true, so a row spells it out just for the means that end no
// life; ItemLabel does not read it. The views point at string literals, which last as long as the
// program.
struct Label {
  std::string_view identifier;
  std::string_view label;
  bool death = true;
};

// Means of death outside the program's table: the Team Arena weapons that
// OpenArena logs, the team switches of OSP and Urban Terror, the engine's
// own, and Urban Terror's weapons and fates.
constexpr std::array kMeans{
    Label{"MOD_CHAINGUN", "Chaingun"},
    Label{"MOD_KAMIKAZE", "Kamikaze"},
    Label{"MOD_JUICED", "Juiced"},
    Label{"MOD_UNKNOWN", "Unknown"},
    Label{"MOD_TARGET_LASER", "Target laser"},
    Label{"MOD_SWITCHTEAM", "Team switch", false},
    Label{"MOD_CHANGE_TEAM", "Team change", false},
    Label{"UT_MOD_KNIFE", "Knife"},
    Label{"UT_MOD_KNIFE_THROWN", "Thrown knife"},
    Label{"UT_MOD_BERETTA", "Beretta 92G"},
    Label{"UT_MOD_DEAGLE", "Desert Eagle"},
    Label{"UT_MOD_GLOCK", "Glock"},
    Label{"UT_MOD_COLT1911", "Colt 1911"},
    Label{"UT_MOD_MAGNUM", ".44 Magnum"},
    Label{"UT_MOD_SPAS", "SPAS-12"},
    Label{"UT_MOD_BENELLI", "Benelli M4"},
    Label{"UT_MOD_UMP45", "UMP45"},
    Label{"UT_MOD_MP5K", "MP5K"},
    Label{"UT_MOD_MAC11", "MAC-11"},
    Label{"UT_MOD_P90", "P90"},
    Label{"UT_MOD_LR300", "LR-300"},
    Label{"UT_MOD_G36", "G36"},
    Label{"UT_MOD_AK103", "AK-103"},
    Label{"UT_MOD_M4", "M4A1"},
    Label{"UT_MOD_NEGEV", "Negev"},
    Label{"UT_MOD_PSG1", "PSG-1"},
    Label{"UT_MOD_SR8", "SR-8"},
    Label{"UT_MOD_FRF1", "FR-F1"},
    Label{"UT_MOD_TOD50", "TOD-50"},
    Label{"UT_MOD_HK69", "HK69"},
    Label{"UT_MOD_HK69_HIT", "HK69 hit"},
    Label{"UT_MOD_HEGRENADE", "HE grenade"},
    Label{"UT_MOD_BLED", "Bleeding"},
    Label{"UT_MOD_GOOMBA", "Goomba stomp"},
    Label{"UT_MOD_SPLODED", "Bomb blast"},
    Label{"UT_MOD_FLAG", "Flag"},
    Label{"UT_MOD_SLAPPED", "Slapped"},
    Label{"UT_MOD_SMITED", "Smitten"},
    Label{"UT_MOD_BOMBED", "Bombed"},
    Label{"UT_MOD_NUKED", "Nuked"},
    Label{"UT_MOD_KICKED", "Kicked", false},
};

// Items outside the program's table: OpenArena's and Urban Terror's.
constexpr std::array kItems{
    Label{"item_armor_jacket", "Jacket armor"},
    Label{"weapon_machinegun", "Machinegun"},
    Label{"ut_weapon_knife", "Knife"},
    Label{"ut_weapon_beretta", "Beretta 92G"},
    Label{"ut_weapon_deagle", "Desert Eagle"},
    Label{"ut_weapon_glock", "Glock"},
    Label{"ut_weapon_colt1911", "Colt 1911"},
    Label{"ut_weapon_magnum", ".44 Magnum"},
    Label{"ut_weapon_spas12", "SPAS-12"},
    Label{"ut_weapon_benelli", "Benelli M4"},
    Label{"ut_weapon_ump45", "UMP45"},
    Label{"ut_weapon_mp5k", "MP5K"},
    Label{"ut_weapon_mac11", "MAC-11"},
    Label{"ut_weapon_p90", "P90"},
    Label{"ut_weapon_lr", "LR-300"},
    Label{"ut_weapon_g36", "G36"},
    Label{"ut_weapon_ak103", "AK-103"},
    Label{"ut_weapon_m4", "M4A1"},
    Label{"ut_weapon_negev", "Negev"},
    Label{"ut_weapon_psg1", "PSG-1"},
    Label{"ut_weapon_sr8", "SR-8"},
    Label{"ut_weapon_frf1", "FR-F1"},
    Label{"ut_weapon_tod50", "TOD-50"},
    Label{"ut_weapon_hk69", "HK69"},
    Label{"ut_weapon_grenade_he", "HE grenade"},
    Label{"ut_weapon_grenade_flash", "Flash grenade"},
    Label{"ut_weapon_grenade_smoke", "Smoke grenade"},
    Label{"ut_weapon_bomb", "Bomb"},
    Label{"ut_item_vest", "Kevlar vest"},
    Label{"ut_item_helmet", "Helmet"},
    Label{"ut_item_medkit", "Medkit"},
    Label{"ut_item_silencer", "Silencer"},
    Label{"ut_item_laser", "Laser sight"},
    Label{"ut_item_nvg", "Night vision goggles"},
    Label{"ut_item_extraammo", "Extra ammo"},
};

// A linear search with exact case; the result points into the table, or is null when nothing
// matches. Case matters: "UT_MOD_BLED" gives "Bleeding", while "ut_mod_bled" misses and comes out
// of the fallback as "Bled".
template <std::size_t N>
const Label* Find(const std::array<Label, N>& table, std::string_view identifier) {
  for (const Label& entry : table) {
    if (entry.identifier == identifier) return &entry;
  }
  return nullptr;
}

// These helpers know ASCII alone and ignore the locale, so bytes from 0x80 up pass through
// unchanged, whatever the encoding of the log.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
// Digits count as small letters, so a capital after a digit begins a word too: "ammo2Box" becomes
// "Ammo2 box".
bool IsLower(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  // Without this check the loop would read past the end of a `text` shorter than the prefix.
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Lower(text[i]) != Lower(prefix[i])) return false;
  }
  return true;
}

}  // namespace

std::string ReadableIdentifier(std::string_view identifier) {
  // Longest first: "ut_mod_" before "mod_", "ut_weapon_" before "weapon_".
  constexpr std::string_view kPrefixes[] = {"ut_weapon_", "ut_item_", "holdable_",
                                            "ut_mod_",    "weapon_",  "item_",
                                            "ammo_",      "team_",    "mod_"};
  std::string_view rest = identifier;
  for (std::string_view prefix : kPrefixes) {
    // At most one prefix goes, hence the break: "weapon_item_x" becomes "Item x", not "X".
    if (StartsWithFolded(rest, prefix)) {
      rest.remove_prefix(prefix.size());
      break;
    }
  }
  // When nothing but underscores is left, the whole identifier is used again: "MOD___" leaves "__"
  // and so yields "Mod". An empty identifier passes through here too and stays empty.
  if (rest.find_first_not_of('_') == std::string_view::npos) rest = identifier;

  std::string out;
  out.reserve(rest.size() + 4);
  // Adds a blank unless it would lead the text or follow another, so a run of underscores makes
  // one gap: "MOD_A__B" gives "A b".
  auto blank = [&] {
    if (!out.empty() && out.back() != ' ') out.push_back(' ');
  };
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '_' || c == ' ') {
      blank();
      continue;
    }
    // "heavenHack": a capital after a small letter begins a word.
    if (IsUpper(c) && i > 0 && IsLower(rest[i - 1])) blank();
    // Capitals in a row stay together, as no blank goes between them: "UT_MOD_XM200" would give
    // "Xm200". A name that needs other capitals or a hyphen needs a table row.
    out.push_back(Lower(c));
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  // Text made of underscores and blanks alone, such as "___", ends here and is returned as it
  // came; this also keeps out[0] below from touching an empty string.
  if (out.empty()) return std::string(identifier);
  out[0] = Upper(out[0]);
  return out;
}

std::string MeansLabel(std::string_view identifier) {
  if (const Label* entry = Find(kMeans, identifier)) return std::string(entry->label);
  return ReadableIdentifier(identifier);
}

// A means that the table lacks counts as a death, so a mod's new weapon is counted without a row.
// A new team switch or kick needs a row with false.
bool MeansIsDeath(std::string_view identifier) {
  const Label* entry = Find(kMeans, identifier);
  return entry == nullptr || entry->death;
}

std::string ItemLabel(std::string_view className) {
  if (const Label* entry = Find(kItems, className)) return std::string(entry->label);
  return ReadableIdentifier(className);
}

}  // namespace zrp::site
