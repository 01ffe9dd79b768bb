// Who a player is across games: the key of the players table.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/game_extras.h"

namespace zrp::store {

// `name` without its colour codes: a '^' and the character after it, unless
// that character is another '^' or the name ends there.
std::string StripColours(std::string_view name);

// "account:" + the account when Urban Terror validated one; else "guid:" +
// the GUID when the userinfo gave one; otherwise "bot:" (a bot) or "name:"
// followed by the name without colour codes.
std::string IdentityKey(std::string_view name, const SlotIdentity& identity);

// One slot of a game, as the choice of who played it sees it: its whole
// name, its identity, and the span of the game clock it was held (seconds,
// from <= to).
struct SlotWho {
  std::string_view name;
  SlotIdentity identity;
  std::uint32_t from = 0, to = 0;
};

// The key of each slot's player (IdentityKey of its name and identity) and
// its person: slots of one key are one person of the game, numbered from 1
// in slot order, as long as none of them was held at the same time as
// another (two bots of one name are two persons of one key). The GUID is the
// identity when the log gives one, unless two slots held it at the same time
// (copies of one installation): those are keyed by their names. This is the
// one place where an identity is chosen.
struct SlotPersons {
  std::vector<std::string> keys;
  std::vector<int> persons;
};
SlotPersons ChoosePersons(std::span<const SlotWho> slots);

}  // namespace zrp::store
