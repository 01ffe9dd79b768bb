/*
 * Checks the name table's case-blind lookup in two ways. The first test runs a fixed list of
 * spellings against answers written out by hand, the second feeds random adds and drops to the
 * table and to a plain std::set side by side. After each step Expected works out the answer from
 * the set, so the table is compared with a model that shares none of its storage. A last part
 * bounds the memory for a large folder.
 */
#include "platform/dos_name_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>

#include "platform/text.h"

namespace zrp {
namespace {

// What Find must answer, worked out from all names by brute force.
std::string Expected(const std::set<std::string>& names, std::string_view part) {
  std::string upper(part);
  for (char& c : upper) c = UpperAZ(c);
  std::vector<std::string> equal;
  for (const auto& name : names) {
    if (EqualsIgnoreCaseAZ(name, part)) equal.push_back(name);
  }
  if (equal.empty()) return "";
  if (std::find(equal.begin(), equal.end(), part) != equal.end()) return std::string(part);
  if (std::find(equal.begin(), equal.end(), upper) != equal.end()) return upper;
  // For "MIX" among "mIx", "miX" and "Mix" neither the part nor its capitals are there, so "Mix"
  // wins: 'M' is 77, 'm' 109.
  return *std::min_element(equal.begin(), equal.end());
}

TEST(DosNameTableTest, FindsTheExactThenTheCapitalThenTheFirstInByteOrder) {
  DosNameTable table;
  for (const char* name : {"abc", "ABC", "Abc", "mIx", "miX", "Mix", "caf\xc3\xa9", "x"}) {
    table.Add(name);
  }
  table.Add("abc");  // there already
  EXPECT_EQ(table.size(), 8u);
  struct Case {
    const char* part;
    const char* found;
  } cases[] = {
      {"abc", "abc"},
      {"Abc", "Abc"},
      {"aBC", "ABC"},
      {"MIX", "Mix"},
      {"mix", "Mix"},
      {"miX", "miX"},
      {"CAF\xc3\xa9", "caf\xc3\xa9"},
      {"CAF\xc3\x89", ""},  // only a-z fold
      {"X", "x"},
      {"ab", ""},
      {"abcd", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(table.Find(c.part), c.found) << c.part;

  table.Drop("ABC");
  table.Drop("ABC");  // gone already
  EXPECT_EQ(table.Find("aBC"), "Abc");
  table.Drop("Abc");
  table.Drop("abc");
  EXPECT_EQ(table.Find("ABC"), "");
  // Of the eight names "ABC", "Abc" and "abc" are gone; the second drop of "ABC" must not count.
  EXPECT_EQ(table.size(), 5u);
}

TEST(DosNameTableTest, StaysTrueThroughManyAddsAndDropsInCompactMemory) {
  DosNameTable table;
  std::set<std::string> names;
  std::mt19937 random(7);
  auto randomName = [&] {
    // Few letters, so that many names are equal ignoring case.
    std::string name;
    for (int i = 0, n = 1 + static_cast<int>(random() % 3); i < n; ++i) {
      // Five characters and at most three places give 155 spellings in only 39 groups that are
      // equal ignoring case, so repeated adds and drops of absent names come up often.
      name.push_back("aAbB."[random() % 5]);
    }
    return name;
  };
  for (int step = 0; step < 20000; ++step) {
    std::string name = randomName();
    if (random() % 3 == 0) {
      table.Drop(name);
      names.erase(name);
    } else {
      table.Add(name);
      names.insert(name);
    }
    std::string part = randomName();
    ASSERT_EQ(table.Find(part), Expected(names, part)) << "step " << step << " part " << part;
  }
  EXPECT_EQ(table.size(), names.size());

  // A site folder: 65,535 game folders and a chat file that comes and goes for each.
  DosNameTable site;
  for (unsigned n = 1; n <= 65535; ++n) {
    std::string game(ZeroPadded(n, 8).view());
    site.Add(game + ".LOG");
    site.Add("CHATLOG." + std::to_string(n));
    // Dropped at once, so at most one chat name is present at a time.
    site.Drop("CHATLOG." + std::to_string(n));
  }
  EXPECT_EQ(site.size(), 65535u);
  EXPECT_EQ(site.Find("00012345.log"), "00012345.LOG");
  EXPECT_EQ(site.Find("chatlog.17"), "");
  // 3,145,728 in all, about 48 for each name that stays.
  EXPECT_LT(site.memory(), 3u << 20);
}

}  // namespace
}  // namespace zrp
