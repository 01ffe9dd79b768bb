/*
 * Round-trip tests of the store: each one builds games with Game and a GameExtras, writes them
 * with AddGame between Begin and Commit, and compares what GameReader or ChatReader gives back.
 * Expected values come from a second call of Game or from the literals put in. One StoredGame or
 * chat vector is passed to successive reads, so the tests also catch rows left over from the game
 * before.
 */
#include "store/game_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "model/tables.h"
#include "test_support.h"

namespace zrp::store {
namespace {

using testing::ScratchDir;

class GameReaderTest : public ScratchDir {};

// Builds the same record on each call apart from the map, so a test can call it again for the
// expected values. The two players mirror each other: slot 3's 5 railgun kills are slot 7's 5
// railgun deaths, and slot 7's 2 gauntlet kills are slot 3's 2 gauntlet deaths. Keep both sides in
// step when changing a count.
GameRecord Game(std::string_view map) {
  GameRecord game;
  ResetGame(game);
  game.mapName = map;
  game.serverName = "^1Server";
  game.gameType = "Capture the Flag";
  game.startTime = 100;
  game.endTime = 700;
  game.durationMinutes = 10;
  game.isCTF = game.isTeamGame = game.hasScores = game.hasChatLog = true;
  game.teamNames[1] = "Reds";
  PlayerRecord& a = game.players[3];
  a.inUse = 1;
  a.name = "^1A very long name th";  // cut at 20 bytes, as the record keeps it
  a.team = 1;
  a.score = 12;
  a.beginTime = 100;
  a.leaveTime = 700;
  a.killsByMod[kModRailgun] = 5;
  a.deathsByMod[kModGauntlet] = 2;
  a.suicidesByMod[1] = 1;
  a.killsByPlayer[7] = 5;
  a.deathsByPlayer[7] = 2;
  a.itemPickups[kItemRedFlag] = 3;
  a.flagCaptures = 2;
  a.medals[kMedalRail] = 1;
  PlayerRecord& b = game.players[7];
  b.inUse = 1;
  b.name = "Bot";
  b.team = 2;
  b.killsByMod[kModGauntlet] = 2;
  b.deathsByMod[kModRailgun] = 5;
  b.killsByPlayer[3] = 2;
  b.deathsByPlayer[3] = 5;
  return game;
}

// What the store is given comes back: the record's counts in their slots,
// the whole name, the bot, the date, the team scores and the kill events,
// game after game in number order, and only up to the counted game.
TEST_F(GameReaderTest, GamesComeBackAsStored) {
  Store store("STORE.DB");
  GameExtras extras;
  // The single-digit 5 and 9 show the zero padding of the text read back, "21:05:09".
  extras.date = GameDate{2026, 12, 24, 21, 5, 9, DateSource::kServerTime};
  extras.identities[3].fullName = "^1A very long name that goes on";
  extras.identities[7].isBot = true;
  extras.identities[7].skill = "4";
  extras.redScore = 2;
  // A score of zero must come back as a value, not as an empty optional.
  extras.blueScore = 0;
  // These events don't add up to the record's counters: there is one railgun kill here against 5
  // in Game. The counters must still read back as 5, so they can't be recounted from the events.
  // The last killer, 1022, is neither player and has team -1.
  extras.kills = {
      {130, 3, 7, kModRailgun, 1, 2}, {200, 7, 3, kModGauntlet, 2, 1}, {300, 1022, 3, 1, -1, 1}};
  for (auto [weapon, shots, hits, kills, deaths] :
       {std::tuple{"R.Launcher", 76, 19, 13, 7}, std::tuple{"MachineGun", 1235, 270, 0, 0}}) {
    AccuracyRow& row = extras.accuracy.emplace_back();
    row.slot = 3;
    row.weapon = weapon;
    row.shots = shots;
    row.hits = hits;
    row.kills = kills;
    row.deaths = deaths;
  }
  extras.damage[3] = DamageRow{5210, 3300, 150, 200};
  store.Begin();
  store.AddGame(Game("q3ctf1"), 1, &extras, std::nullopt);
  // Without extras the game has only its record, which is what the second half of the test reads:
  // marked as imported, with no date, team scores, kills or accuracy rows.
  store.AddGame(Game("q3ctf2"), 2, nullptr, std::nullopt);
  store.AddGame(Game("q3ctf3"), 3, nullptr, std::nullopt);
  store.Commit();

  // Three games are stored but the reader's last number is 2, so Count gives 2 and the third Next
  // returns false.
  GameReader reader(store, 2);
  EXPECT_EQ(reader.Count(), 2u);
  StoredGame got;
  ASSERT_TRUE(reader.Next(got));
  EXPECT_EQ(got.number, 1u);
  const GameRecord want = Game("q3ctf1");
  EXPECT_EQ(got.record.mapName, "q3ctf1");
  EXPECT_EQ(got.record.serverName, "^1Server");
  EXPECT_EQ(got.record.teamNames[1], "Reds");
  EXPECT_TRUE(got.record.isCTF && got.record.hasChatLog && !got.record.isTournament);
  EXPECT_EQ(got.record.endTime, 700);
  for (int slot : {3, 7}) {
    const PlayerRecord& p = got.record.players[slot];
    const PlayerRecord& w = want.players[slot];
    EXPECT_EQ(p.inUse, 1);
    EXPECT_EQ(p.name, w.name.view());
    EXPECT_EQ(p.team, w.team);
    EXPECT_EQ(p.score, w.score);
    // The counters are compared over their whole range, from 1, zeros included, so a count that
    // came back under a neighbouring means fails too.
    for (int m = 1; m <= kModCount; ++m) {
      EXPECT_EQ(p.killsByMod[m], w.killsByMod[m]) << slot << " mod " << m;
      EXPECT_EQ(p.deathsByMod[m], w.deathsByMod[m]) << slot << " mod " << m;
      EXPECT_EQ(p.suicidesByMod[m], w.suicidesByMod[m]) << slot << " mod " << m;
    }
    // Opponents start at kWorldSlot, so the world's entry is compared along with the players'
    // slots.
    for (int o = kWorldSlot; o <= kLastSlot; ++o) {
      EXPECT_EQ(p.killsByPlayer[o], w.killsByPlayer[o]) << slot << " opponent " << o;
      EXPECT_EQ(p.deathsByPlayer[o], w.deathsByPlayer[o]) << slot << " opponent " << o;
    }
    for (int i = 1; i <= kItemCount; ++i) EXPECT_EQ(p.itemPickups[i], w.itemPickups[i]);
    for (int m = 1; m <= kMedalCount; ++m) EXPECT_EQ(p.medals[m], w.medals[m]);
    EXPECT_EQ(p.flagCaptures, w.flagCaptures);
  }
  EXPECT_EQ(got.record.players[0].inUse, 0);
  EXPECT_EQ(got.names[3], "^1A very long name that goes on");
  EXPECT_TRUE(got.bots[7]);
  EXPECT_FALSE(got.bots[3]);
  EXPECT_NE(got.playerIds[3], got.playerIds[7]);
  EXPECT_EQ(got.date, "2026-12-24 21:05:09");
  EXPECT_FALSE(got.dateApproximate);
  EXPECT_EQ(got.redScore, 2);
  EXPECT_EQ(got.blueScore, 0);
  ASSERT_EQ(got.kills.size(), 3u);
  EXPECT_EQ(got.kills[0].mod, kModRailgun);
  EXPECT_EQ(got.kills[2].killer, 1022);
  EXPECT_EQ(got.kills[2].killerTeam, -1);
  // The accuracy lines' rows and the damage totals, by slot.
  ASSERT_EQ(got.accuracy.size(), 2u);
  // The rows don't come back in the order they were added: R.Launcher went in first and is read
  // second.
  EXPECT_EQ(got.accuracy[1].weapon.view(), "R.Launcher");
  EXPECT_EQ(got.accuracy[1].shots, 76);
  EXPECT_EQ(got.accuracy[1].hits, 19);
  EXPECT_EQ(got.accuracy[1].kills, 13);
  EXPECT_EQ(got.accuracy[1].deaths, 7);
  EXPECT_EQ(got.accuracy[0].slot, 3);
  ASSERT_TRUE(got.damage[3].has_value());
  EXPECT_EQ(got.damage[3]->given, 5210);
  EXPECT_EQ(got.damage[3]->received, 3300);
  EXPECT_FALSE(got.damage[7].has_value());

  // The same object is filled again, so Next has to clear the lists and optionals that game 1 had
  // set.
  ASSERT_TRUE(reader.Next(got));
  EXPECT_EQ(got.number, 2u);
  EXPECT_TRUE(got.imported);
  EXPECT_EQ(got.date, "");
  EXPECT_FALSE(got.redScore.has_value());
  EXPECT_TRUE(got.kills.empty());
  EXPECT_TRUE(got.accuracy.empty());  // none of the game before is left
  EXPECT_FALSE(got.damage[3].has_value());
  EXPECT_EQ(got.names[3], want.players[3].name.view());  // no whole name known
  EXPECT_FALSE(reader.Next(got));                        // game 3 is past the count
}

// Means and items that the tables lack come back under their names, with
// each player's counts and their kill events; two games share a name's row.
TEST_F(GameReaderTest, ForeignMeansAndItemsComeBackUnderTheirNames) {
  Store store("STORE.DB");
  GameExtras extras;
  extras.Clear();
  extras.foreignMods.Index("MOD_CHAINGUN");
  extras.foreignMods.Index("UT_MOD_G36");
  extras.foreignItems.Index("weapon_hackgun");
  // The last field is the foreign name's index plus one, with 0 for a means in the tables: 1 is
  // MOD_CHAINGUN and 2 is UT_MOD_G36.
  KillEvent chaingun{130, 3, 7, 0, 1, 2, 1};
  KillEvent g36{140, 7, 3, 0, 2, 1, 2};
  extras.kills = {chaingun, {150, 3, 7, kModRailgun, 1, 2}, g36};
  // Here the name index counts from 0, unlike in the kill events. {3, 0, {1, 0, 0}} is slot 3 with
  // one MOD_CHAINGUN kill, and {7, 0, {0, 1, 0}} is slot 7's death by it.
  extras.modCounts = {{3, 0, {1, 0, 0}}, {7, 0, {0, 1, 0}}, {7, 1, {1, 0, 0}}, {3, 1, {0, 1, 0}}};
  extras.itemCounts = {{3, 0, {4, 0, 0}}, {9, 0, {1, 0, 0}}};  // slot 9 plays no game
  GameExtras second;
  second.Clear();
  second.foreignMods.Index("UT_MOD_G36");
  // UT_MOD_G36 is 1 here but 2 in the first game, as each game numbers its own names.
  second.kills = {{140, 7, 3, 0, 2, 1, 1}};
  second.modCounts = {{7, 0, {1, 0, 0}}};
  store.Begin();
  store.AddGame(Game("q3ctf1"), 1, &extras, std::nullopt);
  store.AddGame(Game("q3ctf2"), 2, &second, std::nullopt);
  store.Commit();

  // New names take the rows after 24, in the order they were met. The second game reuses row 26,
  // so there are two rows and not three.
  Statement rows(store.db(), "SELECT mod, name FROM mods WHERE mod > 24 ORDER BY mod");
  std::vector<std::string> names;
  while (rows.Step()) names.push_back(std::to_string(rows.Int(0)) + " " + rows.Text(1));
  EXPECT_EQ(names, (std::vector<std::string>{"25 MOD_CHAINGUN", "26 UT_MOD_G36"}));

  GameReader reader(store, 2);
  StoredGame got;
  ASSERT_TRUE(reader.Next(got));
  ASSERT_EQ(got.kills.size(), 3u);
  // Must stop the test on 0, since the next line subtracts 1 to index the list.
  ASSERT_NE(got.kills[0].foreign, 0);
  EXPECT_EQ(got.foreignMods[got.kills[0].foreign - 1u], "MOD_CHAINGUN");
  EXPECT_EQ(got.kills[1].foreign, 0);
  EXPECT_EQ(got.kills[1].mod, kModRailgun);
  EXPECT_EQ(got.foreignMods[got.kills[2].foreign - 1u], "UT_MOD_G36");
  // The record's own counters are untouched.
  EXPECT_EQ(got.record.players[3].killsByMod[kModRailgun], 5);
  // Keyed by slot and name, so the check doesn't depend on the order of the rows.
  std::map<std::string, std::array<std::int32_t, 3>> mods;
  for (const ForeignCount& c : got.modCounts)
    mods[std::to_string(c.slot) + " " + got.foreignMods[c.name]] = c.counts;
  // Checked before the lookups below, because operator[] would add a missing key.
  EXPECT_EQ(mods.size(), 4u);
  EXPECT_EQ(mods["3 MOD_CHAINGUN"], (std::array<std::int32_t, 3>{1, 0, 0}));
  EXPECT_EQ(mods["7 UT_MOD_G36"], (std::array<std::int32_t, 3>{1, 0, 0}));
  EXPECT_EQ(mods["3 UT_MOD_G36"], (std::array<std::int32_t, 3>{0, 1, 0}));
  ASSERT_EQ(got.itemCounts.size(), 1u);
  EXPECT_EQ(got.itemCounts[0].slot, 3);
  EXPECT_EQ(got.foreignItems[got.itemCounts[0].name], "weapon_hackgun");
  EXPECT_EQ(got.itemCounts[0].counts[0], 4);

  ASSERT_TRUE(reader.Next(got));
  ASSERT_EQ(got.kills.size(), 1u);
  // Only the names this game uses are listed, counted from 0 again, whatever their row in the
  // store.
  EXPECT_EQ(got.foreignMods, (std::vector<std::string>{"UT_MOD_G36"}));
  EXPECT_TRUE(got.itemCounts.empty());
}

// The chat lines come back as stored, byte for byte (markup, quotes, SQL,
// colour codes, bytes above 127), in order, with their team mark and the
// speaker's slot (none when unknown); a game stored without chat has none.
TEST_F(GameReaderTest, ChatComesBackAsStored) {
  Store store("STORE.DB");
  GameExtras extras;
  extras.Clear();
  const std::string hostile[] = {"<script>alert(1)</script>", "x'); DROP TABLE chat; --",
                                 "^1red ^^2 ^", "\xe4\x84\xff \"q\" &amp;"};
  std::int32_t slot = -1;
  for (const std::string& text : hostile) {
    ChatEvent& line = extras.chat.emplace_back();
    // The size already includes the new line, so the times run from 101 to 104.
    line.time = static_cast<std::uint16_t>(100 + extras.chat.size());
    line.slot = slot;
    line.team = slot == 7;
    // Lines with a known slot carry the awkward text as their name too, so both columns are
    // tested.
    line.name = slot < 0 ? std::string("^3Gone") : text;
    line.text = text;
    // The four lines get slots -1, 3, 7 and 7; the last two are the team lines.
    slot = slot < 0 ? 3 : 7;
  }
  store.Begin();
  store.AddGame(Game("q3ctf1"), 1, &extras, std::nullopt);
  extras.Clear();
  store.AddGame(Game("q3ctf2"), 2, &extras, std::nullopt);
  store.Commit();

  ChatReader reader(store);
  std::vector<ChatEvent> chat;
  reader.Read(1, chat);
  ASSERT_EQ(chat.size(), std::size(hostile));
  for (std::size_t i = 0; i < chat.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(chat[i].time, 101 + i);
    EXPECT_EQ(chat[i].slot, i == 0 ? -1 : i == 1 ? 3 : 7);
    EXPECT_EQ(chat[i].team, i >= 2);
    EXPECT_EQ(chat[i].name.view(),
              i == 0 ? std::string_view("^3Gone") : std::string_view(hostile[i]));
    EXPECT_EQ(chat[i].text.view(), hostile[i]);
  }
  // The vector still holds game 1's lines, which Read must drop even when it finds none.
  reader.Read(2, chat);
  EXPECT_TRUE(chat.empty());
  // Going back to an earlier game works, so one reader can serve games in any order.
  reader.Read(1, chat);
  EXPECT_EQ(chat.size(), std::size(hostile));
}

}  // namespace
}  // namespace zrp::store
