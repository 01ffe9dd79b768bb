#include "run/site_run.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "database/games_database.h"
#include "database/page_manifest.h"
#include "database/regenerate.h"
#include "model/parsers.h"
#include "platform/run_stop.h"
#include "platform/text_writer.h"
#include "report/summary_page.h"
#include "run/file_seal.h"
#include "site/community_site.h"
#include "site/file_site_writer.h"
#include "site/forget.h"
#include "site/json_pages.h"
#include "site/pages.h"
#include "site/record_view.h"
#include "site/rivals.h"
#include "site/site_builder.h"
#include "store/forget.h"
#include "store/game_reader.h"
#include "store/server_view.h"
#include "store/site_cache_db.h"
#include "store/store_sink.h"
#include "store/stored_view.h"

namespace zrp {

namespace {

// Makes the folder `path` unless it is there. A folder that cannot be made
// stops the run with that error, not with the later one of a page that
// cannot be made in it.
void MakeFolder(FileSystem& fs, const std::string& path) {
  const int error = fs.MakeDir(path);
  if (error != 0 && error != EEXIST && !fs.Exists(path)) {
    throw RunStop::FileError(error, "create", path);
  }
}

// The modern site's pages go below LOGS in the output directory; a page
// that comes out the same is left alone unless the run rebuilds.
site::PageFolder PageFolderOf(const RunContext& ctx) {
  site::PageFolder folder;
  folder.path = ctx.SitePath("LOGS");
  folder.separator = ctx.sep();
  folder.lineEnd = std::string(ctx.flavor.lineEnd);
  folder.updating = ctx.page.updating();
  return folder;
}

// The games of the store, in game order, as far as the games database
// counts them.
// A stored game's fingerprint: what tells it from another game of the same
// number (a store rolled back and filled again, or another store).
std::string Fingerprint(const store::StoredGame& game) {
  Digest d;
  const GameRecord& r = game.record;
  d.Add(std::to_string(game.number));
  d.Add(game.date);
  d.Add(r.serverName.view());
  d.Add(r.mapName.view());
  d.Add(r.gameType.view());
  d.Add(std::to_string(r.fullStartTime) + " " + std::to_string(r.fullEndTime));
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
    if (!r.players[slot].inUse) continue;
    const auto k = static_cast<std::size_t>(slot);
    d.Add(std::to_string(slot) + " " + std::to_string(game.playerIds[k]) + " " +
          std::to_string(r.players[slot].score));
    d.Add(game.names[k]);
  }
  return std::to_string(d.value());
}

class StoreGameSource : public site::GameSource {
 public:
  // `keys`: each game names its server (a site of several).
  StoreGameSource(store::Store& store, std::uint32_t last, std::uint32_t first, bool keys = false)
      : reader_(store, last, first), chat_(store), keys_(keys) {}
  std::size_t Count() override { return reader_.Count(); }
  bool Next(site::GameView& view) override {
    if (!reader_.Next(game_)) return false;
    fingerprint_ = Fingerprint(game_);
    // The medals are worked out again, as the classic site does: games
    // imported from the games database are stored without them.
    AwardMedals(game_.record);
    view = store::ViewOfStoredGame(game_);
    view.hasChatLog = game_.record.hasChatLog;
    if (keys_) view.summary.serverKey = game_.serverKey;
    // Its stored chat lines, which make its chat page a modern one.
    chat_.Read(game_.number, lines_);
    store::AddStoredChat(lines_, game_.record.fullStartTime, view);
    return true;
  }
  // The fingerprint of the last game given.
  const std::string& fingerprint() const { return fingerprint_; }

 private:
  store::GameReader reader_;
  store::ChatReader chat_;
  store::StoredGame game_;
  std::vector<store::ChatEvent> lines_;
  std::string fingerprint_;
  bool keys_ = false;
};

// The stored games of the numbers given, one after the other.
class StoredGamesByNumber : public site::GameSource {
 public:
  StoredGamesByNumber(store::Store& store, std::vector<std::uint32_t> numbers, bool keys)
      : store_(store), numbers_(std::move(numbers)), keys_(keys) {}
  std::size_t Count() override { return numbers_.size(); }
  bool Next(site::GameView& view) override {
    while (next_ < numbers_.size()) {
      const std::uint32_t number = numbers_[next_++];
      StoreGameSource one(store_, number, number, keys_);
      if (one.Next(view)) return true;
    }
    return false;
  }

 private:
  store::Store& store_;
  std::vector<std::uint32_t> numbers_;
  std::size_t next_ = 0;
  bool keys_ = false;
};

// The fingerprint of the last stored game up to `number` (a repeated game
// has none of its own), empty when there is none.
std::string FingerprintOf(store::Store& store, std::uint32_t number) {
  number = store.LastStoredGameUpTo(number);
  if (number == 0) return {};
  store::GameReader reader(store, number, number);
  store::StoredGame game;
  return reader.Next(game) ? Fingerprint(game) : std::string();
}

// The names in LOGS as the site is begun, in capitals (the DOS build's names
// are any case), the game folders (eight digits and ".LOG") as their numbers.
// One listing serves the whole run: a stat of every game's folder or page
// would cost a call or more a game.
class LogsListing {
 public:
  explicit LogsListing(RunContext& ctx) {
    std::vector<std::string> names;
    listed_ = ctx.fs.List(ctx.SitePath("LOGS"), &names) == 0;
    for (std::string& name : names) {
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (const std::optional<std::uint32_t> n = GameNumber(name)) {
        games_.push_back(*n);
      } else {
        others_.insert(std::move(name));
      }
    }
    std::sort(games_.begin(), games_.end());
    games_.erase(std::unique(games_.begin(), games_.end()), games_.end());
  }

  // True when LOGS holds `name` (any case), or could not be listed.
  bool Has(std::string_view name) const {
    if (!listed_) return true;
    std::string capitals(name);
    for (char& c : capitals) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (const std::optional<std::uint32_t> n = GameNumber(capitals)) {
      return std::binary_search(games_.begin(), games_.end(), *n);
    }
    return others_.contains(capitals);
  }
  // True when the folder of every game 1 to `last` is there.
  bool HasGamesUpTo(std::int64_t last) const {
    if (!listed_ || last <= 0) return true;
    const auto begin = std::lower_bound(games_.begin(), games_.end(), 1u);
    const auto end = std::upper_bound(begin, games_.end(), static_cast<std::uint64_t>(last),
                                      [](std::uint64_t a, std::uint32_t b) { return a < b; });
    return end - begin == last;
  }

 private:
  static std::optional<std::uint32_t> GameNumber(std::string_view name) {
    if (name.size() != 12 || name.substr(8) != ".LOG") return std::nullopt;
    std::uint32_t n = 0;
    for (char c : name.substr(0, 8)) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return n;
  }

  bool listed_ = false;
  std::vector<std::uint32_t> games_;  // sorted
  std::unordered_set<std::string> others_;
};

// What each game's folder holds, laid over the games of `inner`: the chat
// file a game of this run left in LOGS goes to its folder (as on the classic
// site) and is linked, and the level shot when LINKLEVELSHOTS asks for it.
class GameFolders : public site::GameSource {
 public:
  // A game folder that `logs` does not hold is made empty by the writer, and
  // a chat file that it does not hold needs no move.
  GameFolders(RunContext& ctx, site::GameSource& inner, site::FileSiteWriter& writer,
              const LogsListing& logs)
      : ctx_(ctx), inner_(inner), writer_(writer), logs_(logs), count_(inner.Count()) {
    ctx_.gameNumber = 0;
  }
  std::size_t Count() override { return count_; }
  bool Next(site::GameView& view) override {
    if (!inner_.Next(view)) return false;
    ctx_.gameNumber = static_cast<std::uint16_t>(view.summary.number);
    std::string dir = "LOGS";
    dir += ctx_.sep();
    dir += view.summary.dir;
    const bool existed = logs_.Has(view.summary.dir);
    const bool chatFile =
        view.hasChatLog && logs_.Has("CHATLOG." + std::to_string(ctx_.gameNumber));
    // Stored chat makes the modern chat page (over the moved classic one);
    // a game stored without it keeps the classic page, if it has one.
    view.chatPage = !view.chat.empty();
    if (existed || chatFile) {
      // The pages of the games before are being written meanwhile.
      std::lock_guard files(writer_.FileSystemLock());
      if (!existed) MakeFolder(ctx_.fs, ctx_.SitePath(dir));
      if (chatFile) MoveChatFile(ctx_.Pages(), ctx_.gameNumber, view.summary.dir);
      dir += ctx_.sep();
      if (!view.chatPage) view.chatPage = FileExists(ctx_.fs, ctx_.SitePath(dir + "CHATLOG.HTM"));
    }
    if (ctx_.settings.linkLevelShots) {
      // Looked up once per map: the level shots stay as they are while the site is made.
      auto [shot, added] = levelShots_.try_emplace(view.summary.map);
      if (added) {
        std::lock_guard files(writer_.FileSystemLock());
        Text found = FindLevelShot(ctx_.Pages(), view.summary.map);
        if (!found.empty()) shot->second = "../../DATA/LEVELSHOTS/" + std::string(found.view());
      }
      view.levelShot = shot->second;
    }
    ctx_.console.Progress("game", ++done_, count_);
    return true;
  }
  // The level shot each map's games link (empty: none), as looked up.
  const std::map<std::string, std::string>& shots() const { return levelShots_; }

 private:
  RunContext& ctx_;
  site::GameSource& inner_;
  site::FileSiteWriter& writer_;
  const LogsListing& logs_;
  std::map<std::string, std::string> levelShots_;  // by map name: the picture's address, or empty
  const std::size_t count_;                        // counted once: the store counts by a query
  unsigned long done_ = 0;
};

// The cache's record of the level shots that the maps' game pages link, so
// that a shot added or removed later remakes those pages.
constexpr std::string_view kShotsRecord = "level shots";

std::map<std::string, std::string> ReadShots(site::SiteCache& cache) {
  std::map<std::string, std::string> shots;
  const std::optional<std::string> bytes = cache.Get(kShotsRecord);
  if (!bytes) return shots;
  std::string_view rest(*bytes);
  // Each entry: the map and its shot, each as its length, ':' and its bytes.
  auto text = [&](std::string& into) {
    const std::size_t colon = rest.find(':');
    if (colon == std::string_view::npos) return false;
    std::size_t n = 0;
    for (char c : rest.substr(0, colon)) n = n * 10 + static_cast<std::size_t>(c - '0');
    if (n > rest.size() - colon - 1) return false;
    into = std::string(rest.substr(colon + 1, n));
    rest.remove_prefix(colon + 1 + n);
    return true;
  };
  std::string map, shot;
  while (text(map) && text(shot)) shots[map] = shot;
  return shots;
}

void WriteShots(site::SiteCache& cache, const std::map<std::string, std::string>& shots) {
  std::string bytes;
  for (const auto& [map, shot] : shots) {
    for (const std::string* text : {&map, &shot}) {
      bytes += std::to_string(text->size());
      bytes += ':';
      bytes += *text;
    }
  }
  cache.Put(kShotsRecord, bytes);
}

// The games folded before (1 to `folded`) whose pages must be made again:
// those of a map whose level shot came or went, and those whose folder is
// gone (deleted by hand). Their pages are made from the store again; what is
// folded of them stays.
std::vector<std::uint32_t> GamesToRemake(RunContext& ctx, site::SiteCache& cache,
                                         const std::map<std::string, std::string>& shots,
                                         const LogsListing& logs, std::int64_t folded) {
  std::set<std::string> changed;
  if (ctx.settings.linkLevelShots) {
    for (const auto& [map, was] : shots) {
      Text shot = FindLevelShot(ctx.Pages(), map);
      const std::string now =
          shot.empty() ? std::string() : "../../DATA/LEVELSHOTS/" + std::string(shot.view());
      if (now != was) changed.insert(map);
    }
  }
  // The usual run, told by the listing alone: every folder is there.
  if (changed.empty() && logs.HasGamesUpTo(folded)) return {};
  std::vector<std::uint32_t> games;
  site::ForEachCachedGame(cache, [&](const site::GameSummary& game) {
    if (changed.contains(game.map) || !logs.Has(game.dir)) {
      games.push_back(static_cast<std::uint32_t>(game.number));
    }
  });
  std::reverse(games.begin(), games.end());
  return games;
}

constexpr std::string_view kCacheName = "SITE.DB";

// Everything the modern pages depend on beyond the games: the program, the
// build, the settings that change pages, and the store's merges of players.
// The servers of a community site (none for one server's site).
struct Community {
  std::vector<std::string> servers;
};

std::string SiteKey(const RunContext& ctx, const site::SiteOptions& options, store::Store& store,
                    const Community* community) {
  Digest key;
  key.Add(std::to_string(SettingsKey(ctx.flavor, ctx.program, ctx.settings)));
  key.Add(std::to_string(options.gamesPerPage) + " " + std::to_string(options.playersPerPage) +
          " " + std::to_string(options.minimumGames) + " " +
          (options.rankBots ? "bots" : "no bots") + " " + std::to_string(options.lastGames) + " " +
          std::to_string(options.ratingPoints) + " " + std::to_string(options.trendGames) +
          " humans " + std::to_string(options.minHumans) + " layout " +
          std::to_string(site::kSiteCacheLayout) +
          // The index's pages are numbered from the oldest game: a site of
          // pages numbered from the newest is made again once.
          " index from the oldest");
  key.Add(store::PlayerMerges(store));
  // The JSON beside the pages is made for every page once it is asked for.
  if (options.json) key.Add("json");
  // A community's site names its servers on its pages.
  if (community) {
    std::string servers = "community";
    for (const std::string& server : community->servers) servers += " " + server;
    key.Add(servers);
  }
  // A change of the players hidden makes every page again.
  if (!options.hidden.empty()) {
    std::string hidden = "hidden";
    for (std::int64_t id : options.hidden) hidden += " " + std::to_string(id);
    key.Add(hidden);
  }
  return std::to_string(key.value());
}

std::string CachePath(const RunContext& ctx) {
  std::string path = "DB";
  path += ctx.sep();
  path += kCacheName;
  return path;
}

// The seal of the cache (run/file_seal.h) and the file it is written to first.
constexpr std::string_view kSealName = "SITE.SUM";
constexpr std::string_view kSealTempName = "SITE.TMP";
constexpr std::string_view kForgetName = "FORGET.TXT";

std::string InDb(const RunContext& ctx, std::string_view name) {
  std::string path = "DB";
  path += ctx.sep();
  path += name;
  return path;
}

// Removes the cache with its journal and seal. A cache that is still there
// afterwards would be read as it is, so a failure stops the run.
void RemoveCache(RunContext& ctx) {
  (void)ctx.fs.Remove(InDb(ctx, kSealName));
  (void)ctx.fs.Remove(CachePath(ctx) + "-journal");
  const int error = ctx.fs.Remove(CachePath(ctx));
  if (error != 0 && ctx.fs.Exists(CachePath(ctx))) {
    throw RunStop::FileError(error, "remove", CachePath(ctx));
  }
  ctx.fs.SyncDir("DB");
}

// The forget-me file beside the aliases (store/forget.h); empty when there
// is none.
std::string ReadForgetFile(RunContext& ctx) {
  int error = 0;
  std::unique_ptr<File> file = ctx.fs.Open(InDb(ctx, kForgetName), OpenMode::kRead, &error);
  if (!file) return {};
  std::string text;
  char buffer[4096];
  while (std::size_t n = file->Read(buffer, sizeof buffer)) text.append(buffer, n);
  file->Close();
  return text;
}

// The head-to-head pages of the pairs that a fresh build lists no more (the
// merges changed, or the pairs kept) go.
void RemoveUnlistedPairs(RunContext& ctx, site::SiteCache& cache, site::FileSiteWriter& writer) {
  auto listing = [&](const std::string& below) {
    std::vector<std::string> names;
    std::lock_guard files(writer.FileSystemLock());
    std::string path = ctx.SitePath("LOGS");
    for (char c : "/" + below) path += c == '/' ? ctx.sep() : c;
    if (ctx.fs.List(path, &names) != 0) names.clear();
    return names;
  };
  // "V0000012" (or "W...", "W....HTM"): the player's number.
  auto number = [](std::string_view name, char letter) -> std::int64_t {
    if (name.size() == 12) {
      std::string end(name.substr(8));
      for (char& c : end) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      if (end != ".HTM") return 0;
      name = name.substr(0, 8);
    }
    if (name.size() != 8 || std::toupper(static_cast<unsigned char>(name[0])) != letter) return 0;
    std::int64_t n = 0;
    for (std::size_t i = 1; i < name.size(); ++i) {
      if (!std::isdigit(static_cast<unsigned char>(name[i]))) return 0;
      n = n * 10 + (name[i] - '0');
    }
    return n;
  };
  for (const std::string& v : listing("PLAYERS")) {
    const std::int64_t a = number(v, 'V');
    if (a == 0) continue;
    std::unordered_set<std::int64_t> shown;
    for (const site::PairCounts& pair : cache.PairsOf(a)) {
      if (pair.a == a && pair.shownGames > 0) shown.insert(pair.b);
    }
    for (const std::string& w : listing("PLAYERS/" + v)) {
      const std::int64_t b = number(w, 'W');
      if (b == 0 || shown.contains(b)) continue;
      std::string path = "PLAYERS/";
      path.append(v).append("/").append(w);
      if (w.size() == 12) {
        writer.Remove(path);  // the newest page
        continue;
      }
      for (const std::string& page : listing(path)) {  // the older pages' folder
        std::string older = path;
        writer.Remove(older.append("/").append(page));
      }
    }
  }
}

// Folds the games `first` to `last` into `cache` and writes what they change
// (every page when `fresh`), then commits the cache.
void BuildInto(RunContext& ctx, store::Store& store, const Community* community,
               const site::SiteOptions& options, site::SiteCache& cache, bool fresh,
               std::uint32_t first, std::uint32_t last, const std::string& key,
               const std::string& fingerprint) {
  site::FileSiteWriter writer(ctx.fs, PageFolderOf(ctx), &ctx.fsTurn);
  // A community's pages link its feeds.
  std::optional<site::FeedLinks> linked;
  if (community) {
    linked.emplace(writer,
                   std::set<std::string>(community->servers.begin(), community->servers.end()));
  }
  site::SiteWriter& out = linked ? static_cast<site::SiteWriter&>(*linked) : writer;
  const bool keys = community != nullptr;
  site::SiteBuilder builder(out, options, cache, fresh);
  std::optional<site::CommunitySite> servers;
  if (community) servers.emplace(out, cache, fresh, options.minHumans, options.json);
  std::map<std::string, std::string> shots;
  const LogsListing logs = [&] {
    std::lock_guard files(writer.FileSystemLock());
    return LogsListing(ctx);
  }();
  if (!fresh) {
    shots = ReadShots(cache);
    std::vector<std::uint32_t> remake;
    {
      std::lock_guard files(writer.FileSystemLock());
      remake = GamesToRemake(ctx, cache, shots, logs, static_cast<std::int64_t>(first) - 1);
    }
    StoredGamesByNumber some(store, remake, keys);
    GameFolders folders(ctx, some, writer, logs);
    site::GameView view;
    while (folders.Next(view)) {
      site::HideForgotten(view, options.hidden);
      site::MarkPracticeGame(view, options.minHumans);
      site::WriteGamePages(out, view);
      if (options.json)
        out.Write(site::JsonPath(view.summary.dir + "/GLOBALS.HTM"), site::GameJson(view));
    }
    for (const auto& [map, shot] : folders.shots()) shots[map] = shot;
  }
  StoreGameSource games(store, last, first, keys);
  GameFolders source(ctx, games, writer, logs);
  site::GameView view;
  bool any = false;
  while (source.Next(view)) {
    site::HideForgotten(view, options.hidden);
    if (servers) servers->AddGame(view);
    builder.AddGame(view);
    any = true;
  }
  builder.Finish();
  if (servers) {
    store::StoreServerPlayers players(store, last, options.hidden);
    servers->Finish(players);
  }
  // A player merged away by an alias has no career of his own: the page he
  // had goes. (A change of the merges makes a fresh build.)
  if (fresh) {
    for (std::int64_t id : store::MergedPlayers(store)) writer.Remove(site::CareerPath({id}));
    RemoveUnlistedPairs(ctx, cache, writer);
  }
  // The cache is committed once every page is written.
  writer.Finish();
  for (const auto& [map, shot] : source.shots()) shots[map] = shot;
  WriteShots(cache, shots);
  cache.Commit({key, last, any ? games.fingerprint() : fingerprint});
}

// The site from the store. The cache DB/SITE.DB holds what the pages of the
// games folded so far are made of: a run folds only the games after them,
// unless the cache is missing or damaged, was made with other settings or
// from other games, or the run rebuilds; then every game is folded afresh.
void BuildModernSite(RunContext& ctx, store::Store& store, std::uint32_t last,
                     const Community* community) {
  ctx.console.Line("Writing the site from the store...");
  site::SiteOptions options;
  options.minimumGames = ctx.settings.rankMinGames;
  options.rankBots = ctx.settings.rankBots;
  options.minHumans = ctx.settings.minHumans;
  options.json = ctx.settings.siteJson;
  // Games of this run that the games database did not count (a log that
  // could not be moved away) are not the site's: they are rolled back.
  if (store.InTransaction()) store.Rollback();
  options.hidden = store::ForgottenPlayers(store, store::ParseForgetList(ReadForgetFile(ctx)));
  const std::string key = SiteKey(ctx, options, store, community);

  // A cache is read only while its seal says that it is as the last run
  // that finished with it left it; else it is made again.
  // The check costs nothing that grows with the cache while the file's stamp
  // is the one sealed, and the tracker keeps the digest of what this run
  // writes to it, so a run that changes little reads little.
  SealCheck check;
  if (ctx.fs.Exists(CachePath(ctx))) {
    check = CheckSeal(ctx.fs, CachePath(ctx), InDb(ctx, kSealName));
    if (!check.holds) RemoveCache(ctx);
  }
  SealTracker tracker(ctx.fs, CachePath(ctx), check);
  std::unique_ptr<store::SqliteSiteCache> cache;
  std::optional<site::CacheHeader> header;
  for (int attempt = 0; attempt < 2 && !cache; ++attempt) {
    try {
      cache = std::make_unique<store::SqliteSiteCache>(tracker.fs(), CachePath(ctx), &ctx.fsTurn);
      header = cache->Header();
    } catch (const store::SiteCacheFault&) {
      cache.reset();
      RemoveCache(ctx);
    }
  }
  bool fresh =
      ctx.rebuild || !header || header->key != key || header->lastGame > last ||
      FingerprintOf(store, static_cast<std::uint32_t>(header->lastGame)) != header->fingerprint;
  // A fresh build writes every page, over pages that the cache's last
  // state counts as made: that state goes first, so that a run stopped on
  // the way leaves no cache that the next run would take its half-made
  // pages for done with.
  if (cache && fresh && header) {
    cache.reset();
    RemoveCache(ctx);
    try {
      cache = std::make_unique<store::SqliteSiteCache>(tracker.fs(), CachePath(ctx), &ctx.fsTurn);
    } catch (const store::SiteCacheFault&) {
      cache.reset();
      RemoveCache(ctx);
    }
  }
  // The cache is sealed once it is closed after its commit.
  auto seal = [&] {
    cache.reset();
    WriteSeal(ctx.fs, CachePath(ctx), InDb(ctx, kSealName), InDb(ctx, kSealTempName), &tracker);
  };
  if (cache) {
    try {
      const auto first = fresh ? 1u : static_cast<std::uint32_t>(header->lastGame) + 1;
      BuildInto(ctx, store, community, options, *cache, fresh, first, last, key,
                fresh ? std::string() : header->fingerprint);
      seal();
      return;
    } catch (const store::SiteCacheFault&) {
      // A cache that fails on the way is made again, with every page.
      cache.reset();
      RemoveCache(ctx);
      try {
        cache = std::make_unique<store::SqliteSiteCache>(tracker.fs(), CachePath(ctx), &ctx.fsTurn);
        BuildInto(ctx, store, community, options, *cache, true, 1, last, key, {});
        seal();
        return;
      } catch (const store::SiteCacheFault&) {
        cache.reset();
        RemoveCache(ctx);
      }
    }
  }
  // No cache can be kept: the site is made in memory.
  site::MemorySiteCache memory;
  BuildInto(ctx, store, community, options, memory, true, 1, last, key, {});
}

}  // namespace

void WriteSiteFromDatabase(RunContext& ctx) {
  if (ctx.settings.siteStyle == "MODERN") {
    BuildModernSite(ctx, ctx.store->store(), ctx.database.storedCount, nullptr);
  } else {
    RegenerateFromDatabase(ctx.Database());
  }
}

void WriteCommunitySite(RunContext& ctx, store::Store& store, std::uint32_t last,
                        const std::vector<std::string>& servers) {
  if (servers.size() < 2) {
    BuildModernSite(ctx, store, last, nullptr);
    return;
  }
  const Community community{servers};
  BuildModernSite(ctx, store, last, &community);
}

}  // namespace zrp
