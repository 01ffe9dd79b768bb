#include "store/player_key.h"

namespace zrp::store {

std::string StripColours(std::string_view name) {
  std::string plain;
  plain.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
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

}  // namespace zrp::store
