/*
 * Folds each game into running counts per server, kept between runs as one record of the cache,
 * and writes the server pages, the list of servers and the Atom feeds from them. The constructor
 * loads the counts, AddGame updates them and marks the server as changed, and Finish writes what
 * is due and stores the counts again. Pages and feeds take their rows from the cache's stored
 * games, newest first, so those games must be in the cache before Finish. A fresh run ignores the
 * old record and writes every server.
 */
#include "site/community_site.h"

#include <algorithm>

#include "site/atom.h"
#include "site/cache_record.h"
#include "site/json_pages.h"
#include "site/page_frame.h"

namespace zrp::site {

namespace {

// The cache's record of the servers.
constexpr std::string_view kServersRecord = "community servers";

// From a page at `path` (below LOGS) to LOGS.
std::string RootOf(std::string_view path) {
  // One step up per slash: "PLAYERS/P0000001.HTM" gives "../", and "INDEX.HTM" gives an empty
  // root.
  std::string root;
  for (char c : path) {
    if (c == '/') root += "../";
  }
  return root;
}

// A start that the log dates, "YYYY-MM-DD HH:MM"; a date of the run's clock
// ("~...") or none is no real date.
bool RealStart(std::string_view started) {
  // The size test comes first because the later ones index up to byte 12. An hour such as "29"
  // still passes here; AddGame drops it.
  return started.size() >= 16 && started[0] != '~' && WeekdayOf(started) >= 0 &&
         started[11] >= '0' && started[11] <= '2' && started[12] >= '0' && started[12] <= '9';
}

// Get must read the same fields in the same order, since the record holds no field names. The
// hours take a fixed 7 times 24 numbers, without a count.
void Put(Encoder& e, const CommunitySite::Server& s) {
  e.Int(s.games).Text(s.host).Text(s.lastStarted).Text(s.lastRealDay);
  PutTexts(e, s.maps);
  for (const auto& day : s.hours) {
    for (int n : day) e.Int(n);
  }
}

void Get(Decoder& d, CommunitySite::Server& s) {
  s.games = d.Int();
  s.host = d.Text();
  s.lastStarted = d.Text();
  s.lastRealDay = d.Text();
  GetTexts(d, s.maps);
  for (auto& day : s.hours) {
    for (int& n : day) n = d.Small();
  }
}

}  // namespace

// Only a path ending in ".HTM" whose bytes hold "</head>" gets the links, put in just before that
// tag; other files pass through unchanged.
void FeedLinks::Write(std::string_view path, std::string_view bytes) {
  const std::size_t head = bytes.find("</head>");
  if (path.size() < 4 || path.substr(path.size() - 4) != ".HTM" || head == std::string_view::npos) {
    inner_.Write(path, bytes);
    return;
  }
  page_.assign(bytes.substr(0, head));
  const std::string root = RootOf(path);
  page_ += "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Games\" href=\"" + root +
           std::string(kCommunityFeed) + "\">\n";
  // A server's own page: its games' feed too.
  const std::string_view folder = path.substr(0, std::min(path.size(), kServersFolder.size() + 1));
  if (folder.size() == kServersFolder.size() + 1 &&
      folder.substr(0, kServersFolder.size()) == kServersFolder && folder.back() == '/') {
    // The folder ends in a slash and the path in ".HTM", so the two cannot overlap and the length
    // cannot fall below zero. A name that is no server key gets the community link alone.
    const std::string_view name = path.substr(folder.size(), path.size() - folder.size() - 4);
    if (servers_.contains(std::string(name))) {
      page_ += "<link rel=\"alternate\" type=\"application/atom+xml\" title=\"Games of " +
               std::string(name) + "\" href=\"" + root + ServerFeedPath(name) + "\">\n";
    }
  }
  page_.append(bytes.substr(head));
  inner_.Write(path, page_);
}

CommunitySite::CommunitySite(SiteWriter& out, SiteCache& cache, bool fresh, int minHumans,
                             bool json)
    : out_(out), cache_(cache), fresh_(fresh), minHumans_(minHumans), json_(json) {
  if (fresh_) return;
  if (const std::optional<std::string> bytes = cache_.Get(kServersRecord)) {
    Decoder d(*bytes);
    for (std::size_t n = d.Count(); n > 0; --n) {
      std::string key = d.Text();
      Get(d, servers_[key]);
    }
  }
  // Taken before any AddGame raises the counts, since WriteServerPages compares old and new page
  // counts to find which pages to rewrite.
  for (const auto& [key, server] : servers_) gamesBefore_[key] = server.games;
}

void CommunitySite::AddGame(const GameView& game) {
  const GameSummary& g = game.summary;
  Server& s = servers_[g.serverKey];
  // Marked before the practice check, so a server with only a practice game this run still gets
  // its page rewritten, with the host it now has.
  changed_.insert(g.serverKey);
  s.host = g.server;
  if (IsPracticeGame(game, minHumans_)) return;
  ++s.games;
  s.lastStarted = g.started;
  ++s.maps[g.map];
  if (RealStart(g.started)) {
    // Overwritten without comparing, so the games must come oldest first for this to be the newest
    // day.
    s.lastRealDay = g.started.substr(0, 10);
    // A start at "17:30" gives 1 * 10 + 7 = 17.
    const int hour = (g.started[11] - '0') * 10 + (g.started[12] - '0');
    if (hour < 24) ++s.hours[static_cast<std::size_t>(WeekdayOf(g.started))][hour];
  }
}

void CommunitySite::Finish(ServerPlayersSource& players) {
  WriteServerPages(players);
  std::vector<ServerLine> lines;
  for (const auto& [key, s] : servers_) lines.push_back({key, s.host, s.games, s.lastStarted});
  out_.Write(kServersPage, BuildServersPage(lines));
  if (json_) out_.Write(JsonPath(kServersPage), ServersJson(lines));
  WriteFeeds();
  Encoder e;
  e.Int(static_cast<std::int64_t>(servers_.size()));
  for (const auto& [key, s] : servers_) {
    e.Text(key);
    Put(e, s);
  }
  cache_.Put(kServersRecord, e.bytes());
}

// Serves all the due servers in one walk over the games. Each gathers the rows of one page at a
// time, from its last page, which holds the newest games, down to `from`.
void CommunitySite::WriteServerPages(ServerPlayersSource& players) {
  // Per server due: its pages from `from` on, and where the walk is.
  struct Due {
    GamePaging paging;
    std::size_t from = 1;
    std::size_t page = 0;  // the page being gathered
    std::int64_t seen = 0;
    std::vector<GameSummary> rows;
    bool done = false;
  };
  std::map<std::string, Due> due;
  for (const auto& [key, s] : servers_) {
    if (!fresh_ && !changed_.contains(key)) continue;
    Due& d = due[key];
    d.paging = GamePaging{static_cast<std::size_t>(s.games), kServerGamesPerPage};
    const std::size_t pages = d.paging.Pages();
    d.page = pages;
    if (!fresh_) {
      const auto it = gamesBefore_.find(key);
      const std::size_t before =
          GamePaging{static_cast<std::size_t>(it == gamesBefore_.end() ? 0 : it->second),
                     kServerGamesPerPage}
              .Pages();
      // With 3 pages before and 4 now, pages 2 to 4 are written; with 3 before and 3 now, only
      // page 3. The former last page must be among them, as it moves from the server's main path
      // to a numbered one.
      d.from = before < pages ? std::max<std::size_t>(before, 2) - 1 : pages;
    }
  }
  auto write = [&](const std::string& key, Due& d) {
    const Server& s = servers_[key];
    ServerView view;
    view.key = key;
    view.host = s.host;
    view.games = s.games;
    view.pageGames = std::move(d.rows);
    d.rows.clear();
    // Only the newest page carries the maps, players and hours; older pages have just their games.
    const bool last = d.page >= d.paging.Pages();
    if (last) {
      for (const auto& [map, n] : s.maps) view.maps.push_back({map, n});
      // The map yields names in order, and the stable sort keeps that order among equal counts.
      std::stable_sort(view.maps.begin(), view.maps.end(),
                       [](const CountRow& a, const CountRow& b) { return a.count > b.count; });
      view.top = players.Top(key, kTopPlayers);
      if (!s.lastRealDay.empty()) {
        // 29 days back plus the last day itself make 30.
        view.recentSince = DaysBefore(s.lastRealDay, 29);
        view.recentLast = s.lastRealDay;
        view.recent = players.Recent(key, view.recentSince, view.recentLast, kRecentPlayers);
      }
      view.hours = s.hours;
      // The lists come from every stored game of the server; a player of
      // its practice games alone has no career to link.
      for (std::vector<ServerPlayer>* list : {&view.top, &view.recent}) {
        for (ServerPlayer& p : *list) {
          CachedPlayer cached;
          p.career = cache_.GetPlayer(p.key.id, false, cached) && !cached.hidden;
        }
      }
    }
    const std::string path = last ? ServerPagePath(key) : OlderServerPagePath(key, d.page);
    out_.Write(path, BuildServerPage(view, d.page));
    if (json_) out_.Write(JsonPath(path), ServerJson(view, d.page));
  };
  std::size_t open = due.size();
  if (open > 0) {
    ForEachNewestCachedGame(cache_, [&](const GameSummary& g, bool listed) {
      // Unlisted games must not advance `seen`, because `games` counts listed ones only.
      if (!listed) return true;
      const auto it = due.find(g.serverKey);
      if (it == due.end() || it->second.done) return true;
      Due& d = it->second;
      // Positions count from the oldest game at 0: of 45 games the first one met is 44. The clamp
      // keeps the position at 0 if the walk meets more games than were counted.
      const auto position = static_cast<std::size_t>(
          std::max<std::int64_t>(0, static_cast<std::int64_t>(d.paging.games) - 1 - d.seen++));
      const std::size_t page = d.paging.PageOf(position);
      if (page < d.page) {
        // Written before `page` moves on, because write takes the path and the page number from
        // it.
        write(it->first, d);
        d.page = page;
      }
      if (page < d.from) {
        d.done = true;
        return --open > 0;
      }
      d.rows.push_back(g);
      return true;
    });
  }
  // Writes the page still being gathered when the walk ran out of games; servers marked done have
  // written theirs.
  for (auto& [key, d] : due) {
    if (!d.done && d.page >= d.from) write(key, d);
  }
}

void CommunitySite::WriteFeeds() {
  std::vector<GameSummary> all;
  std::map<std::string, std::vector<GameSummary>> own;
  for (const auto& [key, s] : servers_) {
    // Naming the key creates an empty list, so a due server gets a feed even without listed games.
    if (fresh_ || changed_.contains(key)) own[key];
  }
  // Counts the lists not yet full, the extra one being the community's. Each is taken off once, on
  // reaching kFeedGames, and a server with fewer games keeps the walk going to its end.
  std::size_t open = own.size() + 1;
  ForEachNewestCachedGame(cache_, [&](const GameSummary& g, bool listed) {
    if (!listed) return true;
    if (all.size() < kFeedGames && (all.push_back(g), all.size() == kFeedGames)) --open;
    const auto it = own.find(g.serverKey);
    if (it != own.end() && it->second.size() < kFeedGames) {
      it->second.push_back(g);
      if (it->second.size() == kFeedGames) --open;
    }
    return open > 0;
  });
  out_.Write(
      kCommunityFeed,
      BuildAtomFeed({"Games", "urn:zrp:games", std::string(kCommunityFeed), "INDEX.HTM", ""}, all));
  for (const auto& [key, games] : own) {
    out_.Write(ServerFeedPath(key), BuildAtomFeed({"Games of " + key, "urn:zrp:server:" + key,
                                                   key + ".XML", key + ".HTM", "../"},
                                                  games));
  }
}

}  // namespace zrp::site
