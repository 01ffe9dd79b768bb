// SITESTYLE=MODERN on the example log, in both builds: the site's pages are
// where the classic ones were and where the modern site adds its own, every
// page is a standards-mode HTML5 document without script or outside address,
// every relative link and picture names a file of the site, and a run
// without a log rebuilds the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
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
using testing::ListTree;
using testing::ReadHostFile;
using testing::RunProgram;
using testing::WriteHostFile;

class ModernSite : public testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    fs::create_directories(dir() / "LOGS");
    fs::create_directories(dir() / "DB");
    const fs::path source = ZRP_SOURCE_DIR;
    WriteHostFile(dir() / "GAMES.LOG", ReadHostFile(source / "example" / "games.log"));
    fs::copy(source / "site" / "DATA", dir() / "DATA", fs::copy_options::recursive);
    fs::copy(source / "site" / "DOCS", dir() / "DOCS", fs::copy_options::recursive);
  }
  void Config(const std::string& text) {
    std::string bytes;
    for (char c : text) bytes += c == '\n' && kDosBuild ? std::string("\r\n") : std::string(1, c);
    WriteHostFile(dir() / "zrp.cfg", bytes);
  }
  std::map<std::string, std::string> Site() {
    std::map<std::string, std::string> files;
    for (const std::string& file : ListTree(dir() / "LOGS")) {
      files[file] = ReadHostFile(dir() / "LOGS" / file);
    }
    return files;
  }
};

// The file a relative address names, from the page at `page` below LOGS.
fs::path Target(const std::string& page, const std::string& address) {
  // A place on the page ("HELP.HTM#rivals") is the page's.
  const std::string file = address.substr(0, address.find('#'));
  return (fs::path("LOGS") / fs::path(page).parent_path() / file).lexically_normal();
}

TEST_F(ModernSite, PagesLinksAndARebuild) {
  Config(
      "LOGFILE=GAMES.LOG\nPROCESSCHATLOGS=TRUE\nLOCALDATABASE=TRUE\nSQLDATABASE=TRUE\nSITESTYLE="
      "MODERN\nLOGACTION=KILL\n");
  auto result = RunProgram(dir(), {"TZ=UTC"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("Writing the site from the store..."), std::string::npos);
  const auto site = Site();
  for (const char* page :
       {"INDEX.HTM", "OVERALL.HTM", "PLAYERS.HTM", "RANKINGS.HTM", "MAPS.HTM", "SITE.CSS",
        "SITE.SVG", "00000001.LOG/GLOBALS.HTM", "00000001.LOG/0D.HTM", "00000001.LOG/CHATLOG.HTM",
        "00000002.LOG/GLOBALS.HTM", "PLAYERS/P0000001.HTM", "FIND.HTM", "FIND.JS", "PLAYERS/DA.HTM",
        "PLAYERS/SA.JS", "PLAYERS/D0.HTM"}) {
    EXPECT_TRUE(site.count(page)) << page;
  }
  for (const char* page : {"RANKFFA.HTM", "RANKTEAM.HTM", "RANKDUEL.HTM"}) {
    EXPECT_TRUE(site.count(page)) << page;
  }
  const std::regex address("(?:href|src)=\"([^\"]*)\"");
  int links = 0;
  for (const auto& [page, bytes] : site) {
    if (!page.ends_with(".HTM")) continue;
    EXPECT_TRUE(bytes.starts_with("<!DOCTYPE html>\n")) << page;
    EXPECT_NE(bytes.find("<meta name=\"viewport\""), std::string::npos) << page;
    // The search page alone has a script: its letters serve without it.
    if (page != "FIND.HTM") {
      EXPECT_EQ(bytes.find("<script"), std::string::npos) << page;
    }
    EXPECT_EQ(bytes.find("://"), std::string::npos) << page;
    for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), address);
         it != std::sregex_iterator(); ++it) {
      const std::string target = (*it)[1];
      ++links;
      // A link within the page names one of its ids.
      if (target.starts_with("#")) {
        EXPECT_NE(bytes.find("id=\"" + target.substr(1) + "\""), std::string::npos)
            << page << " links " << target;
        continue;
      }
      // A link into another page names a file, and one of that page's ids.
      const std::size_t hash = target.find('#');
      const std::string file = target.substr(0, hash);
      EXPECT_TRUE(fs::is_regular_file(dir() / Target(page, file))) << page << " links " << target;
      if (hash != std::string::npos && fs::is_regular_file(dir() / Target(page, file))) {
        EXPECT_NE(ReadHostFile(dir() / Target(page, file)).find("id=\"" + target.substr(hash + 1)),
                  std::string::npos)
            << page << " links " << target;
      }
    }
  }
  EXPECT_GT(links, 100);
  // The hostile name of the example is escaped, and the winner is marked.
  EXPECT_NE(site.at("00000001.LOG/GLOBALS.HTM").find("&lt;b&gt;Sarge&lt;/b&gt;"),
            std::string::npos);
  EXPECT_NE(site.at("00000001.LOG/GLOBALS.HTM").find("<tr class=\"win\">"), std::string::npos);

  // No log left: the site is rebuilt from the games database, byte for byte.
  result = RunProgram(dir(), {"TZ=UTC"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(Site(), site);
}

// A player hidden by the forget-me file beside the aliases, one by his GUID
// and one by his name: at the next run (a run without a log: the site is
// made again) their careers are gone, they are named on no page but as
// "anonymous", and the third player's figures are as they were.
TEST_F(ModernSite, PlayersForgottenByGuidOrNameAreAnonymous) {
  std::string log = ReadHostFile(dir() / "GAMES.LOG");
  // Visor's userinfo lines give his GUID.
  for (std::size_t at = log.find(" n\\Visor\\"); at != std::string::npos;
       at = log.find(" n\\Visor\\", at + 1)) {
    log.insert(log.find('\n', at), "\\id\\C0FFEE01");
  }
  WriteHostFile(dir() / "GAMES.LOG", log);
  Config(
      "LOGFILE=GAMES.LOG\nPROCESSCHATLOGS=TRUE\nLOCALDATABASE=TRUE\nSQLDATABASE=TRUE\nSITESTYLE="
      "MODERN\nLOGACTION=KILL\n");
  auto result = RunProgram(dir(), {"TZ=UTC"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const auto before = Site();
  auto careerOf = [](const std::map<std::string, std::string>& site, const std::string& name) {
    for (const auto& [path, bytes] : site) {
      if (path.starts_with("PLAYERS/P") &&
          bytes.find("<h1><span class=\"pn\" title=\"" + name + "\">") != std::string::npos) {
        return path;
      }
    }
    return std::string();
  };
  const std::string visor = careerOf(before, "Visor"), ranger = careerOf(before, "Ranger");
  const std::string sarge = careerOf(before, "&lt;b&gt;Sarge&lt;/b&gt;");
  ASSERT_FALSE(visor.empty() || ranger.empty() || sarge.empty());

  WriteHostFile(dir() / "DB" / "FORGET.TXT", "; asked by mail\nguid:c0ffee01\n^3Ran^7ger\n");
  result = RunProgram(dir(), {"TZ=UTC"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const auto after = Site();
  EXPECT_FALSE(after.contains(visor));
  EXPECT_FALSE(after.contains(ranger));
  ASSERT_TRUE(after.contains(sarge));
  for (const auto& [path, bytes] : after) {
    for (const std::string& gone :
         {std::string("Visor"), std::string("Ranger"), visor.substr(8), ranger.substr(8)}) {
      EXPECT_EQ(bytes.find(gone), std::string::npos) << path << " names " << gone;
    }
  }
  EXPECT_NE(after.at("00000001.LOG/GLOBALS.HTM").find("title=\"anonymous\">anonymous</span>"),
            std::string::npos);
  // Sarge's cards (games, frags, rating) are as they were.
  auto cards = [](const std::string& page) {
    const std::size_t from = page.find("<ul class=\"cards\">");
    return page.substr(from, page.find("</ul>", from) - from);
  };
  EXPECT_EQ(cards(after.at(sarge)), cards(before.at(sarge)));
}

// The first count after the cell `label` on `page`, -1 when it has none.
long CountAfter(const std::string& page, const std::string& label) {
  const std::string cell = "<td>" + label + "</td><td class=\"n\">";
  const std::size_t at = page.find(cell);
  if (at == std::string::npos) return -1;
  std::string digits;
  for (std::size_t i = at + cell.size(); i < page.size() && page[i] != '<'; ++i) {
    if (page[i] != ',') digits += page[i];
  }
  return std::stol(digits);
}

// Means of death that the tables lack, on the modern pages of real logs of
// OpenArena and Urban Terror: the totals, the game pages and the careers
// each count as many kills of a means as the log has kill lines of it (a
// player killing another) in its games.
TEST_F(ModernSite, ForeignMeansOfRealLogsCountAsTheLogsKillLines) {
  struct Case {
    const char* log;
    std::vector<std::pair<std::string, std::string>> means;  // identifier, label
  };
  const Case cases[] = {
      {"oa-svn2224-epoch-ffa-ctf-taitems", {{"MOD_CHAINGUN", "Chaingun"}}},
      {"urt43-ctf-ffa-gungame",
       {{"UT_MOD_G36", "G36"}, {"UT_MOD_BLED", "Bleeding"}, {"UT_MOD_HK69_HIT", "HK69 hit"}}},
  };
  for (const Case& c : cases) {
    const fs::path log = testing::RealLogsDir() / (std::string(c.log) + ".log");
    if (!fs::exists(log)) GTEST_SKIP() << log << " is missing";
    fs::remove_all(dir() / "LOGS");
    fs::remove_all(dir() / "DB");
    fs::create_directories(dir() / "LOGS");
    fs::create_directories(dir() / "DB");
    const std::string text = ReadHostFile(log);
    WriteHostFile(dir() / "GAMES.LOG", text);
    // The log's own count: kill lines of a player (below 64) killing another,
    // between a game's start line and its end.
    std::map<std::string, long> want;
    const std::regex kill(R"(Kill: (\d+) (\d+) \d+: .* by (\w+))");
    std::map<std::string, long> current;
    bool open = false;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("InitGame:") != std::string::npos) {
        current.clear();
        open = true;
      } else if (line.find("ShutdownGame:") != std::string::npos) {
        if (open) {
          for (const auto& [means, n] : current) want[means] += n;
        }
        open = false;
      }
      std::smatch m;
      if (open && std::regex_search(line, m, kill) && m[1] != m[2] && std::stoi(m[1]) < 64)
        ++current[m[3]];
    }
    Config(
        "LOGFILE=GAMES.LOG\nLOCALDATABASE=TRUE\nSQLDATABASE=TRUE\nSITESTYLE=MODERN\nLOGACTION="
        "KILL\n"
        "LOGDIALECT=AUTO\nLOGZEROTIMES=TRUE\n");
    auto result = RunProgram(dir(), {"TZ=UTC"});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const auto site = Site();
    for (const auto& [means, label] : c.means) {
      ASSERT_GT(want[means], 0) << c.log << " " << means;
      EXPECT_EQ(CountAfter(site.at("OVERALL.HTM"), label), want[means]) << c.log << " " << means;
      long games = 0, careers = 0;
      for (const auto& [page, bytes] : site) {
        const long n = CountAfter(bytes, label);
        if (n < 0) continue;
        if (page.ends_with("/GLOBALS.HTM")) games += n;
        if (page.starts_with("PLAYERS/")) careers += n;
      }
      EXPECT_EQ(games, want[means]) << c.log << " " << means;
      EXPECT_EQ(careers, want[means]) << c.log << " " << means;
    }
    // A team switch is no kill: it shows nowhere.
    for (const auto& [page, bytes] : site) {
      EXPECT_EQ(bytes.find("Team change"), std::string::npos) << page;
      EXPECT_EQ(bytes.find("MOD_"), std::string::npos) << page;
    }
  }
}

// The chat page of a game stored with its chat is a modern page with the
// lines of the classic one (say and sayteam, in order, escaped); a private
// "tell:" line reaches neither a page nor the store. A game stored without
// chat (here: imported from the games database) keeps its classic page.
TEST_F(ModernSite, ChatPagesFromTheStoreAndClassicOnesForGamesWithoutStoredChat) {
  std::string log = ReadHostFile(dir() / "GAMES.LOG");
  const std::string after = "  0:25 say: Ranger: nice one <3\n";
  ASSERT_NE(log.find(after), std::string::npos);
  log.insert(log.find(after) + after.size(),
             "  0:26 tell: Ranger to Visor: the secret plan\n"
             "  0:27 sayteam: <b>Sarge</b>: ^1</p><i>red</i>\n");
  WriteHostFile(dir() / "GAMES.LOG", log);
  Config(
      "LOGFILE=GAMES.LOG\nPROCESSCHATLOGS=TRUE\nLOCALDATABASE=TRUE\nSQLDATABASE=TRUE\n"
      "SITESTYLE=MODERN\nLOGACTION=KILL\n");
  auto result = RunProgram(dir(), {"TZ=UTC"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  auto site = Site();
  const std::string& chat = site.at("00000001.LOG/CHATLOG.HTM");
  EXPECT_TRUE(chat.starts_with("<!DOCTYPE html>\n")) << chat;
  const std::size_t first = chat.find("nice one &lt;3");
  const std::size_t second = chat.find("&lt;/p&gt;&lt;i&gt;red&lt;/i&gt;");
  EXPECT_NE(first, std::string::npos) << chat;
  EXPECT_NE(second, std::string::npos) << chat;
  EXPECT_LT(first, second);
  EXPECT_NE(chat.find("&lt;b&gt;Sarge&lt;/b&gt;</span> <span class=\"badge\">team</span>"),
            std::string::npos)
      << chat;
  EXPECT_NE(site.at("00000002.LOG/CHATLOG.HTM").find("flag is home"), std::string::npos);
  EXPECT_NE(site.at("00000001.LOG/GLOBALS.HTM").find("<a href=\"CHATLOG.HTM\">"),
            std::string::npos);
  for (const auto& [page, bytes] : site) {
    EXPECT_EQ(bytes.find("secret plan"), std::string::npos) << page;
    EXPECT_EQ(bytes.find("<i>red"), std::string::npos) << page;
  }
  for (const auto& file : fs::directory_iterator(dir() / "DB")) {
    EXPECT_EQ(ReadHostFile(file.path()).find("secret plan"), std::string::npos) << file.path();
  }
  EXPECT_FALSE(fs::exists(dir() / "LOGS" / "CHATLOG.1"));

  // The same games in the games database only, with their classic chat
  // pages; then the store is made from it, without chat.
  fs::remove_all(dir() / "LOGS");
  fs::remove_all(dir() / "DB");
  fs::create_directories(dir() / "LOGS");
  fs::create_directories(dir() / "DB");
  WriteHostFile(dir() / "GAMES.LOG", log);
  Config("LOGFILE=GAMES.LOG\nPROCESSCHATLOGS=TRUE\nLOCALDATABASE=TRUE\nLOGACTION=KILL\n");
  result = RunProgram(dir(), {"TZ=UTC"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string classic = ReadHostFile(dir() / "LOGS/00000001.LOG/CHATLOG.HTM");
  ASSERT_TRUE(classic.starts_with("<html><head>")) << classic;
  Config(
      "LOGFILE=GAMES.LOG\nPROCESSCHATLOGS=TRUE\nLOCALDATABASE=TRUE\nSQLDATABASE=TRUE\n"
      "SITESTYLE=MODERN\n");
  result = RunProgram(dir(), {"TZ=UTC"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  site = Site();
  EXPECT_EQ(site.at("00000001.LOG/CHATLOG.HTM"), classic);
  EXPECT_NE(site.at("00000001.LOG/GLOBALS.HTM").find("<a href=\"CHATLOG.HTM\">"),
            std::string::npos);
}

// A page that cannot be made stops the run with its file error, as the
// classic site's would, though the pages are written on a thread of their
// own; the pages before it stay, and a later run writes the whole site.
// How each game ended is stored, and the page of a game that did not reach
// its end of play says so: one played to its Exit: line, one whose end line
// came with no Exit: (the server was stopped), one that the next start line
// cut (a crash).
TEST_F(ModernSite, AGameStoppedOrCutShortIsMarkedOnItsPage) {
  const std::string start = "InitGame: \\sv_hostname\\x\\g_gametype\\0\\mapname\\q3dm";
  auto game = [&](char map, const std::string& end) {
    return std::string("  0:00 ") + start + map + "\\\n" +
           "  0:01 ClientUserinfoChanged: 0 n\\A\\t\\0\\model\\sarge\n"
           "  0:01 ClientBegin: 0\n"
           "  0:01 ClientUserinfoChanged: 1 n\\B\\t\\0\\model\\doom\n"
           "  0:01 ClientBegin: 1\n"
           "  1:00 Kill: 0 1 10: A killed B by MOD_RAILGUN\n"
           "  2:30 Kill: 1 0 10: B killed A by MOD_RAILGUN\n" +
           end;
  };
  WriteHostFile(dir() / "GAMES.LOG",
                game('1', "  3:00 Exit: Fraglimit hit.\n  3:05 ShutdownGame:\n") +
                    game('2', "  3:00 ShutdownGame:\n") + game('3', "") +
                    game('4', "  3:00 Exit: Timelimit hit.\n  3:05 ShutdownGame:\n"));
  Config(
      "LOGFILE=GAMES.LOG\nLOCALDATABASE=TRUE\nSQLDATABASE=TRUE\nSITESTYLE=MODERN\nLOGACTION="
      "KILL\nLOGDIALECT=AUTO\n");
  auto result = RunProgram(dir(), {"TZ=UTC"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  {
    store::SqliteDb db((dir() / "DB" / "STORE.DB").string());
    EXPECT_EQ(testing::Rows(db, "SELECT map, ended_by, end_time FROM games ORDER BY game_number"),
              (std::vector<std::string>{"q3dm1|exit|185", "q3dm2|shutdown|180", "q3dm3|cut|150",
                                        "q3dm4|exit|185"}));
  }
  const auto site = Site();
  const char* marks[] = {nullptr, "<li>Ended<b>Stopped</b></li>", "<li>Ended<b>Cut short</b></li>",
                         nullptr};
  for (int g = 0; g < 4; ++g) {
    const std::string& page = site.at("0000000" + std::to_string(g + 1) + ".LOG/GLOBALS.HTM");
    const std::size_t at = page.find("<li>Ended");
    if (marks[g] == nullptr) {
      EXPECT_EQ(at, std::string::npos) << g;
    } else {
      EXPECT_EQ(page.find(marks[g]), at) << g;
      EXPECT_NE(at, std::string::npos) << g;
    }
  }
}

TEST_F(ModernSite, APageThatCannotBeMadeStopsTheRun) {
  Config(
      "LOGFILE=GAMES.LOG\nPROCESSCHATLOGS=TRUE\nLOCALDATABASE=TRUE\nSQLDATABASE=TRUE\nSITESTYLE="
      "MODERN\nLOGACTION=KILL\n");
  // A folder in the place of the second game's page.
  fs::create_directories(dir() / "LOGS" / "00000002.LOG" / "GLOBALS.HTM");
  auto result = RunProgram(dir(), {"TZ=UTC"});
  EXPECT_NE(result.exitCode, 0) << result.output;
  EXPECT_NE(result.output.find("Runtime error "), std::string::npos) << result.output;
  EXPECT_NE(result.output.find(": create "), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("GLOBALS.HTM"), std::string::npos) << result.output;
  EXPECT_TRUE(fs::is_regular_file(dir() / "LOGS" / "00000001.LOG" / "GLOBALS.HTM"));
  fs::remove(dir() / "LOGS" / "00000002.LOG" / "GLOBALS.HTM");
  result = RunProgram(dir(), {"TZ=UTC"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_TRUE(fs::is_regular_file(dir() / "LOGS" / "00000002.LOG" / "GLOBALS.HTM"));
  EXPECT_TRUE(fs::is_regular_file(dir() / "LOGS" / "OVERALL.HTM"));
}

TEST_F(ModernSite, NeedsTheDatabase) {
  Config("SITESTYLE=MODERN\nLOCALDATABASE=TRUE\n");
  auto result = RunProgram(dir(), {"TZ=UTC"});
  EXPECT_EQ(result.exitCode, 78);
  EXPECT_NE(result.output.find("SITESTYLE=MODERN needs SQLDATABASE=TRUE!"), std::string::npos)
      << result.output;
  Config("SITESTYLE=FANCY\n");
  result = RunProgram(dir(), {"TZ=UTC"});
  EXPECT_NE(result.output.find("Values CLASSIC and MODERN allowed!"), std::string::npos);
}

}  // namespace
}  // namespace zrp
