/*
 * Gives each slot of a game a player key and a person number. IdentityKey takes the strongest
 * identity a slot has, with the stripped name as the last resort. ChoosePersons first finds GUIDs
 * held by two slots at once, then takes the slots in order, making each key and searching the
 * earlier slots for a person to join.
 */
#include "store/player_key.h"

namespace zrp::store {

std::string StripColours(std::string_view name) {
  std::string plain;
  plain.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Of two carets the first is kept and the second may still open a code: "^^1Fox" gives "^Fox".
    if (name[i] == '^' && i + 1 < name.size() && name[i + 1] != '^') {
      ++i;
      continue;
    }
    plain.push_back(name[i]);
  }
  return plain;
}

std::string IdentityKey(std::string_view name, const SlotIdentity& identity) {
  // A validated account is who the player is, before any GUID.
  if (!identity.account.view().empty()) return "account:" + std::string(identity.account.view());
  if (!identity.guid.view().empty()) return "guid:" + std::string(identity.guid.view());
  return (identity.isBot ? "bot:" : "name:") + StripColours(name);
}

SlotPersons ChoosePersons(std::span<const SlotWho> slots) {
  const std::size_t n = slots.size();
  std::vector<bool> shared(n, false);
  for (std::size_t a = 0; a < n; ++a) {
    const std::string_view guid = slots[a].identity.guid.view();
    if (guid.empty()) continue;
    for (std::size_t b = a + 1; b < n; ++b) {
      if (slots[b].identity.guid.view() != guid) continue;
      // A span ends before its `to`: 1 to 100 and 100 to 300 do not overlap.
      if (slots[a].from < slots[b].to && slots[b].from < slots[a].to) shared[a] = shared[b] = true;
    }
  }
  SlotPersons out;
  out.keys.reserve(n);
  out.persons.reserve(n);
  auto overlap = [&](std::size_t a, std::size_t b) {
    return slots[a].from < slots[b].to && slots[b].from < slots[a].to;
  };
  int persons = 0;
  for (std::size_t a = 0; a < n; ++a) {
    SlotIdentity identity = slots[a].identity;
    if (shared[a]) identity.guid = std::string_view();
    out.keys.push_back(IdentityKey(slots[a].name, identity));
    // The person of an earlier slot of the same key, unless that person
    // held another slot at the same time (two bots of one name).
    int person = 0;
    for (std::size_t b = 0; b < a && person == 0; ++b) {
      if (out.keys[b] != out.keys[a]) continue;
      bool apart = true;
      // Slot b is among the slots tested here; one overlap with any slot of its person refuses
      // that person.
      for (std::size_t c = 0; c < a && apart; ++c) {
        if (out.persons[c] == out.persons[b] && overlap(a, c)) apart = false;
      }
      if (apart) person = out.persons[b];
    }
    out.persons.push_back(person != 0 ? person : ++persons);
  }
  return out;
}

}  // namespace zrp::store
