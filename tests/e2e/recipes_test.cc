// The recipes of the README and the manual pages (doc/recipes/): both show
// each one line for line, and each one, run in a scratch folder against a
// simulated server that keeps writing its log, loses no game and counts none
// twice. The paths of the recipes (/srv/q3stats, /home/q3/.q3a/baseq3,
// /usr/local/bin) become folders of the test; systemctl is a stub that notes
// its calls. The recipes are for zrp, the Linux build.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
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

std::string Recipe(std::string_view name) { return ReadHostFile(kSource / "doc/recipes" / name); }

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string Quote(const fs::path& path) {
  return "'" + ReplaceAll(path.string(), "'", "'\\''") + "'";
}

// A manual page's text as its example blocks read: roff's escapes undone.
std::string ManText(const fs::path& page) {
  return ReplaceAll(ReplaceAll(ReplaceAll(ReadHostFile(page), "\\-", "-"), "\\e", "\\"), "\\&", "");
}

// The README's code blocks are indented by four blanks.
std::string Indented(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::string_view line(text.data() + start, end - start);
    if (!line.empty()) out += "    ";
    out += line;
    out += '\n';
    start = end + 1;
  }
  return out;
}

TEST(Recipes, TheReadmeAndTheManualShowEachRecipeAsTested) {
  const std::string readme = ReadHostFile(kSource / "README.md");
  const std::string manual = ManText(kSource / "doc/zrp.1");
  for (const char* name : {"follow.cfg", "live.cfg", "rotate.sh", "rotate.cfg", "crontab",
                           "zrp.service", "zrp.timer", "zrp-watch.service"}) {
    SCOPED_TRACE(name);
    const std::string recipe = Recipe(name);
    ASSERT_FALSE(recipe.empty());
    EXPECT_NE(readme.find("\n" + Indented(recipe)), std::string::npos) << "not in README.md";
    EXPECT_NE(manual.find("\n.EX\n" + recipe + ".EE\n"), std::string::npos) << "not in zrp.1";
  }
  EXPECT_NE(ManText(kSource / "doc/zrp-setup.1").find("\n.EX\n" + Recipe("setup.sh") + ".EE\n"),
            std::string::npos);
}

struct Shell {
  int exitCode;
  std::string output;
};

// The simulated machine: the working folder /srv/q3stats, the server's home
// /home/q3/.q3a/baseq3, a folder of commands (zrp, zrp-setup, systemctl)
// first on PATH.
class RecipeTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    if (kDosBuild) GTEST_SKIP() << "the recipes are for zrp, the Linux build";
    work_ = dir() / "srv/q3stats";
    server_ = dir() / "home/q3/.q3a/baseq3";
    bin_ = dir() / "bin";
    fs::create_directories(server_);
    fs::create_directories(bin_);
    fs::create_symlink(kProgram, bin_ / "zrp");
    fs::create_symlink(kSource / "scripts/zrp-setup", bin_ / "zrp-setup");
    WriteHostFile(bin_ / "systemctl",
                  "#!/bin/sh\necho \"$*\" >> " + Quote(dir() / "systemctl.calls") + "\n");
    fs::permissions(bin_ / "systemctl", fs::perms::owner_all);
    chunk_ = ReadHostFile(kSource / "example/games.log");
  }

  // Runs `script` (a recipe, its paths made the test's own) with sh.
  Shell Run(const std::string& script) {
    const fs::path file = dir() / "recipe.sh";
    WriteHostFile(file, Localized(script));
    const fs::path out = dir() / "recipe.out";
    const std::string command = "env -u ZRP_SITE_DIR PATH=" + Quote(bin_) + ":\"$PATH\" sh " +
                                Quote(file) + " >" + Quote(out) + " 2>&1 </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadHostFile(out)};
  }

  std::string Localized(std::string text) const {
    text = ReplaceAll(text, "/srv/q3stats", work_.string());
    text = ReplaceAll(text, "/home/q3/.q3a/baseq3", server_.string());
    return ReplaceAll(text, "/usr/local/bin/", (bin_ / "").string());
  }

  // A working folder as zrp-setup makes it, with the recipe's settings lines.
  // A recipe that does not follow the log first removes the line of
  // zrp-setup that does ("FOLLOWLOG=TRUE"), and one without the database also
  // the lines of the databases and the modern site that needs them, as the
  // README says.
  void MakeWorkingFolder(std::string_view settings, bool following = false) {
    Shell made = Run("zrp-setup /srv/q3stats\n");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::string cfg = ReadHostFile(work_ / "zrp.cfg");
    std::vector<std::string_view> removed;
    if (!following) removed.push_back("\nFOLLOWLOG=TRUE\n");
    if (settings.find("LOCALDATABASE=TRUE\n") == std::string_view::npos) {
      removed.insert(removed.end(),
                     {"\nLOCALDATABASE=TRUE\n", "\nSQLDATABASE=TRUE\n", "\nSITESTYLE=MODERN\n"});
    }
    for (std::string_view line : removed) {
      const std::size_t at = cfg.find(line);
      ASSERT_NE(at, std::string::npos) << line;
      cfg.erase(at + 1, line.size() - 1);
    }
    WriteHostFile(work_ / "zrp.cfg", cfg + Localized(std::string(settings)));
  }

  // The server writes `text` to the end of its log; finished games counts
  // the games whose end line it holds.
  void ServerWrites(std::string_view text) {
    written_ += text;
    WriteHostFile(server_ / "games.log", ReadHostFile(server_ / "games.log") + std::string(text));
  }
  // The two games of the example log as the server plays them in round
  // `round`: other games than those of any other round (the store keeps
  // games of the same lines once).
  std::string Played(int round) const {
    std::string games = chunk_;
    const std::string name = "\\sv_hostname\\Example Arena";
    for (std::size_t at = 0; (at = games.find(name, at)) != std::string::npos; at += name.size())
      games.insert(at + name.size(), " " + std::to_string(round));
    return games;
  }
  // The example log holds two games of more than a minute.
  int GamesIn(std::string_view text) const {
    int games = 0;
    for (std::size_t at = 0; (at = text.find("ShutdownGame:\n", at)) != std::string_view::npos;
         ++at) {
      ++games;
    }
    return games;
  }

  // The games on the site: one folder per game below www/LOGS.
  int SiteGames() const {
    int games = 0;
    if (!fs::exists(work_ / "www/LOGS")) return -1;
    for (const auto& entry : fs::directory_iterator(work_ / "www/LOGS")) {
      if (entry.is_directory() && entry.path().extension() == ".LOG") ++games;
    }
    return games;
  }

  // The cron line's command: what follows its five time fields.
  std::string CronCommand() const {
    std::smatch match;
    const std::string recipe = Recipe("crontab");
    const std::string line = recipe.substr(0, recipe.find('\n'));
    if (!std::regex_match(line, match, std::regex(R"((\S+\s+){5}(.+))"))) return "exit 99\n";
    return match[2].str() + "\n";
  }

  // Runs the cron line after each of three rounds of writing by the server;
  // the second round ends inside a line of an unfinished game, which the
  // third completes. After each run the log is as the server wrote it and
  // the site shows every game that the log has finished.
  void CronRoundsShowEveryFinishedGame() {
    const std::string cron = CronCommand();
    const std::string half = chunk_.substr(0, chunk_.size() / 2);
    const std::string rest = chunk_.substr(chunk_.size() / 2);
    for (const std::string& more : {chunk_, chunk_ + half, rest + chunk_}) {
      ServerWrites(more);
      Shell ran = Run(cron);
      ASSERT_EQ(ran.exitCode, 0) << ReadHostFile(work_ / "zrp.out");
      EXPECT_EQ(ReadHostFile(server_ / "games.log"), written_) << "the log was changed";
      EXPECT_EQ(SiteGames(), GamesIn(written_));
    }
  }

  fs::path work_, server_, bin_;
  std::string chunk_;    // two finished games
  std::string written_;  // all the server wrote to its current log
};

TEST_F(RecipeTest, LiveLogReadInPlaceFromCronShowsEveryFinishedGameAndLeavesTheLog) {
  MakeWorkingFolder(Recipe("live.cfg"));
  ASSERT_EQ(GamesIn(chunk_), 2);
  CronRoundsShowEveryFinishedGame();
  const std::string out = ReadHostFile(work_ / "zrp.out");
  EXPECT_EQ(out.find("hint:"), std::string::npos) << out;
  EXPECT_EQ(out.find("warning:"), std::string::npos) << out;
}

TEST_F(RecipeTest, RestartScriptKeepsEveryGameOnceAndNeverOverwritesALeftOverLog) {
  MakeWorkingFolder(Recipe("rotate.cfg"));
  const std::string script = Recipe("rotate.sh");
  int total = 0;

  ServerWrites(Played(1));
  total += 2;
  Shell ran = Run(script);
  ASSERT_EQ(ran.exitCode, 0) << ran.output;
  EXPECT_FALSE(fs::exists(server_ / "games.log"));
  EXPECT_EQ(ReadHostFile(work_ / "OLDLOGS.ZRP/incoming.001"), Played(1));
  EXPECT_EQ(SiteGames(), total);

  // A log that an earlier run could not finish is waiting: it is processed,
  // and the server's log stays for the next restart.
  WriteHostFile(work_ / "incoming.log", Played(2));
  total += 2;
  written_.clear();
  ServerWrites(Played(3) + Played(4));
  ran = Run(script);
  ASSERT_EQ(ran.exitCode, 0) << ran.output;
  EXPECT_EQ(ReadHostFile(server_ / "games.log"), written_);
  EXPECT_EQ(SiteGames(), total);

  total += 4;
  ran = Run(script);
  ASSERT_EQ(ran.exitCode, 0) << ran.output;
  EXPECT_FALSE(fs::exists(server_ / "games.log"));
  EXPECT_EQ(ReadHostFile(work_ / "OLDLOGS.ZRP/incoming.003"), written_);
  EXPECT_EQ(SiteGames(), total);
  EXPECT_EQ(ran.output.find("hint:"), std::string::npos) << ran.output;

  EXPECT_EQ(ReadHostFile(dir() / "systemctl.calls"),
            "stop q3server\nstart q3server\nstop q3server\nstart q3server\n"
            "stop q3server\nstart q3server\n");
  // Nothing private below the site folder.
  for (const std::string& file : ListTree(work_ / "www")) {
    EXPECT_TRUE(file.starts_with("LOGS/") || file.starts_with("DATA/") || file.starts_with("DOCS/"))
        << file;
  }
}

TEST_F(RecipeTest, SystemdServiceRunsTheProgramInTheWorkingFolder) {
  MakeWorkingFolder(Recipe("live.cfg"));
  const std::string service = Recipe("zrp.service");
  std::smatch dirMatch, execMatch;
  ASSERT_TRUE(std::regex_search(service, dirMatch, std::regex(R"(\nWorkingDirectory=(.*)\n)")));
  ASSERT_TRUE(std::regex_search(service, execMatch, std::regex(R"(\nExecStart=(.*)\n)")));
  EXPECT_NE(service.find("\nType=oneshot\n"), std::string::npos);
  const std::string timer = Recipe("zrp.timer");
  EXPECT_NE(timer.find("\nOnCalendar=*:0/10\n"), std::string::npos);
  EXPECT_NE(timer.find("\nWantedBy=timers.target\n"), std::string::npos);

  for (int round = 1; round <= 2; ++round) {
    ServerWrites(chunk_);
    Shell ran = Run("cd " + dirMatch[1].str() + " && " + execMatch[1].str() + "\n");
    ASSERT_EQ(ran.exitCode, 0) << ran.output;
    EXPECT_EQ(SiteGames(), 2 * round);
    EXPECT_EQ(ReadHostFile(server_ / "games.log"), written_);
  }
}

// The watch service runs "zrp --watch" in the working folder; systemd stops
// it with SIGTERM, which ends it with exit 0 (tests/e2e/watch_test.cc).
TEST_F(RecipeTest, TheWatchServiceFollowsTheLogInTheWorkingFolder) {
  const std::string service = Recipe("zrp-watch.service");
  std::smatch dirMatch;
  ASSERT_TRUE(std::regex_search(service, dirMatch, std::regex(R"(\nWorkingDirectory=(.*)\n)")));
  EXPECT_EQ(dirMatch[1].str(), "/srv/q3stats");
  EXPECT_NE(service.find("\nExecStart=/usr/local/bin/zrp --watch\n"), std::string::npos);
  EXPECT_NE(service.find("\nType=simple\n"), std::string::npos);
  // Following is what it needs: the folder of zrp-setup with the log's line.
  MakeWorkingFolder(Recipe("follow.cfg"), true);
  ServerWrites(chunk_);
  Shell ran =
      Run("cd /srv/q3stats && (/usr/local/bin/zrp --watch & pid=$!; "
          "for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do "
          "[ -e www/LOGS/00000002.LOG/GLOBALS.HTM ] && break; sleep 0.5; done; "
          "kill -TERM $pid; wait $pid)\n");
  EXPECT_EQ(ran.exitCode, 0) << ran.output;
  EXPECT_EQ(SiteGames(), 2);
}

TEST_F(RecipeTest, SetupExampleMakesAFolderThatReadsTheLiveLog) {
  ServerWrites(chunk_);
  Shell ran = Run(Recipe("setup.sh"));
  ASSERT_EQ(ran.exitCode, 0) << ran.output;
  EXPECT_EQ(SiteGames(), 2);
  EXPECT_EQ(ReadHostFile(server_ / "games.log"), written_);
  EXPECT_EQ(ran.output.find("hint:"), std::string::npos) << ran.output;
}

TEST_F(RecipeTest, FollowingTheLiveLogStoresEveryFinishedGameOnce) {
  MakeWorkingFolder(Recipe("follow.cfg"), true);
  CronRoundsShowEveryFinishedGame();
  const std::string out = ReadHostFile(work_ / "zrp.out");
  EXPECT_EQ(out.find("hint:"), std::string::npos) << out;
}

}  // namespace
}  // namespace zrp::testing
