// Players who reconnect during a game, through the store and the modern
// site: the slots one person held are one player of the game (the same
// GUID; without one, the same name; a GUID that two clients hold at once is
// nobody's), a slot taken again after a disconnect starts its own time, and
// a disconnect of an unused slot makes nobody.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "site/rating.h"
#include "store/sqlite_db.h"
#include "store_test_support.h"
#include "test_support.h"

namespace zrp {
namespace {

namespace fs = std::filesystem;
using store::SqliteDb;
using testing::One;
using testing::ReadHostFile;
using testing::Rows;
using testing::RunProgram;
using testing::TextLines;

// Game 1: Alpha (GUID AAAA) leaves slot 0 at 1:00 and comes back in slot 2
// under another name; Delta leaves slot 3, which Echo takes at 2:00; slot 7
// is only named by a disconnect line. Game 2: Foxtrot, without a GUID,
// reconnects from slot 0 to slot 1. Game 3: Hotel and India play at the same
// time with one GUID (two copies of one installation).
std::string Log() {
  return TextLines({
      "  0:00 ------------------------------------------------------------",
      "  0:00 InitGame: \\sv_hostname\\Persons\\g_gametype\\0\\fraglimit\\20\\mapname\\q3dm17",
      "  0:00 ClientDisconnect: 7",
      "  0:01 ClientConnect: 0",
      "  0:01 ClientUserinfoChanged: 0 n\\Alpha\\t\\0\\model\\sarge\\id\\AAAA",
      "  0:01 ClientBegin: 0",
      "  0:02 ClientConnect: 1",
      "  0:02 ClientUserinfoChanged: 1 n\\Bravo\\t\\0\\model\\visor\\id\\BBBB",
      "  0:02 ClientBegin: 1",
      "  0:05 ClientConnect: 3",
      "  0:05 ClientUserinfoChanged: 3 n\\Delta\\t\\0\\model\\ranger",
      "  0:05 ClientBegin: 3",
      "  0:30 Kill: 0 1 10: Alpha killed Bravo by MOD_RAILGUN",
      "  0:40 Kill: 1 0 10: Bravo killed Alpha by MOD_RAILGUN",
      "  0:50 ClientDisconnect: 3",
      "  1:00 ClientDisconnect: 0",
      "  1:10 ClientConnect: 2",
      "  1:10 ClientUserinfoChanged: 2 n\\Alpha^1x\\t\\0\\model\\sarge\\id\\AAAA",
      "  1:10 ClientBegin: 2",
      "  2:00 ClientConnect: 3",
      "  2:00 ClientUserinfoChanged: 3 n\\Echo\\t\\0\\model\\ranger",
      "  2:00 ClientBegin: 3",
      "  2:30 Kill: 2 1 10: Alpha^1x killed Bravo by MOD_RAILGUN",
      "  3:00 Kill: 2 1 10: Alpha^1x killed Bravo by MOD_RAILGUN",
      "  3:30 Kill: 3 1 10: Echo killed Bravo by MOD_RAILGUN",
      "  5:00 Exit: Timelimit hit.",
      "  5:00 ShutdownGame:",
      "  0:00 ------------------------------------------------------------",
      "  0:00 InitGame: \\sv_hostname\\Persons\\g_gametype\\0\\fraglimit\\20\\mapname\\q3dm6",
      "  0:01 ClientConnect: 0",
      "  0:01 ClientUserinfoChanged: 0 n\\Foxtrot\\t\\0\\model\\sarge",
      "  0:01 ClientBegin: 0",
      "  0:02 ClientConnect: 2",
      "  0:02 ClientUserinfoChanged: 2 n\\Golf\\t\\0\\model\\visor",
      "  0:02 ClientBegin: 2",
      "  0:30 Kill: 0 2 10: Foxtrot killed Golf by MOD_RAILGUN",
      "  1:00 Kill: 0 2 10: Foxtrot killed Golf by MOD_RAILGUN",
      "  2:00 ClientDisconnect: 0",
      "  2:10 ClientConnect: 1",
      "  2:10 ClientUserinfoChanged: 1 n\\Foxtrot\\t\\0\\model\\sarge",
      "  2:10 ClientBegin: 1",
      "  3:00 Kill: 1 2 10: Foxtrot killed Golf by MOD_RAILGUN",
      "  3:30 Kill: 2 1 10: Golf killed Foxtrot by MOD_RAILGUN",
      "  5:00 Exit: Timelimit hit.",
      "  5:00 ShutdownGame:",
      "  0:00 ------------------------------------------------------------",
      "  0:00 InitGame: \\sv_hostname\\Persons\\g_gametype\\0\\fraglimit\\20\\mapname\\q3dm7",
      "  0:01 ClientConnect: 0",
      "  0:01 ClientUserinfoChanged: 0 n\\Hotel\\t\\0\\model\\sarge\\id\\LANLAN",
      "  0:01 ClientBegin: 0",
      "  0:02 ClientConnect: 1",
      "  0:02 ClientUserinfoChanged: 1 n\\India\\t\\0\\model\\sarge\\id\\LANLAN",
      "  0:02 ClientBegin: 1",
      "  0:03 ClientConnect: 2",
      "  0:03 ClientUserinfoChanged: 2 n\\Juliet\\t\\0\\model\\visor\\id\\JJJJ",
      "  0:03 ClientBegin: 2",
      "  1:00 Kill: 0 2 10: Hotel killed Juliet by MOD_RAILGUN",
      "  2:00 Kill: 1 2 10: India killed Juliet by MOD_RAILGUN",
      "  2:30 Kill: 1 2 10: India killed Juliet by MOD_RAILGUN",
      "  5:00 Exit: Timelimit hit.",
      "  5:00 ShutdownGame:",
  });
}

class Persons : public testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    fs::create_directories("LOGS");
    fs::create_directories("DB");
    const fs::path source = ZRP_SOURCE_DIR;
    fs::copy(source / "site" / "DATA", "DATA", fs::copy_options::recursive);
  }
};

std::string Page(std::int64_t game, const std::string& file) {
  char dir[16];
  std::snprintf(dir, sizeof dir, "%08lld.LOG", static_cast<long long>(game));
  return ReadHostFile(fs::path("LOGS") / dir / file);
}

std::string Career(SqliteDb& db, const std::string& key) {
  const std::string id = One(db, "SELECT player_id FROM players WHERE key = '" + key + "'");
  char path[32];
  std::snprintf(path, sizeof path, "P%07lld.HTM", std::stoll(id));
  return ReadHostFile(fs::path("LOGS") / "PLAYERS" / path);
}

// The "mu, sigma" that a career page shows.
std::string RatingShown(const std::string& page) {
  static const std::regex kRating("mu ([0-9.-]+), sigma ([0-9.-]+)");
  std::smatch m;
  if (!std::regex_search(page, m, kRating)) return "unrated";
  return m[1].str() + " " + m[2].str();
}

std::string Fixed2(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

TEST_F(Persons, OnePersonIsOnePlayerOfAGameInTheStoreThePagesAndTheRatings) {
  testing::WriteHostFile("GAMES.LOG", Log());
  testing::WriteHostFile("zrp.cfg",
                         TextLines({"LOGFILE=GAMES.LOG", "LOCALDATABASE=TRUE", "SQLDATABASE=TRUE",
                                    "SITESTYLE=MODERN", "LOGACTION=NONE"}));
  const auto result = RunProgram(fs::current_path());
  ASSERT_EQ(result.exitCode, 0) << result.output << result.errors;

  SqliteDb db("DB/STORE.DB");
  // Every slot is kept, each with its own stay; slot 7 is nobody. Echo's
  // time runs from his own begin, not from Delta's leave.
  EXPECT_EQ(Rows(db,
                 "SELECT game_number, slot, person, name, begin_time, leave_time, seconds, kills "
                 "FROM game_players ORDER BY game_number, slot"),
            (std::vector<std::string>{
                "1|0|1|Alpha|1|60|59|1",
                "1|1|2|Bravo|2|300|298|1",
                "1|2|1|Alpha^1x|70|300|230|2",
                "1|3|3|Echo|120|300|180|1",
                "2|0|1|Foxtrot|1|120|119|2",
                "2|1|1|Foxtrot|130|300|170|1",
                "2|2|2|Golf|2|300|298|1",
                "3|0|1|Hotel|1|300|299|1",
                "3|1|2|India|2|300|298|2",
                "3|2|3|Juliet|3|300|297|0",
            }));
  // One row per person: his slots summed, named by the one he played
  // longest in.
  EXPECT_EQ(Rows(db,
                 "SELECT game_number, person, name, slots, seconds, kills, deaths, suicides "
                 "FROM game_persons ORDER BY game_number, person"),
            (std::vector<std::string>{
                "1|1|Alpha^1x|2|289|3|1|0",
                "1|2|Bravo|1|298|1|4|0",
                "1|3|Echo|1|180|1|0|0",
                "2|1|Foxtrot|2|289|3|1|0",
                "2|2|Golf|1|298|1|3|0",
                "3|1|Hotel|1|299|1|0|0",
                "3|2|India|1|298|2|0|0",
                "3|3|Juliet|1|297|0|3|0",
            }));
  // A GUID held by two clients at once keys neither.
  EXPECT_EQ(Rows(db,
                 "SELECT key FROM players WHERE key IN ('guid:LANLAN', 'name:Hotel', "
                 "'name:India') ORDER BY key"),
            (std::vector<std::string>{"name:Hotel", "name:India"}));

  // The game page: one line per person, the time of each his own.
  const std::string game1 = Page(1, "GLOBALS.HTM");
  EXPECT_EQ(game1.find("href=\"0D.HTM\""), std::string::npos);
  EXPECT_NE(game1.find("href=\"2D.HTM\""), std::string::npos);
  EXPECT_NE(game1.find("4:49"), std::string::npos);  // Alpha: 59 + 230 s
  EXPECT_NE(game1.find("3:00"), std::string::npos);  // Echo
  EXPECT_FALSE(fs::exists(fs::path("LOGS") / "00000001.LOG" / "0D.HTM"));
  EXPECT_FALSE(fs::exists(fs::path("LOGS") / "00000001.LOG" / "7D.HTM"));
  EXPECT_NE(Page(2, "GLOBALS.HTM").find("4:49"), std::string::npos);  // Foxtrot

  // The career counts the game once; the ratings rate each person once.
  const std::string alpha = Career(db, "guid:AAAA");
  const std::string foxtrot = Career(db, "name:Foxtrot");
  for (const std::string* page : {&alpha, &foxtrot}) {
    EXPECT_NE(page->find("<li>Games<b>1</b>"), std::string::npos);
    EXPECT_NE(page->find("<li>Frags<b>3</b>"), std::string::npos);
  }
  using site::Rating;
  using site::Side;
  auto rate = [](std::vector<int> ranks) {
    std::vector<Rating> ratings(ranks.size());
    std::vector<Side> sides;
    for (std::size_t i = 0; i < ranks.size(); ++i) sides.push_back({{&ratings[i]}, ranks[i]});
    site::RateGame(sides);
    std::vector<std::string> shown;
    for (const Rating& r : ratings) shown.push_back(Fixed2(r.mu) + " " + Fixed2(r.sigma));
    return shown;
  };
  // By frags: Alpha 3, Echo and Bravo 1; Foxtrot 3, Golf 1; India 2, Hotel 1,
  // Juliet 0.
  const std::vector<std::string> game1Ratings = rate({1, 2, 2});
  const std::vector<std::string> game2Ratings = rate({1, 2});
  const std::vector<std::string> game3Ratings = rate({1, 2, 3});
  EXPECT_EQ(RatingShown(alpha), game1Ratings[0]);
  EXPECT_EQ(RatingShown(Career(db, "name:Echo")), game1Ratings[1]);
  EXPECT_EQ(RatingShown(Career(db, "guid:BBBB")), game1Ratings[2]);
  EXPECT_EQ(RatingShown(foxtrot), game2Ratings[0]);
  EXPECT_EQ(RatingShown(Career(db, "name:Golf")), game2Ratings[1]);
  EXPECT_EQ(RatingShown(Career(db, "name:India")), game3Ratings[0]);
  EXPECT_EQ(RatingShown(Career(db, "name:Hotel")), game3Ratings[1]);
  EXPECT_EQ(RatingShown(Career(db, "guid:JJJJ")), game3Ratings[2]);
}

}  // namespace
}  // namespace zrp
