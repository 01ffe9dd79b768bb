#include "store/store_sink.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "dialect/dialect_reader.h"
#include "model/tables.h"
#include "test_support.h"

namespace zrp::store {
namespace {

class StoreSinkTest : public testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    sink = std::make_unique<StoreSink>(std::make_unique<Store>("STORE.DB"));
    ResetGame(game);
  }
  // Hands the events of `line` to the sink as the classic reading's loop
  // would.
  void Feed(std::string_view line) {
    ++game.lineNumber;
    reader.Feed(line, game.lineNumber);
    while (const LogEvent* event = reader.Next()) sink->Collect(game, *event);
  }
  const GameExtras& extras() const { return sink->extras(); }

  GameRecord game;
  std::unique_ptr<StoreSink> sink;
  DialectReader reader{LogDialect::kBaseq3};
};

// The source's name ends the text, so one string comparison checks both the date and where it came
// from.
std::string DateText(const std::optional<GameDate>& date) {
  if (!date) return "none";
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %s", date->year, date->month,
                date->day, date->hour, date->minute, date->second, DateSourceName(date->source));
  return text;
}

TEST_F(StoreSinkTest, DatesComeFromServerTimeLinesAndTimestampKeys) {
  struct Case {
    std::vector<std::string_view> lines;
    std::string date;
  };
  const Case cases[] = {
      // e+ writes blanks, OSP a TAB; the first date of a game wins.
      {{"  0:00 InitGame: \\mapname\\q3dm6",
        "  0:00 ServerTime: 20250225201641 20:16:41 (25 Feb 2025)",
        "  9:00 ServerTime: 20250225203000 20:30:00 (25 Feb 2025)"},
       "2025-02-25 20:16:41 ServerTime"},
      {{"  0:00 ServerTime:\t20130517180151\t18:01:51 (17 May 2013)"},
       "2013-05-17 18:01:51 ServerTime"},
      {{"  0:00 InitGame: \\g_timestamp\\2012-06-17 06:45:24\\mapname\\ps9ctf"},
       "2012-06-17 06:45:24 g_timestamp"},
      // Not a date: too short, letters, a month 13.
      {{"  0:00 ServerTime: 2025022520"}, "none"},
      {{"  0:00 ServerTime: 2025O225201641"}, "none"},
      {{"  0:00 ServerTime: 20251325201641"}, "none"},
      {{"  0:00 InitGame: \\g_timestamp\\yesterday\\mapname\\x"}, "none"},
  };
  for (const Case& c : cases) {
    sink->GameDropped();
    for (std::string_view line : c.lines) Feed(line);
    EXPECT_EQ(DateText(extras().date), c.date) << c.lines.front();
  }
}

TEST_F(StoreSinkTest, AGameWithoutADateIsDatedByTheRunClockBackFromItsEnd) {
  // 600 seconds before 14:07 is 13:57. The clock is known to the minute, so the seconds start from
  // 0.
  EXPECT_EQ(DateText(RunClockDate(LocalTime{2002, 12, 5, 14, 7}, 600)), "2002-12-05 13:57:00 run");
  // 3601 seconds are one hour and one second: from 00:05:00 this goes back past midnight, into the
  // previous month and year.
  EXPECT_EQ(DateText(RunClockDate(LocalTime{2003, 1, 1, 0, 5}, 3601)), "2002-12-31 23:04:59 run");
  // One second before March 1 falls on February 29, as 2024 is a leap year.
  EXPECT_EQ(DateText(RunClockDate(LocalTime{2024, 3, 1, 0, 0}, 1)), "2024-02-29 23:59:59 run");
}

// A live log's games keep the clock's date while the games read after them
// last ten minutes at most; a log that is not live dates none.
TEST_F(StoreSinkTest, TheRunsClockDatesOnlyTheGamesOfALiveLogReadSoonAfterTheirEnd) {
  struct Case {
    bool live;
    std::vector<std::uint32_t> seconds;  // each game's length, in the order read
    std::vector<std::string> stored;     // date|date_source|date_approximate of each
  };
  const Case cases[] = {
      {true,
       {300, 400, 300},
       {"-|late|0", "2026-12-24 21:23:20|run|1", "2026-12-24 21:25:00|run|1"}},
      {true, {700}, {"2026-12-24 21:18:20|run|1"}},  // the last game: its end was just read
      {true, {60, 600}, {"2026-12-24 21:29:00|run|1", "2026-12-24 21:20:00|run|1"}},
      {true, {60, 601}, {"-|late|0", "2026-12-24 21:19:59|run|1"}},
      {false, {300, 60}, {"-|late|0", "-|late|0"}},
  };
  const LocalTime now{2026, 12, 24, 21, 30};
  int n = 0;
  for (const Case& c : cases) {
    const std::string file = "DATES" + std::to_string(++n) + ".DB";
    StoreSink dates(std::make_unique<Store>(file));
    dates.SetLiveClock(c.live);
    std::uint32_t number = 0;
    for (std::uint32_t seconds : c.seconds) {
      ResetGame(game);
      game.startTime = 100;
      game.endTime = 100 + seconds;
      dates.GameStored(game, ++number, now);
    }
    dates.store().Commit();
    Statement rows(dates.store().db(),
                   "SELECT coalesce(date, '-') || '|' || date_source || '|' || date_approximate "
                   "FROM games ORDER BY game_number");
    std::vector<std::string> stored;
    while (rows.Step()) stored.push_back(rows.Text(0));
    EXPECT_EQ(stored, c.stored) << file;
  }
}

TEST_F(StoreSinkTest, KillsAreEventsWithTimesAndTeamsWhenTheModelCountsThem) {
  // The teams are set in the record directly, because Tap copies them from there and not from the
  // kill line.
  game.players[2].team = 1;
  game.players[3].team = 2;
  Feed("  1:05 Kill: 2 3 6: A killed B by MOD_ROCKET");
  Feed("  1:06 Kill: 1022 3 22: <world> killed B by MOD_TRIGGER_HURT");
  Feed("  1:07 Kill: 3 3 7: B killed B by MOD_ROCKET_SPLASH");
  // The blank in "MOD_LIGHTNING 6" makes it neither a name of the tables nor an identifier, so it
  // is not kept as a foreign name either.
  Feed("  1:08 Kill: 2 3 11: A killed B by MOD_LIGHTNING 6");  // not counted by the model
  // The killer's name holds " by "; the means must be read after the last one.
  Feed("  1:09 Kill: 2 3 11: A by name killed B by MOD_SHOTGUN");
  // Five lines were fed and one refused.
  ASSERT_EQ(extras().kills.size(), 4u);
  const KillEvent& first = extras().kills[0];
  // The stamp 1:05 is 65 seconds.
  EXPECT_EQ(first.time, 65);
  EXPECT_EQ(first.killer, 2);
  EXPECT_EQ(first.victim, 3);
  EXPECT_EQ(ModTable(first.mod).identifier, "MOD_ROCKET");
  EXPECT_EQ(first.killerTeam, 1);
  EXPECT_EQ(first.victimTeam, 2);
  EXPECT_EQ(extras().kills[1].killer, 1022);
  // The world is no player slot, so the team keeps its default of -1.
  EXPECT_EQ(extras().kills[1].killerTeam, -1);
  EXPECT_EQ(ModTable(extras().kills[2].mod).identifier, "MOD_ROCKET_SPLASH");
  EXPECT_EQ(ModTable(extras().kills[3].mod).identifier, "MOD_SHOTGUN");
  sink->GameDropped();
  EXPECT_TRUE(extras().kills.empty());
  // A game that never ends keeps a bounded number of events.
  for (std::size_t i = 0; i < GameExtras::kMaxKills + 5; ++i) {
    Feed("  1:05 Kill: 2 3 6: A killed B by MOD_ROCKET");
  }
  // The five kills past the limit are left out.
  EXPECT_EQ(extras().kills.size(), GameExtras::kMaxKills);
}

TEST_F(StoreSinkTest, ForeignMeansAndItemsAreKeptUnderTheirNames) {
  Feed("  1:00 Kill: 2 3 24: A killed B by MOD_CHAINGUN");
  Feed("  1:01 Kill: 3 2 24: B killed A by MOD_CHAINGUN");
  Feed("  1:02 Kill: 2 3 6: A killed B by MOD_ROCKET");
  Feed("  1:03 Kill: 3 3 24: B killed B by MOD_SWITCHTEAM");
  Feed("  1:04 Kill: 1022 2 47: <world> killed A by UT_MOD_FLAG");
  Feed("  1:05 Kill: 2 3 11: A killed B by MOD_NOT_AN<b>ID");  // no identifier: not kept
  Feed("  1:06 Item: 2 weapon_hackgun");
  Feed("  1:07 Item: 2 weapon_hackgun");
  Feed("  1:08 Item: 3 weapon_heavenHack");
  Feed("  1:09 Item: 2 weapon_shotgun");   // the tables know it
  Feed("  1:10 Item: 77 weapon_hackgun");  // no player slot
  Feed("  1:11 Item: 2 ammo_0.0 ------------------------------------------------------------");
  const GameExtras& e = extras();
  EXPECT_EQ(e.foreignMods.names(),
            (std::vector<std::string>{"MOD_CHAINGUN", "MOD_SWITCHTEAM", "UT_MOD_FLAG"}));
  EXPECT_EQ(e.foreignItems.names(),
            (std::vector<std::string>{"weapon_hackgun", "weapon_heavenHack"}));
  ASSERT_EQ(e.kills.size(), 5u);
  EXPECT_EQ(e.kills[0].foreign, 1);
  EXPECT_EQ(e.kills[0].mod, 0);
  EXPECT_EQ(e.kills[2].foreign, 0);
  EXPECT_EQ(e.kills[3].foreign, 2);
  EXPECT_EQ(e.kills[4].foreign, 3);
  // Counted as the kill parser counts a means that kills.
  auto counts = [&](const std::vector<ForeignCount>& list, std::int32_t slot, int name) {
    for (const ForeignCount& c : list) {
      if (c.slot == slot && c.name == name) return c.counts;
    }
    return std::array<std::int32_t, 3>{-1, -1, -1};
  };
  EXPECT_EQ(counts(e.modCounts, 2, 0), (std::array<std::int32_t, 3>{1, 1, 0}));
  EXPECT_EQ(counts(e.modCounts, 3, 0), (std::array<std::int32_t, 3>{1, 1, 0}));
  EXPECT_EQ(counts(e.modCounts, 3, 1), (std::array<std::int32_t, 3>{0, 0, 1}));
  EXPECT_EQ(counts(e.modCounts, 2, 2), (std::array<std::int32_t, 3>{0, 1, 0}));
  EXPECT_EQ(counts(e.itemCounts, 2, 0)[0], 2);
  EXPECT_EQ(counts(e.itemCounts, 3, 1)[0], 1);
  EXPECT_EQ(e.itemCounts.size(), 2u);
  // Game_Start drops the warm-up's counts; a dropped game drops the names.
  Feed("  2:00 Game_Start:");
  LogEvent start;
  start.word = EventWord::kGameStart;
  sink->Collect(game, start);
  EXPECT_TRUE(extras().modCounts.empty() && extras().itemCounts.empty() && extras().kills.empty());
  sink->GameDropped();
  EXPECT_TRUE(extras().foreignMods.names().empty());
  // A hostile log cannot grow the names without bound.
  for (int i = 0; i < 100; ++i) Feed("  1:06 Item: 2 weapon_x" + std::to_string(i));
  EXPECT_EQ(extras().foreignItems.names().size(), ForeignNames::kMax);
  Feed("  1:06 Item: 2 weapon_" + std::string(ForeignNames::kMaxLength, 'y'));
  EXPECT_EQ(extras().foreignItems.names().size(), ForeignNames::kMax);
}

// The public chat lines, as the chat page has them: the speaker by the
// longest name of a player of the game that the line starts with (names may
// hold ": "; some mods put a number in front), else up to the first ": ";
// team lines marked; nothing without KeepChat; the game's lines go with it.
TEST_F(StoreSinkTest, ChatLinesKeepTheirSpeakerTextTimeAndTeam) {
  auto say = [&](std::string_view line, EventWord word) {
    if (word != EventWord::kGameStart) return Feed(line);
    // The classic reading knows no Game_Start: the event of another dialect.
    ++game.lineNumber;
    LogEvent event;
    event.word = word;
    sink->Collect(game, event);
  };
  Feed("  0:00 ClientUserinfoChanged: 0 n\\^1Al: Ice\\t\\1");
  Feed("  0:00 ClientUserinfoChanged: 1 n\\^1Al\\t\\2");
  Feed("  0:00 ClientUserinfoChanged: 2 n\\Ranger\\t\\0");
  say("  1:04 say: Ranger: not kept", EventWord::kSay);
  EXPECT_TRUE(extras().chat.empty());
  sink->KeepChat(true);
  say("  1:05 say: Ranger: gg <b>&amp;", EventWord::kSay);
  say("  1:06 sayteam: ^1Al: Ice: ^2go: go", EventWord::kSayTeam);
  say("  1:07 say: ^1Al: hi", EventWord::kSay);
  say("  1:08 say: 3 Ranger: from a mod", EventWord::kSay);
  say("  1:09 say: Nobody: x'); DROP TABLE chat; --", EventWord::kSay);
  say("  1:10 say: no colon at all", EventWord::kSay);
  struct Want {
    int time, slot;
    bool team;
    std::string_view name, text;
  };
  const Want want[] = {
      {65, 2, false, "Ranger", "gg <b>&amp;"},
      {66, 0, true, "^1Al: Ice", "^2go: go"},
      {67, 1, false, "^1Al", "hi"},
      {68, 2, false, "Ranger", "from a mod"},
      {69, -1, false, "Nobody", "x'); DROP TABLE chat; --"},
      {70, -1, false, "", "no colon at all"},
  };
  ASSERT_EQ(extras().chat.size(), std::size(want));
  for (std::size_t i = 0; i < std::size(want); ++i) {
    const ChatEvent& got = extras().chat[i];
    SCOPED_TRACE(want[i].text);
    EXPECT_EQ(got.time, want[i].time);
    EXPECT_EQ(got.slot, want[i].slot);
    EXPECT_EQ(got.team, want[i].team);
    EXPECT_EQ(got.name.view(), want[i].name);
    EXPECT_EQ(got.text.view(), want[i].text);
  }
  // A warm-up's end keeps the chat (the chat page keeps it too); a dropped
  // game takes its chat along; a game that never ends keeps a bounded number.
  say("  1:11 Game_Start:", EventWord::kGameStart);
  EXPECT_EQ(extras().chat.size(), std::size(want));
  sink->GameDropped();
  EXPECT_TRUE(extras().chat.empty());
  for (std::size_t i = 0; i < GameExtras::kMaxChat + 3; ++i)
    say("  2:00 say: A: b", EventWord::kSay);
  EXPECT_EQ(extras().chat.size(), GameExtras::kMaxChat);
}

TEST_F(StoreSinkTest, IdentitiesComeFromUserinfoAndStayWithThePlayerWhoLeft) {
  Feed(
      "  0:00 ClientUserinfoChanged: 0 n\\^1Alien ^2Surfer ^3Girl of "
      "Mars\\t\\1\\model\\ayumi/red\\id\\C7BA");
  Feed("  0:00 ClientUserinfoChanged: 1 n\\Ranger\\t\\0\\model\\ranger\\skill\\    2.00\\tt\\0");
  Feed("  0:00 ClientUserinfo: 2 \\ip\\10.0.0.1\\name\\[ACE]\\cl_guid\\02A0\\weapmode\\0");
  Feed("  0:10 ClientConnect: 3 \\ip\\192.168.5.129\\guid\\E+77\\tld\\");
  Feed("  0:20 ClientUserinfoChanged: 4 n\\id\\t\\0\\model\\sarge");  // a player named "id"
  Feed("  0:30 ClientDisconnect: 0");
  EXPECT_EQ(extras().identities[0].fullName.view(), "^1Alien ^2Surfer ^3Girl of Mars");
  EXPECT_EQ(extras().identities[0].guid.view(), "C7BA");
  EXPECT_TRUE(extras().identities[1].isBot);
  EXPECT_EQ(extras().identities[1].skill.view(), "2.00");
  EXPECT_EQ(extras().identities[2].guid.view(), "02A0");
  EXPECT_EQ(extras().identities[3].guid.view(), "E+77");
  EXPECT_EQ(extras().identities[4].guid.view(), "");
  // Someone new in the slot of the one who left.
  Feed("  0:40 ClientUserinfoChanged: 0 n\\Newcomer\\t\\0\\model\\visor");
  EXPECT_EQ(extras().identities[0].fullName.view(), "Newcomer");
  EXPECT_EQ(extras().identities[0].guid.view(), "");
}

// What an Urban Terror game keeps beyond baseq3's lines, fed as AUTO reads
// it: hits by region and weapon, assists, rounds only in a mode that plays
// them, flag, bomb and Freeze Tag events, capture times and the account.
TEST_F(StoreSinkTest, UrbanTerrorsOwnEventsAreKept) {
  reader = DialectReader(LogDialect::kAuto);
  Feed("  0:00 InitGame: \\g_gametype\\4\\mapname\\ut4_abbey\\gamename\\q3urt43");
  Feed("  0:00 ClientUserinfo: 0 \\ip\\192.168.101.8:27960\\name\\A\\cl_guid\\0976");
  Feed("  0:01 AccountValidated: 0 - acct - 0 - \"basic\"");
  Feed("  0:02 InitRound: \\g_gametype\\4\\mapname\\ut4_abbey");
  Feed("  0:04 Hit: 1 0 0 21: A hit B in the Head");
  Feed("  0:04 Hit: 1 0 0 21: A hit B in the Head");
  Feed("  0:05 Hit: 1 0 2 21: A hit B in the Torso");
  Feed("  0:05 Hit: 1 2 2 14: C hit B in the Torso");
  Feed("  0:06 Kill: 0 1 20: A killed B by UT_MOD_G36");
  Feed("  0:06 Assist: 2 0 1: C assisted A to kill B");
  Feed("  1:00 SurvivorWinner: Red");
  Feed("  1:05 InitRound: \\g_gametype\\4\\mapname\\ut4_abbey");
  Feed("  1:10 Bombholder is 2");
  Feed("  1:30 Bomb was planted by 2");
  Feed("  1:40 Pop!");
  Feed("  1:50 Freeze: 0 1 19: A froze B by UT_MOD_LR300");
  Feed("  1:55 ThawOutFinished: 2 1: C thawed out B");
  Feed("  2:00 SurvivorWinner: Blue");
  Feed("  2:05 InitRound: \\g_gametype\\4\\mapname\\ut4_abbey");
  const GameExtras& e = extras();
  EXPECT_EQ(e.identities[0].account.view(), "acct");
  EXPECT_EQ(e.identities[0].guid.view(), "0976");
  ASSERT_EQ(e.hits.size(), 3u);
  EXPECT_EQ(e.hits[0].attacker, 0);
  EXPECT_EQ(e.hits[0].victim, 1);
  EXPECT_EQ(e.hits[0].region.view(), "Head");
  EXPECT_EQ(e.hits[0].weapon, 21);
  EXPECT_EQ(e.hits[0].hits, 2);
  EXPECT_EQ(e.hits[2].attacker, 2);
  ASSERT_EQ(e.assists.size(), 1u);
  EXPECT_EQ(e.assists[0].assister, 2);
  EXPECT_EQ(e.assists[0].killer, 0);
  EXPECT_EQ(e.assists[0].victim, 1);
  EXPECT_EQ(e.assists[0].time, 6);
  ASSERT_EQ(e.rounds.size(), 3u);
  EXPECT_EQ(e.rounds[0].start, 2);
  EXPECT_EQ(e.rounds[0].end, 60);
  EXPECT_EQ(e.rounds[0].winner.view(), "Red");
  EXPECT_EQ(e.rounds[1].winner.view(), "Blue");
  EXPECT_FALSE(e.rounds[2].end.has_value());
  std::vector<std::string> objectives;
  for (const ObjectiveEvent& o : e.objectives) {
    objectives.push_back(std::to_string(o.time) + " " + std::string(o.kind) + " " +
                         std::string(o.action) + " " + std::to_string(o.slot) + " " +
                         std::to_string(o.other) + " " + std::string(o.target.view()));
  }
  EXPECT_EQ(objectives, (std::vector<std::string>{
                            "70 bomb holder 2 -1 ",
                            "90 bomb planted 2 -1 ",
                            "100 bomb exploded -1 -1 ",
                            "110 freeze frozen 0 1 UT_MOD_LR300",
                            "115 thaw thawed 2 1 ",
                        }));

  // A CTF game: its one InitRound is no round; a flag's take is its Item line.
  sink->GameDropped();
  Feed("  0:00 InitGame: \\g_gametype\\7\\mapname\\ut4_abbey\\gamename\\q3urt43");
  game.isCTF = true;
  Feed("  0:01 InitRound: \\g_gametype\\7\\mapname\\ut4_abbey");
  Feed("  1:20 Item: 0 team_CTF_redflag");
  Feed("  1:35 Flag: 0 2: team_CTF_blueflag");
  Feed("  1:35 FlagCaptureTime: 0: 14288");
  Feed("  1:40 Flag: 1 0: team_CTF_blueflag");
  Feed("  1:41 Flag: 3 1: team_CTF_blueflag");
  Feed("  6:20 Flag Return: BLUE");
  Feed("  6:21 SurvivorWinner: Red");
  EXPECT_TRUE(extras().rounds.empty());
  objectives.clear();
  for (const ObjectiveEvent& o : extras().objectives) {
    objectives.push_back(std::string(o.action) + " " + std::to_string(o.slot) + " " +
                         std::string(o.target.view()));
  }
  EXPECT_EQ(objectives, (std::vector<std::string>{
                            "taken 0 team_CTF_redflag",
                            "captured 0 team_CTF_blueflag",
                            "dropped 1 team_CTF_blueflag",
                            "returned 3 team_CTF_blueflag",
                            "returned -1 BLUE",
                        }));
  ASSERT_EQ(extras().captureTimes.size(), 1u);
  EXPECT_EQ(extras().captureTimes[0].milliseconds, 14288);
  EXPECT_EQ(extras().captureTimes[0].time, 95);
}

TEST_F(StoreSinkTest, AccuracyLinesGiveWeaponRowsAndDamage) {
  Feed(
      "  1:40 Weapon_Stats: 0 Machinegun:86:42:0:0 R.Launcher:10:4:1:0 Bad:x:1:2:3 "
      "Given:636 Recvd:673 Armor:0 Health:92");
  Feed("  1:41 Weapon_Stats: 6 Given:0 Recvd:5 Armor:0 Health:0");
  Feed("  1:42 Weapon_Stats: 77 Given:1 Recvd:1 Armor:1 Health:1");
  ASSERT_EQ(extras().accuracy.size(), 2u);
  EXPECT_EQ(extras().accuracy[0].weapon.view(), "Machinegun");
  EXPECT_EQ(extras().accuracy[0].shots, 86);
  EXPECT_EQ(extras().accuracy[0].hits, 42);
  EXPECT_EQ(extras().accuracy[1].weapon.view(), "R.Launcher");
  EXPECT_EQ(extras().accuracy[1].kills, 1);
  ASSERT_TRUE(extras().damage[0]);
  EXPECT_EQ(extras().damage[0]->given, 636);
  EXPECT_EQ(extras().damage[0]->received, 673);
  EXPECT_EQ(extras().damage[0]->health, 92);
  ASSERT_TRUE(extras().damage[6]);
  EXPECT_EQ(extras().damage[6]->received, 5);
}

// Every other dialect ends the open game at a start line itself: the dates
// and accuracy lines before a start line are no game's. A start line's Unix
// prefix dates its game before its g_timestamp; the part of a line cut short
// still tells who is who.
TEST_F(StoreSinkTest, OtherDialectsDateAndRateEachGameFromItsStartLine) {
  DialectReader auto_{LogDialect::kAuto};
  auto feed = [&](std::string_view line) {
    ++game.lineNumber;
    auto_.Feed(line, game.lineNumber);
    while (const LogEvent* event = auto_.Next()) sink->Collect(game, *event);
  };
  feed("0.0 ServerTime:\t20170621112856\t11:28:56 (21 Jun 2017)");
  feed("1.0 Weapon_Stats: 1 MachineGun:10:5:0:0 Given:1 Recvd:2 Armor:0 Health:0");
  feed("2.0 InitGame: \\gamename\\osp\\g_gametype\\0");
  EXPECT_EQ(DateText(extras().date), "none");
  EXPECT_TRUE(extras().accuracy.empty());
  EXPECT_FALSE(extras().damage[1]);
  feed("3.0 ServerTime:\t20170621113000\t11:30:00 (21 Jun 2017)");
  feed("9.0 Weapon_Stats: 1 MachineGun:10:5:0:0 Shotgun:x:1:0:0 Given:1 Recvd:2 Armor:0 Health:0");
  feed("9.1 Weapon_Stats: 60 MachineGun:10:5:0:0 Given:1 Recvd:2 Armor:0 Health:0");  // no slot
  EXPECT_EQ(DateText(extras().date), "2017-06-21 11:30:00 ServerTime");
  ASSERT_EQ(extras().accuracy.size(), 1u);
  EXPECT_EQ(extras().accuracy[0].slot, 1);
  ASSERT_TRUE(extras().damage[1]);
  EXPECT_EQ(extras().damage[1]->received, 2);

  sink->GameDropped();
  feed("1337165097|InitGame: \\g_timestamp\\2012-05-16 12:18:03\\gamename\\baseoa");
  EXPECT_EQ(DateText(extras().date), "2012-05-16 10:44:57 epoch");
  feed("1337165098|ClientUserinfoChanged: 2 n\\Cut\\t\\0 1337165099|InitGame: \\gamename\\baseoa");
  EXPECT_EQ(extras().identities[2].fullName.view(), "Cut");
}

TEST_F(StoreSinkTest, TeamScoresAndTheLinesOfTheGame) {
  Feed("  0:00 ------------------------------------------------------------");
  Feed("  0:00 InitGame: \\mapname\\q3ctf1\\g_gametype\\4");
  Feed("  9:59 red:8  blue:5");
  EXPECT_EQ(extras().redScore, 8);
  EXPECT_EQ(extras().blueScore, 5);
  EXPECT_EQ(extras().firstLine, 2);
  Feed("  9:59 red:x  blue:5");
  // The "x" is no number, so the pair read before stays as it was.
  EXPECT_EQ(extras().redScore, 8);
}

}  // namespace
}  // namespace zrp::store
