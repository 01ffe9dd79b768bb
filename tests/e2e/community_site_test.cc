// Whole runs of a community: three server folders store their games into one
// store, and a site folder (STORE= and SITESTYLE=MODERN, no log and no
// database of its own) builds the site of all of them: each game names its
// server, each server has its pages and feed, and a run after one new game
// writes what that game changes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "platform/build.h"
#include "store/sqlite_db.h"
#include "store_test_support.h"
#include "test_support.h"

namespace zrp {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::RunProgram;
using testing::ScratchDir;
using testing::TextLines;
using testing::WriteHostFile;

// One game of two players on `map`; dated by its log when `date` is given
// ("YYYYMMDDhhmmss").
std::string Game(const std::string& server, const std::string& map, const std::string& date = {}) {
  std::string log = "  0:00 InitGame: \\sv_hostname\\" + server +
                    "\\g_gametype\\0\\fraglimit\\20\\timelimit\\15\\mapname\\" + map + "\\\n";
  if (!date.empty()) log += "  0:00 ServerTime: " + date + " 20:16:41 (25 Feb 2025)\n";
  log +=
      "  0:01 ClientUserinfoChanged: 0 n\\Ann\\t\\1\\model\\sarge/default\\hmodel\\sarge\\c1\\4\n";
  log += "  0:01 ClientBegin: 0\n";
  log +=
      "  0:02 ClientUserinfoChanged: 1 n\\Bo\\t\\2\\model\\visor/default\\hmodel\\visor\\c1\\4\n";
  log += "  0:02 ClientBegin: 1\n";
  log += "  0:30 Kill: 0 1 10: Ann killed Bo by MOD_RAILGUN\n";
  log += "  0:40 Kill: 0 1 10: Ann killed Bo by MOD_RAILGUN\n";
  log += "  3:00 ShutdownGame:\n";
  return log;
}

// How often `needle` is in `text`.
std::size_t Count(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
    ++n;
  return n;
}

class CommunitySite : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    if (testing::kUnderWine)
      GTEST_SKIP() << "the Windows program keeps its store in its own folder";
    if (kDosBuild) GTEST_SKIP() << "a community's folders are the Linux build's";
  }
  std::string StorePath() const { return (dir() / "SHARED.DB").string(); }
  // A server's folder `name` with its log `log`, run once.
  fs::path Server(const std::string& name, const std::string& log,
                  std::initializer_list<std::string_view> extra = {}) {
    const fs::path folder = dir() / name;
    fs::create_directories(folder / "LOGS");
    fs::create_directories(folder / "DB");
    std::string config = TextLines(
        {"LOCALDATABASE=TRUE", "SQLDATABASE=TRUE", "FOLLOWLOG=TRUE", "STORE=" + StorePath()});
    for (std::string_view line : extra) config += TextLines({line});
    WriteHostFile(folder / "zrp.cfg", config);
    WriteHostFile(folder / "GAMES.LOG", log);
    const testing::ProgramResult run = RunProgram(folder);
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    return folder;
  }
  fs::path Site(std::initializer_list<std::string_view> extra = {}) {
    const fs::path folder = dir() / "site";
    fs::create_directories(folder / "LOGS");
    std::string config = TextLines({"STORE=" + StorePath(), "SITESTYLE=MODERN"});
    for (std::string_view line : extra) config += TextLines({line});
    WriteHostFile(folder / "zrp.cfg", config);
    const testing::ProgramResult run = RunProgram(folder);
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    return folder;
  }
  // Checks the XML file at `path` with Python's parser; returns its Atom
  // entries' count, -1 when it does not parse.
  static int AtomEntries(const fs::path& path) {
    const std::string command =
        "python3 -c \"import sys, xml.etree.ElementTree as E; r = E.parse(sys.argv[1]).getroot(); "
        "a = '{http://www.w3.org/2005/Atom}'; assert r.tag == a + 'feed'; "
        "es = r.findall(a + 'entry'); "
        "assert all(e.find(a + x) is not None for e in es for x in ('id', 'title', 'updated')); "
        "sys.exit(len(es))\" '" +
        path.string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) < 100 ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(CommunitySite, ThreeServersMakeOneSiteWithAPagePerServer) {
  std::string ffa;
  for (int g = 1; g <= 55; ++g) {
    // Dated games, two a day from 2025-02-01 to 2025-02-28, at 20:16.
    const int day = 1 + (g - 1) / 2;
    ffa += Game("Frag Fest", "ffa-" + std::to_string(g),
                "202502" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "201641");
  }
  Server("ffa", ffa);
  Server("ctf", Game("Flags", "ctf-1") + Game("Flags", "ctf-2"));
  Server("insta", Game("Rail", "insta-1"));
  const fs::path site = Site();
  const fs::path logs = site / "LOGS";

  // Every game in the index, named with its server.
  const std::string index = ReadHostFile(logs / "INDEX.HTM");
  EXPECT_EQ(Count(index, "href=\"SERVERS/ffa.HTM\""), 55u);
  EXPECT_EQ(Count(index, "href=\"SERVERS/ctf.HTM\""), 2u);
  EXPECT_EQ(Count(index, "href=\"SERVERS/insta.HTM\""), 1u);
  EXPECT_NE(index.find("application/atom+xml"), std::string::npos);
  // The store's rows number the site's games: the last is the insta game.
  const std::string last = ReadHostFile(logs / "00000058.LOG" / "GLOBALS.HTM");
  EXPECT_NE(last.find("href=\"../SERVERS/insta.HTM\">insta</a>"), std::string::npos);
  EXPECT_NE(last.find("href=\"../FEED.XML\""), std::string::npos);

  // A page per server: its games (numbered as the site's), maps, players,
  // and when its dated games are played.
  const std::string ffaPage = ReadHostFile(logs / "SERVERS" / "ffa.HTM");
  EXPECT_EQ(Count(ffaPage, "/GLOBALS.HTM\">"), 55u);
  EXPECT_NE(ffaPage.find("href=\"../00000055.LOG/GLOBALS.HTM\">55<"), std::string::npos);
  EXPECT_NE(ffaPage.find("<h2>Maps</h2>"), std::string::npos);
  EXPECT_NE(ffaPage.find("<h2>Top players</h2>"), std::string::npos);
  EXPECT_NE(ffaPage.find("Players of the last 30 days"), std::string::npos);
  EXPECT_NE(ffaPage.find("From 2025-01-30 to 2025-02-28"), std::string::npos) << ffaPage;
  EXPECT_NE(ffaPage.find("class=\"hours\""), std::string::npos);
  EXPECT_NE(ffaPage.find("href=\"../SERVERS/ffa.XML\""), std::string::npos);
  // Undated games have no hours.
  const std::string ctfPage = ReadHostFile(logs / "SERVERS" / "ctf.HTM");
  EXPECT_EQ(Count(ctfPage, "/GLOBALS.HTM\">"), 2u);
  EXPECT_EQ(ctfPage.find("class=\"hours\""), std::string::npos);
  EXPECT_NE(ctfPage.find("None of its games has a date of its own log."), std::string::npos);
  const std::string list = ReadHostFile(logs / "SERVERS.HTM");
  for (const char* key : {"ffa", "ctf", "insta"}) {
    EXPECT_NE(list.find("href=\"SERVERS/" + std::string(key) + ".HTM\""), std::string::npos);
  }
  // The careers cover every server.
  EXPECT_NE(ReadHostFile(logs / "RANKINGS.HTM").find("Ann"), std::string::npos);

  // The feeds: the last 50 of the community's, each server's own.
  EXPECT_EQ(AtomEntries(logs / "FEED.XML"), 50);
  EXPECT_EQ(AtomEntries(logs / "SERVERS" / "ffa.XML"), 50);
  EXPECT_EQ(AtomEntries(logs / "SERVERS" / "ctf.XML"), 2);
  const std::string feed = ReadHostFile(logs / "SERVERS" / "ctf.XML");
  // Undated games are dated by no false date.
  EXPECT_EQ(Count(feed, "<updated>1970-01-01T00:00:00Z</updated>"), 3u);
  EXPECT_NE(ReadHostFile(logs / "SERVERS" / "ffa.XML").find("<updated>2025-02-28T20:16:00Z"),
            std::string::npos);
  // No JSON unless asked for.
  for (const std::string& file : testing::ListTree(logs)) {
    EXPECT_FALSE(file.ends_with(".JSON")) << file;
  }
}

// The output of json_check.py over `logs`: the files of each kind, or the
// first fault.
std::string CheckJson(const fs::path& logs) {
  const fs::path source = ZRP_SOURCE_DIR;
  const std::string command = "python3 '" + (source / "tests/e2e/json_check.py").string() + "' '" +
                              (source / "doc/zrp-json.schema.json").string() + "' '" +
                              logs.string() + "' 2>&1";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    if (pclose(pipe) != 0) out += " (failed)";
  }
  return out;
}

// SITEJSON=TRUE: every page's data beside it, valid against the schema, on
// a community's site and on one server's own.
TEST_F(CommunitySite, TheJsonBesideThePagesFollowsTheSchema) {
  std::string ffa;
  for (int g = 1; g <= 3; ++g)
    ffa += Game("Frag^1Fest", "ffa-" + std::to_string(g), "20250225201641");
  const fs::path own = Server("ffa", ffa, {"SITESTYLE=MODERN", "SITEJSON=TRUE", "MINHUMANS=0"});
  Server("ctf", Game("\"Quoted\" \x93srv\x94", "ctf-1"));
  const fs::path site = Site({"SITEJSON=TRUE"});
  EXPECT_EQ(CheckJson(site / "LOGS"),
            "career=2 game=4 index=1 maps=1 rankings=1 server=2 servers=1\n");
  EXPECT_EQ(CheckJson(own / "LOGS"), "career=2 game=3 index=1 maps=1 rankings=1\n");
  const std::string game = ReadHostFile(site / "LOGS" / "00000004.LOG" / "GLOBALS.JSON");
  EXPECT_NE(game.find("\"server\":\"\\\"Quoted\\\" \u201csrv\u201d\""), std::string::npos) << game;
  EXPECT_NE(game.find("\"server_key\":\"ctf\""), std::string::npos);
}

// After one new game of one server, the site's run writes that game's pages
// and what it changes: its server's page and feed, the community's pages;
// not the other servers' pages, nor the other games'.
TEST_F(CommunitySite, ARunAfterOneGameWritesWhatItChanges) {
  Server("ffa", Game("A", "a-1") + Game("A", "a-2"));
  const fs::path ctf = Server("ctf", Game("B", "b-1"));
  const fs::path site = Site();
  const fs::path logs = site / "LOGS";
  // Every page made old, so that a page written again is told by its time.
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  for (const std::string& file : testing::ListTree(logs)) fs::last_write_time(logs / file, old);

  WriteHostFile(ctf / "GAMES.LOG", ReadHostFile(ctf / "GAMES.LOG") + Game("B", "b-2"));
  ASSERT_EQ(RunProgram(ctf).exitCode, 0);
  const testing::ProgramResult run = RunProgram(site);
  ASSERT_EQ(run.exitCode, 0) << run.output;
  std::vector<std::string> written;
  for (const std::string& file : testing::ListTree(logs)) {
    if (fs::last_write_time(logs / file) != old) written.push_back(file);
  }
  auto wrote = [&](const std::string& file) {
    return std::find(written.begin(), written.end(), file) != written.end();
  };
  EXPECT_TRUE(wrote("00000004.LOG/GLOBALS.HTM"));
  EXPECT_TRUE(wrote("SERVERS/ctf.HTM"));
  EXPECT_TRUE(wrote("SERVERS/ctf.XML"));
  EXPECT_TRUE(wrote("FEED.XML"));
  EXPECT_TRUE(wrote("INDEX.HTM"));
  for (const char* untouched : {"SERVERS/ffa.HTM", "SERVERS/ffa.XML", "00000001.LOG/GLOBALS.HTM",
                                "00000003.LOG/GLOBALS.HTM"}) {
    EXPECT_FALSE(wrote(untouched)) << untouched;
  }
  EXPECT_EQ(Count(ReadHostFile(logs / "SERVERS" / "ctf.HTM"), "/GLOBALS.HTM\">"), 2u);
}

// A server's games index: pages of 100 numbered from its oldest game, the
// newest being the server's page; new games make the pages they reach and
// leave the older ones as they are.
TEST_F(CommunitySite, AServersGamesArePagedFromItsOldest) {
  Server("ctf", Game("B", "b-1"));
  auto games = [](int from, int to) {
    std::string log;
    for (int g = from; g <= to; ++g) log += Game("A", "a-" + std::to_string(g));
    return log;
  };
  const fs::path ffa = Server("ffa", games(1, 205));
  const fs::path site = Site();
  const fs::path servers = site / "LOGS" / "SERVERS";
  // Its games 1 to 100 are the store's rows 2 to 101.
  const std::string first = ReadHostFile(servers / "ffa-1.HTM");
  EXPECT_EQ(Count(first, "/GLOBALS.HTM\">"), 100u);
  EXPECT_NE(first.find(">2</a>"), std::string::npos);
  EXPECT_NE(first.find(">101</a>"), std::string::npos);
  EXPECT_NE(first.find("href=\"ffa-2.HTM\">Newer</a>"), std::string::npos);
  EXPECT_EQ(Count(ReadHostFile(servers / "ffa-2.HTM"), "/GLOBALS.HTM\">"), 100u);
  const std::string newest = ReadHostFile(servers / "ffa.HTM");
  EXPECT_EQ(Count(newest, "/GLOBALS.HTM\">"), 5u);
  EXPECT_NE(newest.find(">206</a>"), std::string::npos);
  EXPECT_FALSE(fs::exists(servers / "ffa-3.HTM"));

  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
  fs::last_write_time(servers / "ffa-1.HTM", old);
  WriteHostFile(ffa / "GAMES.LOG", ReadHostFile(ffa / "GAMES.LOG") + games(206, 301));
  ASSERT_EQ(RunProgram(ffa).exitCode, 0);
  ASSERT_EQ(RunProgram(site).exitCode, 0);
  EXPECT_EQ(fs::last_write_time(servers / "ffa-1.HTM"), old);
  // Its games 201 to 300, the rows 202 to 301.
  const std::string third = ReadHostFile(servers / "ffa-3.HTM");
  EXPECT_EQ(Count(third, "/GLOBALS.HTM\">"), 100u);
  EXPECT_NE(third.find(">202</a>"), std::string::npos);
  EXPECT_NE(third.find(">301</a>"), std::string::npos);
  EXPECT_NE(third.find("href=\"ffa.HTM\">Newer</a>"), std::string::npos);
  EXPECT_EQ(Count(ReadHostFile(servers / "ffa.HTM"), "/GLOBALS.HTM\">"), 1u);
}

// A game stored that its server's games database does not count yet (its
// run stopped between the two commits) is not on the site, nor is any game
// stored after it: the next run of that server may store it again.
TEST_F(CommunitySite, GamesItsServerHasNotCommittedAreLeftOut) {
  const fs::path ffa = Server("ffa", Game("A", "a-1") + Game("A", "a-2"));
  Server("ctf", Game("B", "b-1"));
  // ffa's games database counts one game of its two.
  std::string db = ReadHostFile(ffa / "DB" / "GAMES.QDB");
  db[2] = 1;
  db[3] = 0;
  WriteHostFile(ffa / "DB" / "GAMES.QDB", db);
  const fs::path logs = Site() / "LOGS";
  EXPECT_TRUE(fs::exists(logs / "00000001.LOG" / "GLOBALS.HTM"));
  EXPECT_FALSE(fs::exists(logs / "00000002.LOG"));
  EXPECT_FALSE(fs::exists(logs / "00000003.LOG"));
  EXPECT_EQ(Count(ReadHostFile(logs / "INDEX.HTM"), "/GLOBALS.HTM\">"), 1u);
}

}  // namespace
}  // namespace zrp
