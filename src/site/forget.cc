/*
 * Replaces hidden players' names in a game in two passes: the first, over the players, collects
 * the old names; the second swaps those names in the winner, the chat and the rounds.
 */
#include "site/forget.h"

#include <algorithm>
#include <string>
#include <vector>

namespace zrp::site {

bool IsHidden(std::span<const std::int64_t> hidden, std::int64_t id) {
  return std::binary_search(hidden.begin(), hidden.end(), id);
}

bool HideForgotten(GameView& game, std::span<const std::int64_t> hidden) {
  if (hidden.empty()) return false;
  std::vector<std::string> names;
  for (GamePlayer& p : game.players) {
    if (!IsHidden(hidden, p.key.id)) continue;
    p.hidden = true;
    // The second pass matches by text, so the old name is saved before it is overwritten.
    names.push_back(std::move(p.name));
    p.name = kAnonymous;
  }
  if (names.empty()) return false;
  auto hide = [&](std::string& name) {
    if (std::find(names.begin(), names.end(), name) != names.end()) name = kAnonymous;
  };
  hide(game.summary.winner);
  for (ChatLine& line : game.chat) hide(line.name);
  for (RoundLine& round : game.rounds) hide(round.winner);
  return true;
}

}  // namespace zrp::site
