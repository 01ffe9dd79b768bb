// Players hidden on their request (the forget-me file, store/forget.h): the
// store keeps their games, and the ratings count them as before, so that
// nobody else's figures change; but the site shows such a player nowhere on
// his own. He has no career, no row in the players list, the rankings, the
// directory, the search or anyone's rivals; on game pages and others'
// careers he is "anonymous", linked to nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "site/views.h"

namespace zrp::site {

inline constexpr std::string_view kAnonymous = "anonymous";

// Whether `id` is among `hidden` (sorted).
bool IsHidden(std::span<const std::int64_t> hidden, std::int64_t id);

// Marks the players of `game` whose numbers are among `hidden` (sorted) as
// hidden and names them "anonymous": on the scoreboard, in the chat, as the
// winner and as the winner of a round. Returns whether any was.
bool HideForgotten(GameView& game, std::span<const std::int64_t> hidden);

}  // namespace zrp::site
