// The Atom 1.0 feeds of a community site: the newest games of every server,
// and of each server.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "site/views.h"

namespace zrp::site {

// How many games a feed holds.
inline constexpr std::size_t kFeedGames = 50;

// The community's feed below LOGS, and a server's.
inline constexpr std::string_view kCommunityFeed = "FEED.XML";
std::string ServerFeedPath(std::string_view key);

struct FeedHead {
  std::string title;  // plain text
  std::string id;     // an absolute IRI that names the feed for good
  std::string self;   // the feed's own address, relative to it
  std::string page;   // the page it follows, relative to the feed
  std::string root;   // from the feed to LOGS: "" or "../"
};

// The feed of `games`, newest first. An entry is dated by its game's start
// when the log dates it (not the run's clock); Atom wants a date on every
// entry, so a game of no such date carries 1970-01-01T00:00:00Z, which names
// no time it was played. The feed's date is its newest entry's.
std::string BuildAtomFeed(const FeedHead& head, const std::vector<GameSummary>& games);

// The date of an entry for `started` ("YYYY-MM-DD HH:MM", "~..." for the run's
// clock, empty for none) as Atom writes it.
std::string AtomDate(std::string_view started);

}  // namespace zrp::site
