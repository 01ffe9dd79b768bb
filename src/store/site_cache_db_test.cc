/*
 * Checks the site's cache against one contract, run over the SQLite cache and over the one kept in
 * memory, so that the two cannot drift apart. The cases call Start on a new cache, write records
 * and read them back through the ordered walks and the single lookups. Several save a player twice
 * or add to the same counts again, to tell replacing from adding up. The last case is for SQLite
 * alone: it opens the same file a second time to see what a commit keeps and how a damaged file
 * shows.
 */
#include "store/site_cache_db.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "test_support.h"

namespace zrp::store {
namespace {

using site::CachedPlayer;
using site::SiteCache;

class SiteCacheTest : public testing::ScratchDir, public ::testing::WithParamInterface<bool> {
 protected:
  // The SQLite cache (true) or the one in memory (false): one contract.
  std::unique_ptr<SiteCache> Open() {
    if (GetParam()) return std::make_unique<SqliteSiteCache>((dir() / "SITE.DB").string());
    return std::make_unique<site::MemorySiteCache>();
  }
};

// A player whose texts all follow from his number and name, so that a case can rebuild the
// expected record instead of storing it. Frags, rank and modes stay at their defaults; a case that
// needs them sets them before PutPlayer.
CachedPlayer Player(std::int64_t id, std::string name) {
  CachedPlayer p;
  p.id = id;
  p.name = std::move(name);
  // The length 2 is needed: built from the literal alone, the string would end before the NUL and
  // hold only "s".
  p.summary = std::string("s\0", 2) + p.name;  // records are bytes, NULs included
  p.detail = "detail of " + p.name;
  return p;
}

TEST_P(SiteCacheTest, RecordsRivalsAndGames) {
  auto cache = Open();
  EXPECT_FALSE(cache->Header());
  cache->Start(true);
  // Saved as 2, 1, 3, so that the walk's 3, 2, 1 can come from neither the order of saving nor its
  // reverse.
  for (std::int64_t n : {2, 1, 3}) cache->PutGame(n, "game " + std::to_string(n));
  std::vector<std::int64_t> order;
  cache->ForEachGame([&](std::int64_t n, std::string_view row) {
    order.push_back(n);
    EXPECT_EQ(row, "game " + std::to_string(n));
  });
  EXPECT_EQ(order, (std::vector<std::int64_t>{3, 2, 1}));
  // Zero gives nothing, a count above the three games held gives them all, and a negative count
  // sets no limit.
  for (const auto& [count, want] : std::vector<std::pair<int, std::vector<std::int64_t>>>{
           {0, {}}, {2, {3, 2}}, {3, {3, 2, 1}}, {5, {3, 2, 1}}, {-1, {3, 2, 1}}}) {
    order.clear();
    cache->ForEachNewestGame(count, [&](std::int64_t n, std::string_view) {
      order.push_back(n);
      return true;
    });
    EXPECT_EQ(order, want) << count;
  }

  for (std::int64_t id : {1, 2, 3}) cache->PutPlayer(Player(id, "P" + std::to_string(id)));
  // 2 and 3 kill 1 three times each (the smaller number is his nemesis);
  // 1 kills 3 once, then twice more.
  cache->AddKills(3, 1, 3);
  // Two calls for the same two players add up, 1 + 2 = 3, which ties with the three kills by
  // player 3.
  cache->AddKills(2, 1, 1);
  cache->AddKills(2, 1, 2);
  cache->AddKills(1, 3, 1);
  cache->AddKills(1, 3, 2);
  cache->UpdateAllRivals();
  CachedPlayer got;
  ASSERT_TRUE(cache->GetPlayer(1, true, got));
  EXPECT_EQ(got.summary, std::string("s\0P1", 4));
  EXPECT_EQ(got.detail, "detail of P1");
  EXPECT_EQ(got.nemesis, 2);
  EXPECT_EQ(got.nemesisKills, 3);
  EXPECT_EQ(got.victim, 3);
  EXPECT_EQ(got.victimKills, 3);
  // `got` still holds the detail of player 1 from the read above, so the empty detail shows that a
  // read without it clears the field.
  ASSERT_TRUE(cache->GetPlayer(2, false, got));
  EXPECT_EQ(got.detail, "");
  EXPECT_EQ(got.nemesis, 0);
  EXPECT_EQ(got.victim, 1);
  EXPECT_FALSE(cache->GetPlayer(4, true, got));
  // Both have 1 as their victim, and 3 has him as nemesis too, yet 3 is listed once.
  EXPECT_EQ(cache->PlayersNaming(1), (std::vector<std::int64_t>{2, 3}));

  // Saving a player again keeps his rivals until they are worked out again.
  cache->PutPlayer(Player(1, "P1 again"));
  ASSERT_TRUE(cache->GetPlayer(1, false, got));
  EXPECT_EQ(got.name, "P1 again");
  EXPECT_EQ(got.nemesis, 2);
  // Player 3 now has 3 + 1 = 4 kills of player 1 against the 3 of player 2, so the tie is gone and
  // the nemesis changes.
  cache->AddKills(3, 1, 1);
  cache->UpdateRivals(1);
  ASSERT_TRUE(cache->GetPlayer(1, false, got));
  EXPECT_EQ(got.nemesis, 3);
  EXPECT_EQ(got.nemesisKills, 4);
  EXPECT_EQ(cache->PlayerCount(), 3);

  cache->Put("maps", std::string("m\0aps", 5));
  EXPECT_EQ(cache->Get("maps"), std::string("m\0aps", 5));
  EXPECT_FALSE(cache->Get("totals"));
  cache->Commit({"key", 3, "print"});
  const auto header = cache->Header();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->key, "key");
  EXPECT_EQ(header->lastGame, 3);
  EXPECT_EQ(header->fingerprint, "print");

  cache->Start(true);
  EXPECT_FALSE(cache->Header());
  EXPECT_EQ(cache->PlayerCount(), 0);
}

TEST_P(SiteCacheTest, ListedPlayersByFragsThenNumberAPageAtATime) {
  auto cache = Open();
  cache->Start(true);
  // Players 3 and 4 share 10 frags, to show that the smaller number goes first; 5 has a negative
  // count and is still listed, at the end.
  const std::vector<std::pair<std::int64_t, std::int64_t>> players{
      {4, 10}, {1, 5}, {3, 10}, {2, 7}, {5, -1}};
  for (const auto& [id, frags] : players) {
    CachedPlayer p = Player(id, "P" + std::to_string(id));
    p.frags = frags;
    p.ranked = id % 2 == 0;
    cache->PutPlayer(p);
  }
  // Saving again moves him in the order, changes his digest and ranks him.
  CachedPlayer again = Player(1, "P1");
  // Up from 5, this puts him between the tens of 3 and 4 and the 7 of player 2.
  again.frags = 8;
  again.summary += " again";
  again.ranked = true;
  cache->PutPlayer(again);
  auto listed = [&](std::int64_t first, std::int64_t count) {
    std::vector<std::int64_t> ids;
    cache->ForEachListedPlayer(first, count, [&](const CachedPlayer& p) {
      ids.push_back(p.id);
      EXPECT_EQ(p.detail, "");
      EXPECT_TRUE(p.summary.starts_with(std::string("s\0", 2) + p.name));
      EXPECT_EQ(p.shown, site::SummaryDigest(p.summary));
    });
    return ids;
  };
  EXPECT_EQ(listed(0, 100), (std::vector<std::int64_t>{3, 4, 1, 2, 5}));
  // The digests alone, in the same order.
  std::vector<std::uint64_t> digests;
  cache->ForEachListedDigest([&](std::uint64_t d) { digests.push_back(d); });
  std::vector<std::uint64_t> want;
  for (std::int64_t id : {3, 4, 1, 2, 5}) {
    want.push_back(site::SummaryDigest(id == 1 ? again.summary
                                               : Player(id, "P" + std::to_string(id)).summary));
  }
  EXPECT_EQ(digests, want);
  std::vector<std::int64_t> ranked;
  cache->ForEachRankedPlayer([&](const CachedPlayer& p) {
    ranked.push_back(p.id);
    EXPECT_EQ(p.detail, "");
    EXPECT_TRUE(p.summary.starts_with(std::string("s\0", 2) + p.name));
  });
  // By number, not by frags: 4 has more frags than 1 and 2 but comes last. Player 1 is here only
  // through his second save.
  EXPECT_EQ(ranked, (std::vector<std::int64_t>{1, 2, 4}));
  EXPECT_EQ(listed(0, 2), (std::vector<std::int64_t>{3, 4}));
  EXPECT_EQ(listed(2, 2), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(listed(4, 2), (std::vector<std::int64_t>{5}));
  // The first place after the last of five players gives an empty page, not a fault.
  EXPECT_EQ(listed(5, 2), (std::vector<std::int64_t>{}));
}

// Each mode's rankings: by value descending, then number (a value of two
// players equal, a negative one), a stretch at a time; saving a player
// again replaces his rows, of every mode.
TEST_P(SiteCacheTest, ModeRankingsByValueThenNumber) {
  auto cache = Open();
  cache->Start(true);
  // A listing is a mode, the value ranked by and the digest handed out for it: {0, 2.5, 11} ranks
  // by 2.5 in mode 0 and shows 11.
  auto put = [&](std::int64_t id, std::vector<site::ModeListing> modes) {
    CachedPlayer p = Player(id, "P" + std::to_string(id));
    p.modes = std::move(modes);
    cache->PutPlayer(p);
  };
  put(1, {{0, 2.5, 11}, {2, -1.25, 12}});
  put(2, {{0, 7.0, 21}});
  put(3, {{0, 2.5, 31}, {1, 0.5, 32}});
  put(4, {{0, -3.0, 41}, {2, 4.0, 42}});
  put(5, {});
  put(6, {{1, 1.0, 61}});
  put(6, {{0, 9.0, 62}});  // no longer in mode 1
  auto players = [&](int mode, std::int64_t first, std::int64_t count) {
    std::vector<std::int64_t> ids;
    cache->ForEachModePlayer(mode, first, count, [&](const CachedPlayer& p) {
      ids.push_back(p.id);
      EXPECT_EQ(p.name, "P" + std::to_string(p.id));
      EXPECT_EQ(p.summary, Player(p.id, p.name).summary);
    });
    return ids;
  };
  auto digests = [&](int mode) {
    std::vector<std::uint64_t> shown;
    cache->ForEachModeDigest(mode, [&](std::uint64_t d) { shown.push_back(d); });
    return shown;
  };
  // The values are 9, 7, 2.5, 2.5 and -3: players 1 and 3 tie and go by number, and 5, who has no
  // listing, is absent.
  EXPECT_EQ(players(0, 0, 100), (std::vector<std::int64_t>{6, 2, 1, 3, 4}));
  EXPECT_EQ(digests(0), (std::vector<std::uint64_t>{62, 21, 11, 31, 41}));
  EXPECT_EQ(players(0, 2, 2), (std::vector<std::int64_t>{1, 3}));
  EXPECT_EQ(players(0, 4, 2), (std::vector<std::int64_t>{4}));
  EXPECT_EQ(players(1, 0, 100), (std::vector<std::int64_t>{3}));
  EXPECT_EQ(digests(2), (std::vector<std::uint64_t>{42, 12}));
  for (const auto& [mode, count] :
       std::vector<std::pair<int, std::int64_t>>{{0, 5}, {1, 1}, {2, 2}})
    EXPECT_EQ(cache->ModeListed(mode), count) << mode;
  cache->Commit({"key", 1, "print"});
  cache->Start(true);
  EXPECT_EQ(cache->ModeListed(0), 0);
}

// Two players' counts add up game by game; a player's pairs come most games
// first, then the one met last; a pair's games come newest first beside the
// game's own record; a removed pair is gone with its games.
TEST_P(SiteCacheTest, PairsAddUpInTheirOrderAndGoWithTheirGames) {
  auto cache = Open();
  cache->Start(true);
  for (std::int64_t n = 1; n <= 4; ++n) cache->PutGame(n, "game " + std::to_string(n));
  // One game between `a` and `b` as a delta: killsBA is fixed at 1 and winsA left at its default.
  // lastGame is not filled in either, so the cache has to take it from the `game` argument.
  auto meet = [&](std::int64_t a, std::int64_t b, std::int64_t game, int killsAB, int winsB) {
    site::PairCounts d;
    d.a = a;
    d.b = b;
    d.games = 1;
    d.killsAB = killsAB;
    d.killsBA = 1;
    d.winsB = winsB;
    cache->AddPairGame(d, game, "row " + std::to_string(game));
  };
  // The pair (1, 2) meets in games 1 and 3, which gives 3 + 2 = 5 kills one way and 1 + 1 = 2 the
  // other. Player 1 is `b` in the last meeting, so PairsOf has to look at both sides.
  meet(1, 2, 1, 3, 1);
  meet(1, 3, 2, 0, 0);
  meet(1, 2, 3, 2, 0);
  meet(0, 1, 4, 5, 0);
  const std::vector<site::PairCounts> pairs = cache->PairsOf(1);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].a, 1);
  EXPECT_EQ(pairs[0].b, 2);
  EXPECT_EQ(pairs[0].games, 2);
  EXPECT_EQ(pairs[0].killsAB, 5);
  EXPECT_EQ(pairs[0].killsBA, 2);
  EXPECT_EQ(pairs[0].winsA, 0);
  EXPECT_EQ(pairs[0].winsB, 1);
  EXPECT_EQ(pairs[0].lastGame, 3);
  EXPECT_EQ(pairs[1].b, 1);  // (0, 1), met in game 4, before (1, 3) of game 2
  EXPECT_EQ(pairs[2].b, 3);
  EXPECT_EQ(cache->PairsOf(3).size(), 1u);
  std::vector<std::string> games;
  cache->ForEachPairGame(1, 2, [&](std::int64_t n, std::string_view row, std::string_view game) {
    games.push_back(std::to_string(n) + " " + std::string(row) + " " + std::string(game));
    return true;
  });
  EXPECT_EQ(games, (std::vector<std::string>{"3 row 3 game 3", "1 row 1 game 1"}));
  cache->SetPairShown(1, 2, 2);
  EXPECT_EQ(cache->PairsOf(2)[0].shownGames, 2);
  cache->RemovePair(1, 2);
  EXPECT_TRUE(cache->PairsOf(2).empty());
  games.clear();
  cache->ForEachPairGame(1, 2, [&](std::int64_t, std::string_view, std::string_view) {
    games.emplace_back();
    return true;
  });
  EXPECT_TRUE(games.empty());
  // Met again, the pair starts from nothing.
  meet(1, 2, 4, 1, 0);
  EXPECT_EQ(cache->PairsOf(2)[0].games, 1);
  // Not the 2 set above: the removal took the shown count with the rest.
  EXPECT_EQ(cache->PairsOf(2)[0].shownGames, 0);
}

INSTANTIATE_TEST_SUITE_P(Both, SiteCacheTest, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "Sqlite" : "Memory"); });

// A run that stops before its commit leaves the state of the run before; a
// file that is no cache is a fault that the caller can remove.
TEST(SqliteSiteCacheTest, UncommittedWorkIsLostAndAForeignFileIsAFault) {
  // The process number keeps two runs at the same time off each other's file; the removal after it
  // clears what a stopped run may have left under that name.
  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("zrp-site-cache-" + std::to_string(::getpid()) + ".db");
  std::filesystem::remove(path);
  {
    SqliteSiteCache cache(path.string());
    cache.Start(true);
    cache.PutGame(1, "one");
    cache.Commit({"key", 1, "a"});
    // Goes on from the committed state. What follows is not committed, and the end of the block
    // destroys the cache with it still pending.
    cache.Start(false);
    cache.PutGame(2, "two");
    cache.PutPlayer(Player(7, "P7"));
  }
  {
    SqliteSiteCache cache(path.string());
    const auto header = cache.Header();
    ASSERT_TRUE(header);
    EXPECT_EQ(header->lastGame, 1);
    cache.Start(false);
    int games = 0;
    cache.ForEachGame([&](std::int64_t, std::string_view) { ++games; });
    EXPECT_EQ(games, 1);
    EXPECT_EQ(cache.PlayerCount(), 0);
  }
  std::filesystem::remove(path);
  // These bytes do not begin with SQLite's file header, so the file is refused; an empty file
  // would be taken for a new database.
  testing::WriteHostFile(path, std::string(4096, 'x'));
  // The fault may come from the constructor or from the first read; both stand inside, so either
  // passes.
  EXPECT_THROW(
      {
        SqliteSiteCache cache(path.string());
        (void)cache.Header();
      },
      SiteCacheFault);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace zrp::store
