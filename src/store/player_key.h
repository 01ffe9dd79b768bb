// Who a player is across games: the key of the players table.
#pragma once

#include <string>
#include <string_view>

#include "store/game_extras.h"

namespace zrp::store {

// `name` without its colour codes: a '^' and the character after it, unless
// that character is another '^' or the name ends there.
std::string StripColours(std::string_view name);

// "account:" + the account when Urban Terror validated one; else "guid:" +
// the GUID when the userinfo gave one; otherwise "bot:" (a bot) or "name:"
// followed by the name without colour codes.
std::string IdentityKey(std::string_view name, const SlotIdentity& identity);

}  // namespace zrp::store
