// The ratings per mode. Besides the overall rating, each game of a mode
// (ModeOfGame) moves its players' rating of that mode alone, by the same
// rules and constants (site/rating.h). Each mode has its rankings, paged as
// the players list and written where their rows changed; a career shows the
// player's rating in each mode he played, with its chart, and no place in
// them, so that a career changes only when its player plays.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "site/cache_record.h"
#include "site/page_frame.h"
#include "site/site_builder.h"
#include "site/site_cache.h"
#include "site/views.h"

namespace zrp::site {

inline constexpr std::array<RatingMode, kRatingModes> kAllModes = {
    RatingMode::kFreeForAll, RatingMode::kTeam, RatingMode::kDuel};

// The mode `game` is rated in besides the overall rating: a tournament is a
// duel; a game of two teams (team deathmatch, capture the flag, and Urban
// Terror's team modes: Team Survivor, Follow the Leader, Capture and Hold,
// Bomb, Freeze Tag) a team game; a free-for-all (of the type "FFA /
// Deathmatch" or "Free For All") one of its own. Any other game (last man
// standing, gun game, jump, a type the log does not name) none: it counts in
// the overall rating alone.
std::optional<RatingMode> ModeOfGame(const GameView& game);

// "Free for all", "Team games", "Duels".
std::string_view ModeName(RatingMode mode);
// Page `page` (from 1) of a mode's rankings, below LOGS: page 1 is
// RANKFFA.HTM, RANKTEAM.HTM or RANKDUEL.HTM; page n > 1 is RFnnnnnn.HTM,
// RTnnnnnn.HTM or RDnnnnnn.HTM (8.3 names).
std::string ModePageName(RatingMode mode, std::size_t page);

// Whether a mode's rankings list him: at least `minimumGames` games rated in
// it (one at least), and a human unless bots are ranked.
bool ListedInMode(const PlayerSummary& player, RatingMode mode, const SiteOptions& options);
// His rows in the rankings per mode (site_cache.h), for PutPlayer.
std::vector<ModeListing> ModeListingsOf(const PlayerSummary& player, const SiteOptions& options);

// Rates the sides of a game again from each member's rating of its mode
// (`ratingOf`: his rating of that mode, which this moves and counts the game
// in). A player of two slots is one rating, as in the overall one.
void RateInMode(std::span<const RatedSide> sides,
                const std::function<ModeRating&(PlayerKey)>& ratingOf);

// Each mode's rating steps of a career (the most recent of them), as the
// cache keeps them.
using ModeHistories = std::array<std::vector<RatingStep>, kRatingModes>;
void PutModeHistories(Encoder& e, const ModeHistories& histories);
void GetModeHistories(Decoder& d, ModeHistories& histories);

// Writes the pages of each mode's rankings whose rows or place changed (every
// page when `fresh`, or when its file is gone), and removes those beyond the
// last. `summaryOf` reads a player's summary as the cache keeps it.
void WriteModeRankings(SiteCache& cache, SiteWriter& out, const SiteOptions& options, bool fresh,
                       const std::function<PlayerSummary(std::string_view)>& summaryOf);

// Page `page` of a mode's rankings; `rows` are its players in order.
std::string BuildModeRankingsPage(RatingMode mode, std::span<const PlayerSummary> rows,
                                  const IndexPaging& paging, std::size_t page, int minimumGames,
                                  bool withBots);

// The links between the overall rankings (below LOGS) and each mode's;
// `current` is the mode of the page (none: the overall rankings).
void AppendModeLinks(std::string& out, std::optional<RatingMode> current = std::nullopt);
// A career's ratings per mode: a row for each mode he was rated in, linked to
// its rankings, and a chart of each.
void AppendCareerModes(std::string& out, const CareerView& career);

}  // namespace zrp::site
