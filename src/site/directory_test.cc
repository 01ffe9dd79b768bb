#include "site/directory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zrp::site {
namespace {

bool Has(const std::string& text, std::string_view piece) {
  return text.find(piece) != std::string::npos;
}

PlayerSummary Summary(std::int64_t id, std::string name, int games = 1) {
  PlayerSummary p;
  p.key.id = id;
  p.name = std::move(name);
  p.games = games;
  return p;
}

// A name's key and letter: colour codes and leading marks left out, lower
// case; a digit, a byte above 127 or nothing at all files it under "#".
TEST(DirectoryTest, KeysAndLetters) {
  struct Case {
    std::string name;
    std::string key;
    char letter;
  };
  for (const Case& c : std::vector<Case>{
           {"^1Ann", "ann", 'A'},
           {"[^2XX^7]Bob", "xx]bob", 'X'},
           {"  ..zed", "zed", 'Z'},
           {"^3", "", '0'},
           {"42", "42", '0'},
           {"\xC3\x89mile", "\xC3\x89mile", '0'},
       }) {
    const DirectoryEntry e = DirectoryEntryOf(Summary(1, c.name));
    EXPECT_EQ(e.sortKey, c.key) << c.name;
    EXPECT_EQ(BucketLetter(e.bucket), c.letter) << c.name;
    EXPECT_EQ(DirectoryBucketOf(c.name), e.bucket) << c.name;
  }
  EXPECT_EQ(DirectoryPageName(0, 1), "PLAYERS/DA.HTM");
  EXPECT_EQ(DirectoryPageName(25, 12), "PLAYERS/DZ0012.HTM");
  EXPECT_EQ(DirectoryPageName(26, 1), "PLAYERS/D0.HTM");
  EXPECT_EQ(SearchIndexName(26), "PLAYERS/S0.JS");
}

// The directory is in name order within a letter, equal names by number;
// its pages link careers beside them, page to page, and letter to letter
// (a letter without players unlinked).
TEST(DirectoryTest, PagesInNameOrder) {
  std::vector<DirectoryEntry> entries;
  for (const auto& [id, name] : std::vector<std::pair<int, std::string>>{
           {5, "^4bob"}, {3, "Abe"}, {9, "bob"}, {2, "^1Ann<"}, {7, "Bea"}}) {
    entries.push_back(DirectoryEntryOf(Summary(id, name, id)));
  }
  SortDirectory(entries);
  std::vector<std::int64_t> order;
  for (const DirectoryEntry& e : entries) order.push_back(e.key.id);
  EXPECT_EQ(order, (std::vector<std::int64_t>{3, 2, 7, 5, 9}));

  std::array<std::size_t, kDirectoryBuckets> counts{};
  counts[0] = 2;
  counts[1] = 3;
  const std::string a = BuildDirectoryPage(0, std::span(entries).first(2), 1, 1, counts);
  EXPECT_LT(a.find(">Abe<"), a.find(">Ann&lt;<"));
  EXPECT_TRUE(Has(a, "<a href=\"P0000003.HTM\">"));
  EXPECT_TRUE(Has(a,
                  "<a href=\"DA.HTM\" aria-current=\"page\">A</a><a href=\"DB.HTM\">B</a>"
                  "<span class=\"off\">C</span>"));
  EXPECT_TRUE(Has(a, "<meta name=\"description\" content=\"Every player whose name begins with A"));
  EXPECT_FALSE(Has(a, "pager"));
  const std::string b2 = BuildDirectoryPage(1, std::span(entries).subspan(4), 2, 2, counts);
  EXPECT_TRUE(Has(b2, "<a href=\"DB.HTM\" rel=\"prev\">"));
  EXPECT_TRUE(Has(b2, "Page 2 of 2"));
  EXPECT_TRUE(Has(BuildDirectoryPage(2, {}, 1, 1, counts), "No player's name begins so."));

  const std::string find = BuildFindPage(counts);
  EXPECT_TRUE(Has(find, "<a href=\"PLAYERS/DA.HTM\">A</a>"));
  EXPECT_TRUE(Has(find, "<form id=\"find\" class=\"find\" role=\"search\" hidden>"));
  EXPECT_TRUE(Has(find, "5 players"));
}

// The search index holds a name without colours, the player's number and
// games, and nothing of the name escapes its string.
TEST(DirectoryTest, SearchIndexEscapesNames) {
  std::vector<DirectoryEntry> rows{DirectoryEntryOf(Summary(12, "^1Q\"u\\x</script>\x01", 4)),
                                   DirectoryEntryOf(Summary(40, "quake", 1))};
  EXPECT_EQ(BuildSearchIndex(16, rows),
            "zrpNames(\"q\",[[\"Q\\\"u\\\\x\\u003c/script>\\u0001\",12,4],[\"quake\",40,1]]);\n");
  EXPECT_EQ(BuildSearchIndex(26, {}), "zrpNames(\"0\",[]);\n");
}

}  // namespace
}  // namespace zrp::site
