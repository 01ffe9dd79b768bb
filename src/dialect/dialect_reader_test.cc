#include "dialect/dialect_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zrp {
namespace {

// Each row holds a line, its form, its time in tenths of a second and the text left at eventStart.
// So 12:34 is 12 * 60 + 34 = 754 seconds, or 7540, and 1:02:03 is 3723 seconds, or 37230. Where no
// stamp is found only leading blanks are skipped, so "1:2 Kill:" stays whole.
TEST(ReadLineStamp, EveryFormThatServersWrite) {
  struct Case {
    const char* line;
    StampForm form;
    long long tenths;
    const char* event;
  } cases[] = {
      {"  0:00 InitGame: x", StampForm::kMinutes, 0, "InitGame: x"},
      {" 12:34 Kill: 1 2 3", StampForm::kMinutes, 7540, "Kill: 1 2 3"},
      {"1101:28ClientConnect: 0", StampForm::kMinutes, 660880, "ClientConnect: 0"},
      {"123456:07 Item: 1 x", StampForm::kMinutes, 74073670, "Item: 1 x"},
      {"1:02:03 say: a", StampForm::kMinutes, 37230, "say: a"},
      {"1012.4 Kill: 1 2", StampForm::kTenths, 10124, "Kill: 1 2"},
      {"0.0 ------", StampForm::kTenths, 0, "------"},
      {"85.45 Kill:", StampForm::kTenths, 854, "Kill:"},  // finer digits are dropped
      {"1337165097|Kill: 5 2 24", StampForm::kEpoch, 13371650970, "Kill: 5 2 24"},
      {"Kill: 1 2", StampForm::kNone, 0, "Kill: 1 2"},
      {"   Warmup:", StampForm::kNone, 0, "Warmup:"},
      {"1:2 Kill:", StampForm::kNone, 0, "1:2 Kill:"},        // one second digit
      {"12:345 Kill:", StampForm::kNone, 0, "12:345 Kill:"},  // three
      {"0:00", StampForm::kMinutes, 0, ""},
      {"", StampForm::kNone, 0, ""},
  };
  for (const auto& c : cases) {
    std::string_view line(c.line);
    Stamp stamp = ReadLineStamp(line);
    EXPECT_EQ(stamp.form, c.form) << c.line;
    EXPECT_EQ(stamp.tenths, c.tenths) << c.line;
    // For "0:00" and for the empty line eventStart equals the length, where substr still gives an
    // empty view; one past that it would throw.
    EXPECT_EQ(line.substr(stamp.eventStart), c.event) << c.line;
  }
}

// The events of `lines` fed to a reader of `dialect`.
struct Fed {
  EventWord word;
  std::string text;
  int seconds;
};
// GoogleTest builds a new fixture for each test, so the reader, the stored lines and the line
// counter start afresh there and carry on only within a test.
class ReaderTest : public ::testing::Test {
 protected:
  // One line can yield several events, so Next is called until it returns null. Each event must
  // carry the number of the line that caused it, even one the reader made up, such as kEndGame.
  std::vector<Fed> Feed(const std::string& line) {
    stored_.push_back(line);
    reader_.Feed(stored_.back(), ++number_);
    std::vector<Fed> events;
    while (const LogEvent* event = reader_.Next()) {
      // The text is copied because an event is only a view, valid until the next line is read.
      events.push_back({event->word, std::string(event->text), event->seconds});
      EXPECT_EQ(event->lineNumber, number_);
    }
    return events;
  }
  // The one event of a line (a failure when there are more).
  Fed One(const std::string& line) {
    std::vector<Fed> events = Feed(line);
    EXPECT_EQ(events.size(), 1u) << line;
    // EXPECT_EQ does not leave the function, so an empty list still gets here, and back() on it
    // would be undefined.
    return events.empty() ? Fed{EventWord::kNone, "", 0} : events.back();
  }
  // Replaces the reader together with all its state; number_ and stored_ go on.
  void Use(LogDialect dialect) { reader_ = DialectReader(dialect); }

  DialectReader reader_{LogDialect::kAuto};
  std::vector<std::string> stored_;
  int number_ = 0;
};

// With the classic dialect fixed, a start line gives a single event, and the text keeps its stamp:
// whole for a start line, the first 255 bytes for a chat line.
TEST_F(ReaderTest, ClassicReadingIsTheLineAsReadWithItsFixedColumns) {
  Use(LogDialect::kBaseq3);
  std::string start = "  2:05 InitGame: \\g_gametype\\0\\sv_hostname\\" + std::string(300, 'h');
  Fed init = One(start);
  EXPECT_EQ(init.word, EventWord::kInitGame);
  EXPECT_EQ(init.text, start);  // whole
  EXPECT_EQ(init.seconds, 125);
  std::string chat = "  2:06 say: " + std::string(300, 'x');
  EXPECT_EQ(One(chat).text, chat.substr(0, 255));
  // The columns are fixed, so "1101:28" gives "110" as minutes and ":2" as seconds. The latter is
  // unreadable and counts as 0, which leaves 110 * 60 = 6600.
  EXPECT_EQ(One("1101:28ClientBegin: 0").seconds, 6600);  // minutes in characters 1..3
  // Stamps of other dialects are no stamps here, and their words are none.
  EXPECT_EQ(One("1012.4 Kill: 1 2 3: a killed b by MOD_ROCKET").word, EventWord::kNone);
  EXPECT_EQ(One("  0:01 Game_Start:").word, EventWord::kNone);
  // The classic reading splits no line.
  EXPECT_EQ(One("  0:53 Item:   0:00 ------------").word, EventWord::kItem);
}

TEST_F(ReaderTest, EachGamesClockStartsAtItsStartLineAndIsHeldAt65535) {
  EXPECT_EQ(Feed("1000:00 InitGame: \\g_gametype\\0").back().seconds, 0);
  EXPECT_EQ(One("1001:30 ClientBegin: 1").seconds, 90);
  EXPECT_EQ(One("ClientBegin: 2").seconds, 0);         // no stamp: unknown
  EXPECT_EQ(One("999:00 ClientBegin: 3").seconds, 0);  // before the start line
  EXPECT_EQ(One("2200:00 ShutdownGame:").seconds, 65535);
  // A clock that runs on across maps gives each game its own length.
  Feed("1012.4 InitGame: \\gamename\\osp\\g_gametype\\0");
  EXPECT_EQ(One("1132.3 ShutdownGame:").seconds, 119);
  Feed("1337165097|InitGame: \\gamename\\baseoa");
  EXPECT_EQ(One("1337165160|ClientDisconnect: 2").seconds, 63);
}

// A server that runs for days writes minutes of four and more digits, past
// what 16 bits of seconds hold from its start (1092:15): a game counts from
// its own start line, so its times are small; the classic reading keeps its
// fixed columns.
TEST_F(ReaderTest, FourDigitMinuteStampsPastSixteenBitsCountFromTheStartLine) {
  const char* lines[] = {"1092:20InitGame: \\g_gametype\\0",
                         "1100:05Kill: 0 1 7: a killed b by MOD_ROCKET",
                         "1107:20Exit: Timelimit hit.", "1107:25ShutdownGame:"};
  struct Case {
    LogDialect dialect;
    int seconds[4];
  } cases[] = {
      {LogDialect::kAuto, {0, 465, 900, 905}},
      {LogDialect::kBaseq3, {6540, 0, 0, 6600}},  // "109" minutes, ":2" seconds
  };
  for (const auto& c : cases) {
    Use(c.dialect);
    for (int i = 0; i < 4; ++i) {
      std::vector<Fed> events = Feed(lines[i]);
      ASSERT_FALSE(events.empty()) << lines[i];
      EXPECT_EQ(events.back().seconds, c.seconds[i])
          << static_cast<int>(c.dialect) << " " << lines[i];
    }
  }
}

// Beside the 16-bit time (held at 65,535) each event carries the full one,
// which the store keeps: a game's clock past 1092:15, of Unix times past
// 18.2 hours, or a level clock read as it stands.
TEST_F(ReaderTest, EveryEventCarriesItsFullTimeBesideTheHeldOne) {
  struct Case {
    LogDialect dialect;
    std::vector<std::string> before;  // lines fed first
    std::string line;
    std::uint32_t full;
    std::uint16_t held;
  } cases[] = {
      {LogDialect::kAuto,
       {"1000:00 InitGame: \\g_gametype\\0"},
       "2200:00 ShutdownGame:",
       72000,
       65535},
      {LogDialect::kAuto,
       {"  0:00 InitGame: \\g_gametype\\0"},
       "1092:16Exit: Fraglimit hit.",
       65536,
       65535},
      {LogDialect::kAuto, {}, "1100:00 ClientBegin: 1", 66000, 65535},  // no start line
      {LogDialect::kAuto,
       {"1337160000|InitGame: \\gamename\\baseoa"},
       "1337230000|ClientDisconnect: 2",
       70000,
       65535},
      {LogDialect::kAuto,
       {"1337160000|ClientConnect: 0"},
       "1337250000|ClientBegin: 0",
       90000,
       65535},
      {LogDialect::kAuto, {"  0:00 InitGame: \\g_gametype\\0"}, " 15:00 ClientBegin: 1", 900, 900},
      // The classic reading's columns never pass 65,535; it times an Exit:
      // line for the store alone.
      {LogDialect::kBaseq3, {}, "999:59 ShutdownGame:", 59999, 59999},
      {LogDialect::kBaseq3, {}, " 15:00 Exit: Timelimit hit.", 900, 0},
  };
  for (const Case& c : cases) {
    Use(c.dialect);
    for (const std::string& line : c.before) Feed(line);
    stored_.push_back(c.line);
    reader_.Feed(stored_.back(), ++number_);
    const LogEvent* last = nullptr;
    while (const LogEvent* event = reader_.Next()) last = event;
    ASSERT_NE(last, nullptr) << c.line;
    EXPECT_EQ(last->fullSeconds, c.full) << c.line;
    EXPECT_EQ(last->seconds, c.held) << c.line;
  }
  // The kill and chat lines carry it too (the classic reading: its columns).
  Use(LogDialect::kAuto);
  Feed("  0:00 InitGame: \\g_gametype\\0");
  for (const char* line : {"1100:00 Kill: 0 1 7: a killed b by MOD_ROCKET", "1100:00 say: a: hi"}) {
    stored_.push_back(line);
    reader_.Feed(stored_.back(), ++number_);
    const LogEvent* event = reader_.Next();
    ASSERT_NE(event, nullptr);
    const bool kill = event->word == EventWord::kKill;
    EXPECT_EQ(kill ? event->kill.fullTime : event->chat.fullTime, 66000u) << line;
    EXPECT_EQ(kill ? event->kill.time : event->chat.time, 65535) << line;
  }
}

// A log that begins inside a game has no start line to count from: with
// Unix times (wall-clock time) its first line starts the clock and dates the
// game; a level clock (minutes and seconds) is read as it stands.
TEST_F(ReaderTest, ALogOfUnixTimesThatBeginsInsideAGameCountsFromItsFirstLine) {
  std::vector<Fed> first = Feed("1337165097|ClientConnect: 2");
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].word, EventWord::kServerTime);  // the date of the line
  EXPECT_EQ(first[1].word, EventWord::kClientConnect);
  EXPECT_EQ(first[1].seconds, 0);
  EXPECT_EQ(One("1337165160|ClientDisconnect: 2").seconds, 63);
  EXPECT_EQ(One("1337165170|ShutdownGame:").seconds, 73);
  // The next game counts from its own start line, dated by it.
  EXPECT_EQ(Feed("1337165200|InitGame: \\gamename\\baseoa").back().seconds, 0);
  EXPECT_EQ(One("1337165230|ClientBegin: 1").seconds, 30);

  Use(LogDialect::kAuto);
  EXPECT_EQ(One("  5:00 ClientBegin: 1").seconds, 300);
}

TEST_F(ReaderTest, KillTailsAreCutAfterTheMeansOfDeath) {
  Feed("0.0 InitGame: \\gamename\\cpma");
  struct Case {
    const char* line;
    const char* text;
  } cases[] = {
      {"85.4 Kill: 0 1 7: ric killed Keel by MOD_ROCKET_SPLASH 7 in arena 0",
       "Kill: 0 1 7: ric killed Keel by MOD_ROCKET_SPLASH"},
      {"66.6 Kill: 1 5 3: BOLEK killed n0npax by MOD_MACHINEGUN 1",
       "Kill: 1 5 3: BOLEK killed n0npax by MOD_MACHINEGUN"},
      {"66.6 Kill: 1 5 3: a by b killed c by MOD_SHOTGUN",
       "Kill: 1 5 3: a by b killed c by MOD_SHOTGUN"},
      {"66.6 Kill: 1 5 3: no means", "Kill: 1 5 3: no means"},
  };
  for (const auto& c : cases) EXPECT_EQ(One(c.line).text, c.text) << c.line;
}

// A Warmup line leaves it open whether the map holds a game. A Game_Start settles that it does; a
// ShutdownGame or a new InitGame without one settles that it does not.
TEST_F(ReaderTest, WarmUpsAndGameStartBoundTheGamesOfOspCpmaAndEplus) {
  // A map with Warmup and no Game_Start is a warm-up.
  std::vector<Fed> start = Feed("0.0 InitGame: \\gamename\\osp\\g_gametype\\1");
  // Even a reader's first start line comes as two events, kEndGame ahead of kInitGame, which is
  // why such lines go through Feed and not One.
  ASSERT_EQ(start.size(), 2u);
  EXPECT_EQ(start[0].word, EventWord::kEndGame);
  EXPECT_EQ(start[1].word, EventWord::kInitGame);
  EXPECT_EQ(One("0.0 Warmup:").word, EventWord::kWarmup);
  // kDropWarmup takes the place of kShutdownGame, so this map never shows a game end.
  EXPECT_EQ(One("14.0 ShutdownGame:").word, EventWord::kDropWarmup);
  // With Game_Start the game and its clock begin there.
  Feed("14.0 InitGame: \\gamename\\osp\\g_gametype\\1");
  One("14.0 Warmup:");
  EXPECT_EQ(One("44.3 Game_Start:").word, EventWord::kGameStart);
  // Counted from Game_Start, 104.3 - 44.3 = 60; from the start line at 14.0 it would be 90.
  EXPECT_EQ(One("104.3 Kill: 0 1 7: a killed b by MOD_ROCKET 3").seconds, 60);
  Fed end = One("164.9 ShutdownGame:");
  EXPECT_EQ(end.word, EventWord::kShutdownGame);
  EXPECT_EQ(end.seconds, 120);
  // A warm-up that a start line ends is dropped too; the end of a game that
  // a start line ends comes at its last line's time.
  Feed("0:00 InitGame: \\gamename\\excessiveplus");
  One("0:00 Warmup:");
  EXPECT_EQ(Feed("0:20 InitGame: \\gamename\\excessiveplus").front().word, EventWord::kDropWarmup);
  One("2:41 score: 25  ping: 0  client: 2 A");
  Fed endGame = Feed("0:00 InitGame: \\gamename\\excessiveplus").front();
  EXPECT_EQ(endGame.word, EventWord::kEndGame);
  // The score line at 2:41 is second 161 and its game began at 0:20, hence 141. The new start
  // line's own 0:00 tells nothing of when the old game ended.
  EXPECT_EQ(endGame.seconds, 141);
  // Game_Start is no word of the classic rules.
  Feed("  0:00 InitGame: \\gamename\\baseq3");
  EXPECT_EQ(One("  0:01 Game_Start:").word, EventWord::kNone);
  EXPECT_EQ(One("  0:02 Warmup:").word, EventWord::kWarmup);
  // Under the classic rules a Warmup does not put the game in doubt, so it ends normally though no
  // Game_Start came.
  EXPECT_EQ(One("  1:02 ShutdownGame:").word, EventWord::kShutdownGame);
}

TEST_F(ReaderTest, ACutLineIsSplitAtItsSecondStamp) {
  Feed("  0:00 InitGame: \\gamename\\baseq3");
  struct Case {
    const char* line;
    const char* cut;  // the text of the cut part
    EventWord after;  // the last event of the rest
  } cases[] = {
      {"  0:53 Item:   0:00 ------------------------------", "Item:", EventWord::kNone},
      {"  3:34 Kill: 1 2 7: Da  0:00 ------", "Kill: 1 2 7: Da", EventWord::kNone},
      {"277.5 Item: 1 ammo_0.0 ------", "Item: 1 ammo_", EventWord::kNone},
      {"  2:41 score: 10  ping: 0  client: 5 Bitterm  0:00 InitGame: \\mapname\\q3dm1",
       "score: 10  ping: 0  client: 5 Bitterm", EventWord::kInitGame},
      {"1337165097|Item: 2 amm1337165099|------", "Item: 2 amm", EventWord::kNone},
  };
  for (const auto& c : cases) {
    std::vector<Fed> events = Feed(c.line);
    ASSERT_GE(events.size(), 2u) << c.line;
    EXPECT_EQ(events.front().word, EventWord::kCutLine) << c.line;
    EXPECT_EQ(events.front().text, c.cut) << c.line;
    EXPECT_EQ(events.back().word, c.after) << c.line;
  }
  // Dashes and start words in the text of a line are no cut.
  for (const char* line :
       {"  1:00 say: A: ------ yes", "  1:00 say: A: 5 ------", "  1:00 say: A: 1:2 ------",
        "  1:00 say: A: InitGame: x", "  0:00 ------------------------------"}) {
    EXPECT_NE(One(line).word, EventWord::kCutLine) << line;
  }
}

TEST_F(ReaderTest, AutoTellsEachGamesRulesAndHintsOnceAtAForeignGame) {
  struct Case {
    const char* start;
    GameRules rules;
    bool urbanTerror;  // read by Urban Terror's own rules
  } cases[] = {
      {"  0:00 InitGame: \\gamename\\baseq3", GameRules::kClassic, false},
      {"0.0 InitGame: \\gamename\\osp", GameRules::kOsp, false},
      {"0.0 InitGame: \\gamename\\CPMA", GameRules::kOsp, false},
      {"  0:00 InitGame: \\gamename\\excessiveplus", GameRules::kOsp, false},
      {"1337165097|InitGame: \\com_gamename\\Quake3Arena\\gamename\\baseoa", GameRules::kOpenArena,
       false},
      {"0.0 InitGame: \\gamename\\baseq3", GameRules::kOsp, false},  // the stamp's form decides
      {"1337165097|InitGame: \\gamename\\TBQ", GameRules::kOpenArena, false},
      {"  0:00 InitGame: \\gamename\\q3urt43", GameRules::kUrbanTerror, true},
      {"  0:00 InitGame: \\gamename\\q3ut4", GameRules::kUrbanTerror, true},
      {"  0:00 InitGame: \\gamename\\Q3URT42", GameRules::kUrbanTerror, true},
      {"  0:00 InitGame: \\gamename\\defrag", GameRules::kDefrag, false},
      {"  0:00 InitGame: \\gamename\\baseq3", GameRules::kClassic, false},
  };
  for (const auto& c : cases) {
    Feed(c.start);
    EXPECT_EQ(reader_.rules(), c.rules) << c.start;
    EXPECT_EQ(reader_.urbanTerror(), c.urbanTerror) << c.start;
  }
  // One hint for each kind of foreign game: AUTO reads Urban Terror by its
  // own rules, so only Defrag is one.
  EXPECT_TRUE(reader_.TakeForeignHint());
  EXPECT_FALSE(reader_.TakeForeignHint());
  Feed("  0:00 InitGame: \\gamename\\defrag");
  Feed("  0:00 InitGame: \\gamename\\q3ut4");
  EXPECT_FALSE(reader_.TakeForeignHint());
  // A fixed dialect reads every game but a foreign one by its rules; an
  // Urban Terror game is foreign to it, and hinted at.
  Use(LogDialect::kCpma);
  Feed("  0:00 InitGame: \\gamename\\baseq3");
  EXPECT_EQ(reader_.rules(), GameRules::kOsp);
  Feed("  0:00 InitGame: \\gamename\\q3ut4");
  EXPECT_EQ(reader_.rules(), GameRules::kUrbanTerror);
  EXPECT_FALSE(reader_.urbanTerror());
  EXPECT_TRUE(reader_.TakeForeignHint());
  // URBANTERROR reads every game by Urban Terror's rules, whatever its name.
  Use(LogDialect::kUrbanTerror);
  for (const char* start : {"  0:00 InitGame: \\gamename\\q3ut4", "0.0 InitGame: \\gamename\\osp",
                            "  0:00 InitGame: \\g_gametype\\7"}) {
    Feed(start);
    EXPECT_TRUE(reader_.urbanTerror()) << start;
  }
  EXPECT_FALSE(reader_.TakeForeignHint());
}

// The fields that the store reads beyond the game model's: dates, accuracy
// and the kills and items of names the tables lack.
TEST_F(ReaderTest, EventsCarryTheDatesTheAccuracyAndForeignNames) {
  std::vector<LogEvent> events;
  auto feed = [&](const std::string& line) {
    stored_.push_back(line);
    reader_.Feed(stored_.back(), ++number_);
    events.clear();
    while (const LogEvent* event = reader_.Next()) events.push_back(*event);
    return events.back();
  };
  auto ymd = [](const LogDate& d) { return d.year * 10000 + d.month * 100 + d.day; };
  auto hms = [](const LogDate& d) { return d.hour * 10000 + d.minute * 100 + d.second; };
  feed("0.0 InitGame: \\gamename\\osp");
  LogDate osp = feed("0.0 ServerTime:\t20170621112856\t11:28:56 (21 Jun 2017)").date;
  ASSERT_TRUE(osp.valid);
  EXPECT_EQ(osp.form, LogDateForm::kServerTime);
  EXPECT_EQ(ymd(osp), 20170621);
  EXPECT_EQ(hms(osp), 112856);
  EXPECT_EQ(ymd(feed("  0:00 ServerTime: 20250225201641 20:16:41 (25 Feb 2025)").date), 20250225);
  const GameStartFields oa =
      feed("1337165097|InitGame: \\g_timestamp\\2012-05-16 12:18:03\\gamename\\baseoa").start;
  ASSERT_TRUE(oa.epoch.valid);  // 1337165097 is 2012-05-16 10:44:57 UTC
  EXPECT_EQ(oa.epoch.form, LogDateForm::kEpochPrefix);
  EXPECT_EQ(ymd(oa.epoch), 20120516);
  EXPECT_EQ(hms(oa.epoch), 104457);
  ASSERT_TRUE(oa.timestamp.valid);
  EXPECT_EQ(oa.timestamp.form, LogDateForm::kGTimestamp);
  EXPECT_EQ(oa.timestamp.hour, 12);
  // No date: too short, a month 13, a year before the servers.
  for (const char* line : {"  0:00 ServerTime: 2025022520164", "  0:00 ServerTime: 20251325201641",
                           "  0:00 ServerTime: 19800101000000"}) {
    EXPECT_FALSE(feed(line).date.valid) << line;
  }

  LogEvent event = feed(
      "961.9 Weapon_Stats: 1 MachineGun:1235:270:0:0 R.Launcher:76:19:13:7 Bad:x:1:2:3 "
      "Given:6005 Recvd:6279 Armor:210 Health:210");
  ASSERT_NE(event.weaponStats, nullptr);
  const WeaponStats& row = *event.weaponStats;
  EXPECT_EQ(row.client, 1);
  ASSERT_EQ(row.weaponCount, 2);
  EXPECT_EQ(row.weapons[1].weapon, "R.Launcher");
  EXPECT_EQ(row.weapons[1].shots, 76);
  EXPECT_EQ(row.weapons[1].hits, 19);
  EXPECT_EQ(row.weapons[1].kills, 13);
  EXPECT_EQ(row.weapons[1].deaths, 7);
  EXPECT_TRUE(row.hasDamage);
  EXPECT_EQ(row.given, 6005);
  EXPECT_EQ(row.received, 6279);
  EXPECT_EQ(row.armor + row.health, 420);
  event = feed("  1:13 Weapon_Stats: 6 Given:0 Recvd:5 Armor:0 Health:0");
  EXPECT_EQ(event.weaponStats->weaponCount, 0);
  EXPECT_EQ(event.weaponStats->received, 5);
  EXPECT_FALSE(feed("  1:14 Weapon_Stats: 7 MachineGun:1:1:0:0").weaponStats->hasDamage);

  // A kill carries its means as the log names it, whether the tables know it
  // or not; so does an item.
  struct KillCase {
    const char* line;
    int killer;
    const char* means;
  } kills[] = {
      {"1337165100|Kill: 5 2 24: Thz killed TT by MOD_CHAINGUN", 5, "MOD_CHAINGUN"},
      {"1337165101|Kill: 5 2 7: Thz killed TT by MOD_ROCKET_SPLASH", 5, "MOD_ROCKET_SPLASH"},
      {"  9:57 Kill: 1022 0 47: <world> killed [ACE] by UT_MOD_FLAG", 1022, "UT_MOD_FLAG"},
  };
  for (const KillCase& c : kills) {
    const KillFields kill = feed(c.line).kill;
    EXPECT_TRUE(kill.numbers) << c.line;
    EXPECT_EQ(kill.killer, c.killer) << c.line;
    EXPECT_EQ(kill.means, c.means) << c.line;
  }
  const ItemFields item = feed("  0:12 Item: 4 item_armor_jacket").item;
  EXPECT_EQ(item.client, 4);
  EXPECT_EQ(item.item, "item_armor_jacket");
}

// The classic reading gives the store the same fields, and the kill and chat
// times by the stamp's fixed columns.
TEST_F(ReaderTest, ClassicEventsCarryTheFieldsOfTheStore) {
  Use(LogDialect::kBaseq3);
  auto one = [&](const std::string& line) {
    stored_.push_back(line);
    reader_.Feed(stored_.back(), ++number_);
    return *reader_.Next();
  };
  std::string userinfo = "  0:00 ClientUserinfoChanged: 3 n\\^1Al\\t\\2\\model\\sarge/blue\\pad\\" +
                         std::string(260, 'x') + "\\id\\C7BA\\skill\\  2.00 ";
  const UserinfoFields info = one(userinfo).userinfo;
  EXPECT_EQ(info.client, 3);
  EXPECT_EQ(info.name, "^1Al");
  EXPECT_EQ(info.modelName, "sarge");
  EXPECT_EQ(info.skin, "blue");
  EXPECT_EQ(info.teamKey, 2);
  EXPECT_EQ(info.fullName, "^1Al");
  EXPECT_EQ(info.guid, "C7BA");  // past the 255 bytes that the classic rules read
  EXPECT_TRUE(info.isBot);
  EXPECT_EQ(info.skill, "2.00");
  EXPECT_EQ(one("  1:05 Kill: 1 2 7: a killed b by MOD_ROCKET").kill.time, 65);
  // Four digits of minutes: the columns read the first three.
  EXPECT_EQ(one("1101:28 Kill: 1 2 7: a killed b by MOD_ROCKET").kill.time, 6600);
  EXPECT_EQ(one("  1:05 say: 3 Ranger: gg: well").chat.afterNumber, "Ranger: gg: well");
  const ChatFields chat = one("  1:05 sayteam: Ranger: gg: well").chat;
  EXPECT_EQ(chat.time, 65);
  EXPECT_EQ(chat.name, "Ranger");
  EXPECT_EQ(chat.said, "gg: well");
  const TeamScoreFields score = one("  9:59 red:8  blue:5").teamScore;
  EXPECT_TRUE(score.numbers);
  EXPECT_EQ(score.red * 10 + score.blue, 85);
  const GuidFields guid = one("  0:00 ClientUserinfo: 2 \\ip\\10.0.0.1\\cl_guid\\02A0").guid;
  EXPECT_EQ(guid.client, 2);
  EXPECT_EQ(guid.guid, "02A0");
}

// Urban Terror's own lines, in the formats its servers write, as typed
// events with their fields; in a game of another kind they are no events.
TEST_F(ReaderTest, UrbanTerrorsOwnLinesAreTypedEvents) {
  struct Case {
    const char* line;
    EventWord word;
    int first, second, third;
    int value, weapon;
    const char* text;
    bool numbers;
  } cases[] = {
      {"  0:04 Hit: 1 0 2 21: A hit B in the Torso", EventWord::kHit, 1, 0, -1, 2, 21, "Torso",
       true},
      {"  0:04 Hit: 3 12 9 14: Some one hit Other in the Right Upper Leg", EventWord::kHit, 3, 12,
       -1, 9, 14, "Right Upper Leg", true},
      {"  0:04 Hit: 1 0 x 21: A hit B in the Head", EventWord::kHit, -1, -1, -1, 0, 0, "Head",
       false},
      {"  2:22 Assist: 0 2 1: [ACE] assisted omril321 to kill DANIELK", EventWord::kAssist, 0, 2, 1,
       0, 0, "", true},
      {"  1:35 Flag: 0 2: team_CTF_blueflag", EventWord::kFlag, 0, -1, -1, 2, 0,
       "team_CTF_blueflag", true},
      {"  1:56 Flag: 3 0: team_CTF_redflag", EventWord::kFlag, 3, -1, -1, 0, 0, "team_CTF_redflag",
       true},
      {"  1:35 FlagCaptureTime: 0: 14288", EventWord::kFlagCaptureTime, 0, -1, -1, 14288, 0, "",
       true},
      {"  6:20 Flag Return: BLUE", EventWord::kFlagReturn, -1, -1, -1, 0, 0, "BLUE", false},
      {"  0:34 InitRound: \\g_gametype\\4\\mapname\\ut4_abbey", EventWord::kInitRound, -1, -1, -1,
       0, 0, "", false},
      {"  2:10 SurvivorWinner: Red", EventWord::kSurvivorWinner, -1, -1, -1, 0, 0, "Red", false},
      {"  2:10 SurvivorWinner: 4", EventWord::kSurvivorWinner, 4, -1, -1, 0, 0, "4", true},
      {"  1:00 Bomb was planted by 3", EventWord::kBomb, 3, -1, -1, 0, 0, "planted", true},
      {"  1:05 Bomb was defused by 2!", EventWord::kBomb, 2, -1, -1, 0, 0, "defused", true},
      {"  0:10 Bombholder is 5", EventWord::kBomb, 5, -1, -1, 0, 0, "holder", true},
      {"  0:20 Bomb has been collected by 5", EventWord::kBomb, 5, -1, -1, 0, 0, "collected", true},
      {"  0:30 Bomb was tossed by 5", EventWord::kBomb, 5, -1, -1, 0, 0, "tossed", true},
      {"  1:40 Pop!", EventWord::kBomb, -1, -1, -1, 0, 0, "exploded", true},
      {"  0:50 Freeze: 0 1 19: A froze B by UT_MOD_LR300", EventWord::kFreeze, 0, 1, -1, 0, 19,
       "UT_MOD_LR300", true},
      {"  0:55 ThawOutFinished: 2 1: C thawed out B", EventWord::kThaw, 2, 1, -1, 0, 0, "", true},
      {"  0:01 AccountValidated: 0 - someone - 0 - \"basic\"", EventWord::kAccountValidated, 0, -1,
       -1, 0, 0, "someone", true},
  };
  for (const char* start : {"  0:00 InitGame: \\g_gametype\\7\\gamename\\q3urt43",
                            "  0:00 InitGame: \\g_gametype\\0\\gamename\\baseq3"}) {
    const bool urbanTerror = std::string_view(start).find("q3urt") != std::string_view::npos;
    Feed(start);
    for (const auto& c : cases) {
      stored_.push_back(c.line);
      reader_.Feed(stored_.back(), ++number_);
      const LogEvent* event = reader_.Next();
      ASSERT_NE(event, nullptr);
      if (!urbanTerror) {
        EXPECT_EQ(event->word, EventWord::kNone) << c.line;
        continue;
      }
      EXPECT_EQ(event->word, c.word) << c.line;
      EXPECT_TRUE(event->urbanTerror) << c.line;
      const UrbanTerrorFields& f = event->urt;
      EXPECT_EQ(f.numbers, c.numbers) << c.line;
      if (c.numbers) {
        EXPECT_EQ(f.first, c.first) << c.line;
        EXPECT_EQ(f.second, c.second) << c.line;
        EXPECT_EQ(f.third, c.third) << c.line;
        EXPECT_EQ(f.value, c.value) << c.line;
        EXPECT_EQ(f.weapon, c.weapon) << c.line;
      }
      EXPECT_EQ(f.text, c.text) << c.line;
    }
  }
  // The classic reading knows none of them.
  Use(LogDialect::kBaseq3);
  Feed("  0:00 InitGame: \\g_gametype\\7\\gamename\\q3urt43");
  EXPECT_EQ(Feed("  2:22 Assist: 0 2 1: a assisted b to kill c")[0].word, EventWord::kNone);
}

// The start line's whole g_gametype number, which Urban Terror's modes need
// beyond its first digit.
TEST_F(ReaderTest, TheStartLineGivesTheWholeGameTypeNumber) {
  struct Case {
    const char* start;
    char gameType;
    int mode;
  } cases[] = {
      {"  0:00 InitGame: \\g_gametype\\11\\gamename\\q3urt43", '1', 11},
      {"  0:00 InitGame: \\g_gametype\\4\\mapname\\x", '4', 4},
      {"  0:00 InitGame: \\g_gametype\\\\mapname\\x", '\\', -1},
      {"  0:00 InitGame: \\mapname\\x", 'm', -1},
      {"  0:00 InitGame: \\g_gametype\\-2", '-', -1},
  };
  for (const auto& c : cases) {
    stored_.push_back(c.start);
    reader_.Feed(stored_.back(), ++number_);
    const LogEvent* event = nullptr;
    while (const LogEvent* next = reader_.Next()) event = next;
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->start.gameType, c.gameType) << c.start;
    EXPECT_EQ(event->start.mode, c.mode) << c.start;
  }
}

}  // namespace
}  // namespace zrp
