// The setup command scripts/zrp-setup and the install rules: the working
// folder it makes, its refusals, the folder as the program reads it, its
// site folder served over HTTP, and the installed tree that
// `cmake --install` lays out.
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/program_runner.h"
#include "platform/build.h"
#include "test_support.h"

namespace zrp::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = ZRP_SOURCE_DIR;
const fs::path kProgram = ZRP_PROGRAM_PATH;

// The files that every site needs from DATA and DOCS.
const char* const kSiteFiles[] = {
    "DATA/DEFAULTS.DAT", "DATA/ZRPLOGO.JPG", "DATA/IC_CTF.JPG",
    "DATA/IC_EFF.JPG",   "DATA/IC_BFG.JPG",  "DATA/IC_GAU.JPG",
    "DATA/IC_RAIL.JPG",  "DATA/IC_GOD.JPG",  "DATA/LEVELSHOTS/README.txt",
    "DOCS/ZRP_STAT.HTM",
};

std::string Quote(const fs::path& path) {
  std::string out = "'";
  for (char c : path.string()) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

struct Result {
  int exit_code;
  std::string output;  // standard output and standard error
};

// Runs a shell command line with its output captured in the scratch dir.
Result RunShell(const std::string& command) {
  const fs::path log = fs::current_path() / "command.out";
  int status = std::system((command + " >" + Quote(log) + " 2>&1 </dev/null").c_str());
  Result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadHostFile(log)};
  fs::remove(log);
  return result;
}

Result RunSetup(const fs::path& dir, bool dos,
                const fs::path& script = kSource / "scripts/zrp-setup") {
  return RunShell("env -u ZRP_SITE_DIR bash " + Quote(script) + (dos ? " --dos " : " ") +
                  Quote(dir));
}

std::vector<std::string> Lines(std::string_view text, std::string_view eol) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(eol, start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + eol.size();
  }
  return lines;
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class SetupTest : public ScratchDir {};

TEST_F(SetupTest, MakesAFolderWhoseOnlySettingIsTheSiteFolder) {
  for (bool dos : {false, true}) {
    SCOPED_TRACE(dos ? "--dos" : "linux");
    const fs::path work = dir() / (dos ? "dos" : "linux");
    Result made = RunSetup(work, dos);
    ASSERT_EQ(made.exit_code, 0) << made.output;

    EXPECT_EQ(Entries(work), (std::vector<std::string>{"DB", "www", "zrp.cfg"}));
    EXPECT_EQ(Entries(work / "www"), (std::vector<std::string>{"DATA", "DOCS", "LOGS"}));
    EXPECT_TRUE(fs::is_empty(work / "www/LOGS"));
    EXPECT_TRUE(fs::is_empty(work / "DB"));
    for (const char* file : kSiteFiles) {
      EXPECT_EQ(ReadHostFile(work / "www" / file), ReadHostFile(kSource / "site" / file)) << file;
    }
    EXPECT_FALSE(fs::exists(work / "www/draw.sh"));

    const std::string cfg = ReadHostFile(work / "zrp.cfg");
    const std::string_view eol = dos ? "\r\n" : "\n";
    ASSERT_TRUE(cfg.ends_with(eol));
    // No other line end than the build's: no lone CR or LF.
    std::string rest = cfg;
    for (size_t at; (at = rest.find(eol)) != std::string::npos;) rest.erase(at, eol.size());
    EXPECT_EQ(rest.find_first_of("\r\n"), std::string::npos);

    std::vector<std::string> lines = Lines(cfg, eol);
    // The settings it makes: the site folder, every dialect is read, the
    // live log is followed with both databases, and the site is the modern
    // one, with the chat.
    const std::string siteFolder = dos ? "HTMLOUTPUT=www\\" : "HTMLOUTPUT=www/";
    const std::string settings[] = {
        siteFolder,         "LOGDIALECT=AUTO", "LOCALDATABASE=TRUE",  "SQLDATABASE=TRUE",
        "SITESTYLE=MODERN", "FOLLOWLOG=TRUE",  "PROCESSCHATLOGS=TRUE"};
    for (const std::string& line : lines) {
      EXPECT_TRUE(line.empty() || line[0] == ';' || std::ranges::count(settings, line) == 1)
          << "a setting: " << line;
      EXPECT_LE(line.size(), 255u) << line;
    }
    for (const std::string& setting : settings) {
      EXPECT_EQ(std::count(lines.begin(), lines.end(), setting), 1) << setting;
    }
    const std::string defaults[] = {
        "; LOGZEROTIMES=FALSE",    "; LOGFILE=GAMES.LOG",
        "; PROCESSCHATLOGS=FALSE", dos ? "; HTMLOUTPUT=.\\" : "; HTMLOUTPUT=./",
        "; LOCALDATABASE=FALSE",   "; LOGACTION=MOVE",
        "; LINKDOCS=TRUE",         "; LINKLEVELSHOTS=FALSE",
        "; WARNEXITCODE=FALSE",    "; FOLLOWLOG=FALSE",
        "; LOGDIALECT=BASEQ3",     "; SQLDATABASE=FALSE",
        "; SITESTYLE=CLASSIC",     "; RANKMINGAMES=10",
        "; RANKBOTS=FALSE",        "; MINHUMANS=2",
    };
    for (const std::string& line : defaults) {
      EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
    }
  }
}

TEST_F(SetupTest, RefusesWhatIsThereAndChangesNothing) {
  struct Case {
    const char* name;
    bool folder;
  };
  const Case cases[] = {
      {"zrp.cfg", false}, {"DB", true},  {"www", true},      {"WWW", false},
      {"Db", false},      {"Www", true}, {"ZRP.CFG", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path work = dir() / (std::string("w-") + c.name);
    fs::create_directories(work);
    if (c.folder) {
      fs::create_directory(work / c.name);
      WriteHostFile(work / c.name / "keep", "mine");
    } else {
      WriteHostFile(work / c.name, "mine");
    }
    Result refused = RunSetup(work, false);
    EXPECT_EQ(refused.exit_code, 1) << refused.output;
    EXPECT_NE(refused.output.find("refusing to overwrite"), std::string::npos) << refused.output;
    EXPECT_NE(refused.output.find(c.name), std::string::npos) << refused.output;
    EXPECT_EQ(Entries(work), std::vector<std::string>{c.name});
    EXPECT_EQ(ReadHostFile(c.folder ? work / c.name / "keep" : work / c.name), "mine");
  }

  WriteHostFile(dir() / "plain-file", "x");
  Result not_a_folder = RunSetup(dir() / "plain-file", false);
  EXPECT_EQ(not_a_folder.exit_code, 1) << not_a_folder.output;
  EXPECT_EQ(ReadHostFile(dir() / "plain-file"), "x");

  EXPECT_EQ(RunShell("bash " + Quote(kSource / "scripts/zrp-setup")).exit_code, 2);
}

// A freshly made folder reads as one whose settings are the site folder,
// LOGDIALECT=AUTO, following the log with the databases and the modern site:
// their echo lines, no configuration error and no hint, whichever the build;
// the example's games then make a modern site.
TEST_F(SetupTest, ProgramReadsTheFreshSettingsAsTheSiteFolderTheDialectAndFollowing) {
  const fs::path work = dir() / "server";
  ASSERT_EQ(RunSetup(work, kDosBuild).exit_code, 0);
  fs::copy_file(kSource / "example/games.log", work / "GAMES.LOG");
  Result run = RunShell("cd " + Quote(work) + " && " + Quote(kProgram));
  // The Windows program ends its console lines with CR LF.
  if (testing::kUnderWine) run.output = testing::ConsoleLines(run.output);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("Config error"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\nLogDialect=AUTO\n"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("hint:"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("warning:"), std::string::npos) << run.output;
  int echoes = 0;
  for (const std::string& line : Lines(run.output, "\n")) {
    for (const char* label : {"LogZeroTimes=", "LogFile=", "ProcessChatLogs=", "HTMLOUTPUT=",
                              "LocalDatabase=", "LogAction=", "LINKDOCS=", "LINKLEVELSHOTS=",
                              "WARNEXITCODE=", "FollowLog=", "SQLDatabase=", "SiteStyle="}) {
      if (line.starts_with(label)) ++echoes;
    }
  }
  EXPECT_EQ(echoes, 6) << run.output;
  for (const char* echo : {"\nLocalDatabase=TRUE\n", "\nFollowLog=TRUE\n", "\nSQLDatabase=TRUE\n",
                           "\nSiteStyle=MODERN\n", "\nProcessChatLogs=TRUE\n"}) {
    EXPECT_NE(run.output.find(echo), std::string::npos) << echo << run.output;
  }
  EXPECT_NE(run.output.find(kDosBuild ? "HTMLOUTPUT=WWW\\" : "HTMLOUTPUT=www/"), std::string::npos)
      << run.output;
  const std::string index = ReadHostFile(work / "www/LOGS/INDEX.HTM");
  EXPECT_TRUE(index.starts_with("<!DOCTYPE html>")) << index.substr(0, 200);
  EXPECT_NE(index.find("name=\"viewport\""), std::string::npos);
  EXPECT_TRUE(fs::is_regular_file(work / "DB/STORE.DB"));
  EXPECT_TRUE(fs::is_regular_file(work / "www/LOGS/RANKINGS.HTM"));
  EXPECT_TRUE(fs::is_regular_file(work / "www/LOGS/00000002.LOG/GLOBALS.HTM"));
}

// The working folder of the real-server recipe (database on, the log moved
// into OLDLOGS.ZRP beside it after two runs), its www/ served over HTTP:
// every file that can be fetched is a page or a site file, and the database,
// the logs and zrp.cfg answer 404.
TEST_F(SetupTest, ServedSiteFolderHoldsOnlyTheSite) {
  if (RunShell("command -v python3").exit_code != 0) GTEST_SKIP() << "no python3";
  const fs::path work = dir() / "server";
  ASSERT_EQ(RunSetup(work, kDosBuild).exit_code, 0);
  const std::string eol = kDosBuild ? "\r\n" : "\n";
  // The restart recipe hands over closed logs: not the following of zrp-setup.
  std::string cfg = ReadHostFile(work / "zrp.cfg");
  const std::string follow = eol + "FOLLOWLOG=TRUE" + eol;
  ASSERT_NE(cfg.find(follow), std::string::npos);
  cfg.erase(cfg.find(follow) + eol.size(), follow.size() - eol.size());
  WriteHostFile(work / "zrp.cfg", cfg + "LOGFILE=incoming.log" + eol + "LOCALDATABASE=TRUE" + eol +
                                      "PROCESSCHATLOGS=TRUE" + eol);
  for (int run = 0; run < 2; ++run) {
    fs::copy_file(kSource / "example/games.log", work / "incoming.log");
    Result ran = RunShell("cd " + Quote(work) + " && " + Quote(kProgram));
    ASSERT_EQ(ran.exit_code, 0) << ran.output;
    EXPECT_EQ(ran.output.find("warning:"), std::string::npos) << ran.output;
  }
  ASSERT_TRUE(fs::exists(work / "DB/GAMES.QDB"));
  ASSERT_TRUE(fs::exists(work / "DB/STORE.DB"));
  ASSERT_TRUE(fs::exists(work / "OLDLOGS.ZRP"));
  Result served = RunShell("python3 " + Quote(kSource / "tests/e2e/serve_check.py") + " " +
                           Quote(work / "www") +
                           " DB/GAMES.QDB DB/STORE.DB zrp.cfg "
                           "OLDLOGS.ZRP/incoming.001 OLDLOGS.ZRP/INCOMING.001 incoming.log "
                           "../zrp.cfg ../DB/GAMES.QDB");
  EXPECT_EQ(served.exit_code, 0) << served.output;
}

// `cmake --install` lays out bin, share/zrp/site and the manual page, and
// the installed setup command finds the installed site files by itself.
TEST_F(SetupTest, InstalledTreeWorksWithoutTheSources) {
  if (kDosBuild) GTEST_SKIP() << "one install test is enough; the Linux build's test runs it";
  const fs::path build = kProgram.parent_path();
  if (!fs::exists(build / "cmake_install.cmake") || !fs::exists(build / "zrp-dos")) {
    GTEST_SKIP() << "no complete build tree at " << build;
  }
  const fs::path prefix = dir() / "prefix";
  Result installed = RunShell("cmake --install " + Quote(build) + " --prefix " + Quote(prefix));
  ASSERT_EQ(installed.exit_code, 0) << installed.output;

  for (const char* file : {"bin/zrp", "bin/zrp-dos", "bin/zrp-setup", "share/man/man1/zrp.1",
                           "share/man/man1/zrp-dos.1", "share/man/man1/zrp-setup.1"}) {
    EXPECT_TRUE(fs::is_regular_file(prefix / file)) << file;
  }
  EXPECT_NE(fs::status(prefix / "bin/zrp-setup").permissions() & fs::perms::owner_exec,
            fs::perms::none);
  for (const char* file : kSiteFiles) {
    EXPECT_EQ(ReadHostFile(prefix / "share/zrp/site" / file), ReadHostFile(kSource / "site" / file))
        << file;
  }
  EXPECT_FALSE(fs::exists(prefix / "share/zrp/site/draw.sh"));
  // `man zrp-setup` and `man zrp-dos` find their pages (zrp-dos's is zrp's).
  if (RunShell("command -v man").exit_code == 0) {
    for (const char* page : {"zrp-setup", "zrp-dos", "zrp"}) {
      Result shown =
          RunShell("MANWIDTH=80 man -M " + Quote(prefix / "share/man") + " -P cat " + page);
      EXPECT_EQ(shown.exit_code, 0) << page << ": " << shown.output;
      EXPECT_NE(
          shown.output.find(std::string("\n       ") + (page == std::string("zrp-setup")
                                                            ? "zrp-setup - make a working folder"
                                                            : "zrp, zrp-dos - statistics site")),
          std::string::npos)
          << page << ": " << shown.output;
    }
  }

  // Moved away from the sources, the command must use the installed files.
  const fs::path work = dir() / "server";
  Result made = RunSetup(work, false, prefix / "bin/zrp-setup");
  ASSERT_EQ(made.exit_code, 0) << made.output;
  EXPECT_NE(made.output.find(fs::canonical(prefix / "share/zrp/site").string()), std::string::npos)
      << made.output;
  EXPECT_TRUE(fs::is_regular_file(work / "www/DATA/DEFAULTS.DAT"));
}

}  // namespace
}  // namespace zrp::testing
