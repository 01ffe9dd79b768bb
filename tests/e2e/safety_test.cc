// What an attacker, a careless admin or a busy machine can do to a run: links
// planted in the site, FIFOs where files should be, two runs that share an
// archive folder or a database, a byte 26 in a chat line, markup in the
// server's own values, a log reached through a link, a closed standard
// output. Each run of the built program must stay inside the site, end (never
// hang), keep every game exactly once and say what went wrong.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/program_runner.h"
#include "platform/build.h"
#include "test_support.h"

namespace zrp {
namespace {

namespace fs = std::filesystem;
using testing::ListTree;
using testing::ReadHostFile;
using testing::TextLines;
using testing::WriteHostFile;

const std::string kSep = kDosBuild ? "\\" : "/";

// One game of two players (one kill, three minutes) started by `init`, with
// an optional chat line.
std::string Game(const std::string& init, const std::string& chat = "") {
  std::string log = "  0:00 InitGame: " + init + "\n";
  log +=
      "  0:01 ClientUserinfoChanged: 0 n\\Ann\\t\\1\\model\\sarge/default\\hmodel\\sarge\\c1\\4\n";
  log += "  0:01 ClientBegin: 0\n";
  log +=
      "  0:02 ClientUserinfoChanged: 1 n\\Bo\\t\\2\\model\\visor/default\\hmodel\\visor\\c1\\4\n";
  log += "  0:02 ClientBegin: 1\n";
  log += "  0:30 Kill: 0 1 10: Ann killed Bo by MOD_RAILGUN\n";
  if (!chat.empty()) log += "  0:40 say: Ann: " + chat + "\n";
  log += "  3:00 ShutdownGame:\n";
  return log;
}

std::string PlainGame(int n) {
  return Game("\\sv_hostname\\Test " + std::to_string(n) +
              "\\g_gametype\\0\\fraglimit\\20\\timelimit\\15\\mapname\\q3dm17");
}

std::string Games(int count) {
  std::string log;
  for (int n = 1; n <= count; ++n) log += PlainGame(n);
  return log;
}

// The game count in the header of DB/GAMES.QDB below `dir` (0 without one).
int StoredGames(const fs::path& dir = ".") {
  std::string db = ReadHostFile(dir / "DB" / "GAMES.QDB");
  if (db.size() < 4) return 0;
  return static_cast<unsigned char>(db[2]) | static_cast<unsigned char>(db[3]) << 8;
}

int GameFolders(const fs::path& dir = ".") {
  int count = 0;
  if (!fs::exists(dir / "LOGS")) return 0;
  for (const auto& entry : fs::directory_iterator(dir / "LOGS")) count += entry.is_directory();
  return count;
}

void MakeSite(const fs::path& dir = ".") {
  fs::create_directories(dir / "LOGS");
  fs::create_directories(dir / "DB");
}

// A run of the program with standard output and standard error apart.
struct Outcome {
  std::string out;
  std::string err;
  int exitCode = -1;  // -1: ended by a signal (a hang ends by SIGALRM)
};

// Starts the program in `dir`, standard output to `out` and standard error
// to `err` (descriptors, kept open by the caller). A run still going after
// 20 seconds is killed: a hang fails the test instead of stopping the suite.
pid_t Start(const fs::path& dir, int out, int err) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::signal(SIGPIPE, SIG_DFL);
    ::alarm(20);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    ::execl(ZRP_PROGRAM_PATH, ZRP_PROGRAM_PATH, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  return pid;
}

int Wait(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program in `dir`; with `closedOutput` its standard output is a
// pipe whose reading end is closed before the run starts. The console of
// zrp.exe under Wine is given as ConsoleLines makes it.
Outcome RunIn(const fs::path& dir, bool closedOutput = false) {
  const fs::path outFile = fs::temp_directory_path() / ("zrp-out-" + std::to_string(::getpid()));
  const fs::path errFile = fs::temp_directory_path() / ("zrp-err-" + std::to_string(::getpid()));
  int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int pipes[2] = {-1, -1};
  if (closedOutput && ::pipe(pipes) == 0) {
    ::close(pipes[0]);
    ::close(out);
    out = pipes[1];
  }
  Outcome outcome;
  outcome.exitCode = Wait(Start(dir, out, err));
  ::close(out);
  ::close(err);
  outcome.out = ReadHostFile(outFile);
  outcome.err = ReadHostFile(errFile);
  if (testing::kUnderWine) {
    outcome.out = testing::ConsoleLines(outcome.out);
    outcome.err = testing::ConsoleLines(outcome.err);
  }
  fs::remove(outFile);
  fs::remove(errFile);
  return outcome;
}

class Safety : public testing::ScratchDir {};

// zrp.exe (run under Wine in place of zrp-dos) has a file layer of its own,
// which these runs check too where Wine can show it the case; where it
// cannot, the run is skipped with the reason.
#define SKIP_UNDER_WINE(why) \
  if (testing::kUnderWine) GTEST_SKIP() << "zrp.exe under Wine: " why

// A link planted below LOGS, where the run writes a page, a chat file or a
// game folder: the run stops with error 40 naming the path, and the file the
// link points to stays as it was (nor is anything made beside it).
//
// Under Wine only the link to a folder: Wine shows a Linux link to a folder
// as a reparse point, but a link to a file as the file itself.
TEST_F(Safety, LinksPlantedBelowLogsAreNeverFollowed) {
  struct Case {
    const char* link;   // below LOGS
    bool toFolder;      // the link points at a folder
    std::string shown;  // the path of the message
  };
  const Case cases[] = {
      {"INDEX.HTM", false, kDosBuild ? ".\\logs\\index.htm" : "./LOGS/INDEX.HTM"},
      {"CHATLOG.1", false, "." + kSep + "LOGS" + kSep + "CHATLOG.1"},
      {"00000002.LOG", true, "." + kSep + "LOGS" + kSep + "00000002.LOG" + kSep + "GLOBALS.HTM"},
  };
  for (bool database : {false, true}) {
    for (const Case& c : cases) {
      if (testing::kUnderWine && !c.toFolder) continue;
      SCOPED_TRACE(std::string(c.link) + (database ? " database" : " pages"));
      fs::remove_all(dir() / "w");
      fs::remove_all(dir() / "outside");
      const fs::path w = dir() / "w";
      MakeSite(w);
      fs::create_directories(dir() / "outside");
      WriteHostFile(dir() / "outside" / "victim", "keep");
      WriteHostFile(
          w / "GAMES.LOG",
          Game("\\sv_hostname\\A\\g_gametype\\0\\mapname\\q3dm17", "hello") + PlainGame(2));
      WriteHostFile(w / "zrp.cfg",
                    database ? TextLines({"PROCESSCHATLOGS=TRUE", "LOCALDATABASE=TRUE", ""})
                             : TextLines({"PROCESSCHATLOGS=TRUE", ""}));
      fs::create_symlink(c.toFolder ? "../../outside" : "../../outside/victim",
                         w / "LOGS" / c.link);

      Outcome run = RunIn(w);
      EXPECT_EQ(run.exitCode, 40) << run.out;
      EXPECT_NE(run.out.find("Runtime error 40: create " + c.shown + "\n" + c.shown +
                             " goes through a symbolic link below LOGS, which is never followed\n"),
                std::string::npos)
          << run.out;
      EXPECT_EQ(ReadHostFile(dir() / "outside" / "victim"), "keep");
      EXPECT_EQ(ListTree(dir() / "outside"), std::vector<std::string>{"victim"});
    }
  }
}

// A page below LOGS that is a hard link to a file elsewhere, before the
// first run and between two runs that change it: each run gives the page new
// bytes as a file of its own, and the file elsewhere keeps its bytes, for the
// classic site with and without the games database and for the modern site.
TEST_F(Safety, AHardLinkBelowLogsNeverCarriesAWriteOutside) {
  const std::vector<std::string> configs[] = {
      {},
      {"LOCALDATABASE=TRUE"},
      {"LOCALDATABASE=TRUE", "SQLDATABASE=TRUE", "SITESTYLE=MODERN"},
  };
  for (const std::vector<std::string>& config : configs) {
    SCOPED_TRACE(config.empty() ? std::string("classic") : config.back());
    fs::remove_all(dir() / "w");
    fs::remove_all(dir() / "outside");
    const fs::path w = dir() / "w";
    const fs::path outside = dir() / "outside";
    MakeSite(w);
    fs::create_directories(outside);
    std::string text;
    for (const std::string& line : config) text += TextLines({line, ""});
    WriteHostFile(w / "zrp.cfg", text);
    WriteHostFile(outside / "victim", "keep");
    fs::create_hard_link(outside / "victim", w / "LOGS" / "INDEX.HTM");
    WriteHostFile(w / "GAMES.LOG", Games(2));
    Outcome first = RunIn(w);
    ASSERT_EQ(first.exitCode, 0) << first.out;
    EXPECT_EQ(ReadHostFile(outside / "victim"), "keep");
    EXPECT_EQ(fs::hard_link_count(w / "LOGS" / "INDEX.HTM"), 1u);
    EXPECT_NE(ReadHostFile(w / "LOGS" / "INDEX.HTM").find("<html"), std::string::npos);

    // Links to the pages as they are now; the next run changes both.
    const std::string index = ReadHostFile(w / "LOGS" / "INDEX.HTM");
    fs::create_hard_link(w / "LOGS" / "INDEX.HTM", outside / "index");
    const fs::path game = w / "LOGS" / "00000001.LOG" / "GLOBALS.HTM";
    ASSERT_TRUE(fs::exists(game));
    const std::string globals = ReadHostFile(game);
    fs::create_hard_link(game, outside / "globals");
    WriteHostFile(w / "GAMES.LOG", Game("\\sv_hostname\\Other\\g_gametype\\0\\mapname\\q3dm6"));
    Outcome second = RunIn(w);
    ASSERT_EQ(second.exitCode, 0) << second.out;
    EXPECT_EQ(ReadHostFile(outside / "index"), index);
    EXPECT_NE(ReadHostFile(w / "LOGS" / "INDEX.HTM"), index);
    EXPECT_EQ(ReadHostFile(outside / "globals"), globals);
    EXPECT_EQ(ListTree(outside), (std::vector<std::string>{"globals", "index", "victim"}));
    for (const std::string& file : ListTree(w / "LOGS")) {
      EXPECT_FALSE(file.ends_with("~")) << file << " left beside a page";
    }
  }
}

// A FIFO as the log, the configuration, the games database or a page: the
// run ends at once with error 6 and says what the file is. (A FIFO named by
// a LOGFILE line is a log that cannot be opened: "No logfile found.")
TEST_F(Safety, AFifoNeverHoldsTheRun) {
  struct Case {
    const char* fifo;
    std::string message;
  };
  const std::string db = "DB" + kSep + "GAMES.QDB";
  const std::string index = kDosBuild ? ".\\logs\\index.htm" : "./LOGS/INDEX.HTM";
  const Case cases[] = {
      {"GAMES.LOG", "Runtime error 6: open GAMES.LOG\nGAMES.LOG is a FIFO, not a regular file\n"},
      {"zrp.cfg", "Runtime error 6: open zrp.cfg\nzrp.cfg is a FIFO, not a regular file\n"},
      {"DB/GAMES.QDB",
       "Runtime error 6: open " + db + "\n" + db + " is a FIFO, not a regular file\n"},
      {"LOGS/INDEX.HTM",
       "Runtime error 6: create " + index + "\n" + index + " is a FIFO, not a regular file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fifo);
    fs::remove_all(dir() / "w");
    const fs::path w = dir() / "w";
    MakeSite(w);
    WriteHostFile(w / "GAMES.LOG", Games(1));
    WriteHostFile(w / "zrp.cfg", TextLines({"LOCALDATABASE=TRUE", ""}));
    fs::remove(w / c.fifo);
    ASSERT_EQ(::mkfifo((w / c.fifo).c_str(), 0600), 0);
    Outcome run = RunIn(w);
    EXPECT_EQ(run.exitCode, 6) << run.out;
    EXPECT_TRUE(run.out.ends_with(c.message)) << run.out;
  }
}

// Two folders whose logs share their first eight characters archive into one
// OLDLOGS.ZRP at the same time: every log gets a number of its own and no
// archive replaces another.
TEST_F(Safety, RunsThatArchiveAtOnceKeepEveryLog) {
  SKIP_UNDER_WINE(
      "runs at once drop their Wine server connection now and then (a wine client error), "
      "which fails a run for a reason outside the program; the Windows locks are "
      "tested in the Windows layer's own tests");
  const fs::path logs = dir() / "server";
  const char* const names[] = {"serverlog1.log", "serverlog2.log"};
  for (int side = 0; side < 2; ++side) {
    const fs::path w = dir() / ("w" + std::to_string(side));
    MakeSite(w);
    WriteHostFile(w / "zrp.cfg", TextLines({std::string("LOGFILE=../server/") + names[side],
                                            "LOCALDATABASE=TRUE", ""}));
  }
  constexpr int kRounds = 20;
  int devNull = ::open("/dev/null", O_WRONLY);
  for (int round = 0; round < kRounds; ++round) {
    for (int side = 0; side < 2; ++side) {
      WriteHostFile(logs / names[side], PlainGame(side) + "  0:00 round " + std::to_string(round) +
                                            " side " + std::to_string(side) + "\n");
    }
    pid_t first = Start(dir() / "w0", devNull, devNull);
    pid_t second = Start(dir() / "w1", devNull, devNull);
    ASSERT_EQ(Wait(first), 0);
    ASSERT_EQ(Wait(second), 0);
  }
  ::close(devNull);
  // Every log of every round is in the archive, once.
  std::vector<std::string> seen;
  for (const auto& name : ListTree(logs / "OLDLOGS.ZRP")) {
    std::string log = ReadHostFile(logs / "OLDLOGS.ZRP" / name);
    std::size_t at = log.find("  0:00 round ");
    ASSERT_NE(at, std::string::npos) << name;
    seen.push_back(log.substr(at));
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen.size(), 2u * kRounds);
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(StoredGames(dir() / "w0") + StoredGames(dir() / "w1"), 2 * kRounds);
}

// DOS build: a byte 26 inside a chat line is a character of it; the lines
// after it are read. Only 26, CR and LF after it make it the end of the file.
TEST_F(Safety, AByte26InAChatLineEndsNothing) {
  MakeSite();
  std::string log = Game("\\sv_hostname\\A\\g_gametype\\0\\mapname\\q3dm17", "see \x1a here") +
                    Games(3) + "\x1a\r\n\x1a";
  WriteHostFile("GAMES.LOG", log);
  WriteHostFile("zrp.cfg", TextLines({"PROCESSCHATLOGS=TRUE", "LOCALDATABASE=TRUE", ""}));
  Outcome run = RunIn(dir());
  ASSERT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(StoredGames(), 4);
  EXPECT_EQ(GameFolders(), 4);
  EXPECT_NE(ReadHostFile("LOGS/00000001.LOG/CHATLOG.HTM").find("see \x1a here"), std::string::npos);
}

// Markup in the map name, the team names and the limits (server-side values
// that team commands let players set) reaches no page as markup.
TEST_F(Safety, MarkupInServerValuesIsEscaped) {
  MakeSite();
  WriteHostFile("GAMES.LOG", Game("\\sv_hostname\\A\\g_gametype\\4\\fraglimit\\<svg o>"
                                  "\\timelimit\\<b>\\capturelimit\\<i>\\g_redTeam\\<img onerror=2>"
                                  "\\g_blueTeam\\<script>t</script>\\mapname\\<script>m</script>"
                                  "\\gamename\\baseq3"));
  for (bool database : {false, true}) {
    SCOPED_TRACE(database ? "database" : "pages");
    WriteHostFile("zrp.cfg", database ? TextLines({"LOGACTION=NONE", "LOCALDATABASE=TRUE", ""})
                                      : TextLines({"LOGACTION=NONE", ""}));
    Outcome run = RunIn(dir());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    const std::string globals = ReadHostFile("LOGS/00000001.LOG/GLOBALS.HTM");
    const std::string index = ReadHostFile("LOGS/INDEX.HTM");
    for (const char* tag : {"<svg", "<img on", "<script", "<b>", "<i>"}) {
      EXPECT_EQ(globals.find(tag), std::string::npos) << tag;
      EXPECT_EQ(index.find(tag), std::string::npos) << tag;
    }
    EXPECT_NE(globals.find("&lt;img onerror=2&gt; (red)"), std::string::npos) << globals;
    // The database keeps three characters of a limit, 15 of a map name.
    EXPECT_NE(globals.find("<td class=w>&lt;sv"), std::string::npos) << globals;
    EXPECT_NE(globals.find("<td class=w>&lt;i&gt;</td><td class=w>&lt;b&gt;</td>"),
              std::string::npos)
        << globals;
    EXPECT_NE(globals.find("&lt;script&gt;m&lt;/scri"), std::string::npos) << globals;
    EXPECT_NE(index.find("&lt;script&gt;m&lt;/scri"), std::string::npos) << index;
  }
}

// The working folders `a` and `b` below `root`, with the database on; b's DB
// is a link to a's.
void ShareOneDatabase(const fs::path& root) {
  MakeSite(root / "a");
  fs::create_directories(root / "b" / "LOGS");
  fs::create_directory_symlink("../a/DB", root / "b" / "DB");
  for (const char* w : {"a", "b"})
    WriteHostFile(root / w / "zrp.cfg", TextLines({"LOCALDATABASE=TRUE", ""}));
}

// Two working folders that share one DB folder (through a link): a run that
// finds the database locked by the other folder's run waits its turn, as a
// second run in one folder does, and stores nothing.
// (zrp.exe locks the file ZRP.LCK in DB, whose lock Wine sets as a POSIX
// record lock.)
TEST_F(Safety, ARunWaitsForTheRunThatHoldsItsDatabase) {
  const fs::path a = dir() / "a";
  const fs::path b = dir() / "b";
  ShareOneDatabase(dir());
  WriteHostFile(b / "GAMES.LOG", Games(2));

  int held = -1;
  if (testing::kUnderWine) {
    held = ::open((a / "DB" / "ZRP.LCK").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(held, 0);
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    ASSERT_EQ(::fcntl(held, F_SETLK, &whole), 0);
  } else {
    held = ::open((a / "DB").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
  }
  Outcome run = RunIn(b);
  ::close(held);
  EXPECT_EQ(run.out, "Another run is in progress in this folder.\n");
  EXPECT_EQ(run.exitCode, 75);
  EXPECT_TRUE(fs::exists(b / "GAMES.LOG"));
  EXPECT_EQ(StoredGames(a), 0);

  // Once it is free the run goes ahead.
  run = RunIn(b);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(StoredGames(a), 2);
}

// Two folders sharing a DB run at once, round after round: every game is
// stored exactly once; a run that had to wait leaves its log for the next.
TEST_F(Safety, RunsThatShareADatabaseStoreEveryGameOnce) {
  SKIP_UNDER_WINE(
      "runs at once drop their Wine server connection now and then (a wine client error), "
      "which fails a run for a reason outside the program; the Windows locks are "
      "tested in the Windows layer's own tests");
  const fs::path a = dir() / "a";
  const fs::path b = dir() / "b";
  ShareOneDatabase(dir());
  int devNull = ::open("/dev/null", O_WRONLY);
  int written = 0;
  for (int round = 0; round < 15; ++round) {
    for (const fs::path& w : {a, b}) {
      if (!fs::exists(w / "GAMES.LOG")) {
        WriteHostFile(w / "GAMES.LOG", Games(2));
        written += 2;
      }
    }
    pid_t first = Start(a, devNull, devNull);
    pid_t second = Start(b, devNull, devNull);
    int codes[] = {Wait(first), Wait(second)};
    for (int code : codes) EXPECT_TRUE(code == 0 || code == 75) << code;
  }
  ::close(devNull);
  int left = 0;
  for (const fs::path& w : {a, b}) {
    if (fs::exists(w / "GAMES.LOG")) left += 2;
  }
  EXPECT_EQ(StoredGames(a), written - left);
}

// A LOGFILE that is a symbolic link: MOVE or KILL would move or erase the
// link and leave the log, whose games the next run would store again. Such a
// run is refused before it reads anything; with NONE the link is read.
TEST_F(Safety, ALinkedLogIsReadButNeverDisposedOf) {
  SKIP_UNDER_WINE(
      "a Linux link to a file looks like the file itself there, and Wine makes no "
      "Windows links");
  MakeSite();
  fs::create_directories("server");
  WriteHostFile("server/games.log", Games(2));
  fs::create_symlink("server/games.log", "GAMES.LOG");
  for (const char* action : {"MOVE", "KILL"}) {
    SCOPED_TRACE(action);
    WriteHostFile("zrp.cfg",
                  TextLines({std::string("LOGACTION=") + action, "LOCALDATABASE=TRUE", ""}));
    Outcome run = RunIn(dir());
    EXPECT_EQ(run.exitCode, 78);
    EXPECT_TRUE(run.out.ends_with(
        std::string("The log GAMES.LOG is a symbolic link: LogAction=") + action +
        " would act on the link, not on the log.\n"
        "Point LOGFILE at the log itself, or set LOGACTION=NONE or FOLLOWLOG=TRUE.\n"))
        << run.out;
    EXPECT_TRUE(fs::is_symlink("GAMES.LOG"));
    EXPECT_EQ(StoredGames(), 0);
  }
  WriteHostFile("zrp.cfg", TextLines({"LOGACTION=NONE", "LOCALDATABASE=TRUE", ""}));
  Outcome run = RunIn(dir());
  EXPECT_EQ(run.exitCode, 0) << run.out;
  EXPECT_EQ(StoredGames(), 2);
  EXPECT_TRUE(fs::is_symlink("GAMES.LOG"));
}

// A closed standard output (the reader of a pipe gone): the run ends with
// error 32 on standard error instead of a signal, and the log stays where it
// is, its games not stored.
TEST_F(Safety, AClosedStandardOutputEndsTheRunBeforeTheLogGoes) {
  SKIP_UNDER_WINE("its standard output is a file that the wrapper copies out afterwards");
  for (bool database : {false, true}) {
    SCOPED_TRACE(database ? "database" : "pages");
    fs::remove_all("LOGS");
    fs::remove_all("DB");
    MakeSite();
    WriteHostFile("GAMES.LOG", Games(2));
    WriteHostFile("zrp.cfg", database ? TextLines({"LOCALDATABASE=TRUE", ""}) : TextLines({""}));
    Outcome run = RunIn(dir(), true);
    EXPECT_EQ(run.exitCode, 32);
    // (Hints may follow it.)
    EXPECT_TRUE(run.err.starts_with("Runtime error 32: write standard output\n")) << run.err;
    EXPECT_TRUE(fs::exists("GAMES.LOG"));
    EXPECT_EQ(StoredGames(), 0);
  }
}

// A LOGS folder that cannot be written (when the tests do not run as root,
// who may write anyway): the run names the folder it could not make and
// stops with that error, not with "file not found" for a page in it.
TEST_F(Safety, AReadOnlyLogsFolderIsReportedAsSuch) {
  SKIP_UNDER_WINE("not yet seen to work (the tests run as root here)");
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  MakeSite();
  WriteHostFile("GAMES.LOG", Games(1));
  ::chmod("LOGS", 0555);
  Outcome run = RunIn(dir());
  ::chmod("LOGS", 0755);
  EXPECT_EQ(run.exitCode, EACCES);
  EXPECT_TRUE(
      run.out.ends_with("Runtime error 13: create ." + kSep + "LOGS" + kSep + "00000001.LOG\n"))
      << run.out;
}

}  // namespace
}  // namespace zrp
