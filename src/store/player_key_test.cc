/*
 * Checks ChoosePersons against a table of small games, each with its expected keys and person
 * numbers. Who builds a slot from a name, a GUID and a span and leaves the other identity fields
 * at their defaults, so that GUIDs and names alone decide the keys.
 */
#include "store/player_key.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zrp::store {
namespace {

SlotWho Who(std::string_view name, std::string_view guid, std::uint32_t from, std::uint32_t to) {
  SlotWho w;
  w.name = name;
  w.identity.guid = guid;
  w.from = from;
  w.to = to;
  return w;
}

TEST(ChoosePersonsTest, SlotsOfOneIdentityAreOnePersonUnlessHeldAtOnce) {
  struct Case {
    const char* what;
    std::vector<SlotWho> slots;
    std::vector<std::string> keys;
    std::vector<int> persons;
  };
  // In the last case the third slot starts at 100, just as the first ends, so it can be person 1;
  // it overlaps the second, held from 5 to 300, and cannot be person 2.
  const Case cases[] = {
      {"a reconnect with the same GUID under another name",
       {Who("Alpha", "AAAA", 1, 60), Who("Bravo", "", 2, 300), Who("Alpha2", "AAAA", 70, 300)},
       {"guid:AAAA", "name:Bravo", "guid:AAAA"},
       {1, 2, 1}},
      {"a reconnect without a GUID, colours aside",
       {Who("^1Fox", "", 1, 120), Who("Fox", "", 130, 300)},
       {"name:Fox", "name:Fox"},
       {1, 1}},
      {"one GUID held at once: the names key them",
       {Who("Hotel", "LAN", 1, 300), Who("India", "LAN", 2, 300), Who("Hotel", "LAN", 2, 9)},
       {"name:Hotel", "name:India", "name:Hotel"},
       {1, 2, 3}},
      {"two of one name at once are two persons; a third after them joins the first",
       {Who("Crash", "", 1, 100), Who("Crash", "", 5, 300), Who("Crash", "", 100, 300)},
       {"name:Crash", "name:Crash", "name:Crash"},
       {1, 2, 1}},
  };
  for (const Case& c : cases) {
    const SlotPersons got = ChoosePersons(c.slots);
    EXPECT_EQ(got.keys, c.keys) << c.what;
    EXPECT_EQ(got.persons, c.persons) << c.what;
  }
}

}  // namespace
}  // namespace zrp::store
