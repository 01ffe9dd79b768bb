// The admin's common mistakes, each run by the built program in a folder of
// its own, as a user who is not root (the tests' own user, or "nobody" when
// the tests run as root, who may read and write anything): each gives its
// exact last message, hint and exit code, and a run that stops leaves the
// log, GAMES.QDB, the store and the site as they were.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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
using testing::ReadHostFile;
using testing::WriteHostFile;

constexpr uid_t kNobody = 65534;

// The user the program runs as, and its name as the hints give it.
uid_t RunUid() { return ::geteuid() == 0 ? kNobody : ::geteuid(); }
std::string RunUserName() {
  const struct passwd* entry = ::getpwuid(RunUid());
  return entry != nullptr ? entry->pw_name : "uid " + std::to_string(RunUid());
}

struct Outcome {
  std::string out, err;
  int code = -1;
};

// Runs the program in `dir` with `words` as RunUid(): standard output and
// error through files, so that neither can fill a pipe.
Outcome RunAsUser(const fs::path& dir, const std::vector<std::string>& words) {
  const fs::path outPath = dir.parent_path() / (dir.filename().string() + ".out");
  const fs::path errPath = dir.parent_path() / (dir.filename().string() + ".err");
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen(outPath.c_str(), "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr))
      ::_exit(127);
    if (::chdir(dir.c_str()) != 0) ::_exit(127);
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(126);
    }
    std::vector<char*> argv{const_cast<char*>(ZRP_PROGRAM_PATH)};
    for (const auto& word : words) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    ::execv(ZRP_PROGRAM_PATH, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Outcome run;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadHostFile(outPath);
  run.err = ReadHostFile(errPath);
  return run;
}

// Hands the whole tree below `dir` to the user the program runs as.
void GiveToRunUser(const fs::path& dir) {
  if (::geteuid() != 0) return;
  ASSERT_EQ(::lchown(dir.c_str(), kNobody, kNobody), 0);
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
  }
}

// Takes `path` from the user the program runs as and gives it `mode`: owned
// by root when the tests run as root, else only the mode (the owner's bits
// then lack what `mode` lacks for others).
void Deny(const fs::path& path, mode_t mode) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  } else {
    ASSERT_EQ(::chmod(path.c_str(), mode & 0007 ? (mode & 0007) * 0111 : 0), 0);
  }
}

// Every file below `dir`, as relative paths, and its bytes.
testing::FileTree Snapshot(const fs::path& dir) {
  testing::FileTree tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    tree[fs::relative(entry.path(), dir).string()] = ReadHostFile(entry.path());
  }
  return tree;
}

// The last line of `text` (without its line end).
std::string LastLine(const std::string& text) {
  std::string body = text;
  if (!body.empty() && body.back() == '\n') body.pop_back();
  const std::size_t cut = body.rfind('\n');
  return cut == std::string::npos ? body : body.substr(cut + 1);
}

class Mistakes : public testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    if (testing::kUnderWine) GTEST_SKIP() << "Windows has no owners and modes of this kind";
    if (::geteuid() == 0 && ::getpwuid(kNobody) == nullptr) GTEST_SKIP() << "no user nobody";
  }
};

// The tables of settings and messages are the Linux build's.
#define SKIP_IN_DOS_BUILD() \
  if (kDosBuild) GTEST_SKIP() << "the Linux build's table; the DOS build reads the same way"

const fs::path kExampleLog = fs::path(ZRP_SOURCE_DIR) / "example" / "games.log";
const std::string kDatabase = "LOGFILE=games.log\nHTMLOUTPUT=www/\nLOCALDATABASE=TRUE\n";
const std::string kStore = kDatabase + "SQLDATABASE=TRUE\n";

struct Case {
  const char* name;
  std::string config;                          // zrp.cfg
  std::function<void(const fs::path&)> spoil;  // the mistake, made after the folder is given away
  int code;
  std::string lastOut;  // the last line of standard output
  std::string hint;     // the one line on standard error ("" for none)
};

TEST_F(Mistakes, EachGivesItsMessageHintAndExitCodeAndAStoppedRunChangesNothing) {
  SKIP_IN_DOS_BUILD();
  const std::string user = RunUserName();
  const std::string readFix =
      " (or a folder above it): add that user to the log's group and make "
      "it readable there (chmod g+r games.log), or grant it alone: "
      "setfacl -m u:" +
      user + ":r games.log";
  auto writeFix = [&](const std::string& folder) {
    return "hint: zrp runs as " + user + ", who may not write in " + folder +
           ": give it to that user (chown -R " + user + " " + folder +
           "), or grant it: setfacl -R -m u:" + user + ":rwX " + folder;
  };
  const Case cases[] = {
      {"a log that may not be read, database on", kStore,
       [](const fs::path& d) { Deny(d / "games.log", 0600); }, 13,
       "Runtime error 13: open games.log",
       "hint: zrp runs as " + user + ", who may not read games.log" + readFix},
      {"a log that may not be read, database off", "LOGFILE=games.log\nHTMLOUTPUT=www/\n",
       [](const fs::path& d) { Deny(d / "games.log", 0600); }, 13,
       "Runtime error 13: open games.log",
       "hint: zrp runs as " + user + ", who may not read games.log" + readFix},
      {"a site folder that may not be written", "LOGFILE=games.log\nHTMLOUTPUT=www/\n",
       [](const fs::path& d) { Deny(d / "www" / "LOGS", 0755); }, 13,
       "Runtime error 13: create www/LOGS/00000001.LOG", writeFix("www/LOGS")},
      {"a DB folder that may not be written", kDatabase,
       [](const fs::path& d) { Deny(d / "DB", 0755); }, 13, "Runtime error 13: create DB/GAMES.QDB",
       writeFix("DB")},
      {"a DB folder that may not be written, store on", kStore,
       [](const fs::path& d) { Deny(d / "DB", 0755); }, 13, "Runtime error 13: create DB/STORE.DB",
       writeFix("DB")},
      {"a key in small letters",
       "logfile=games.log\nHTMLOUTPUT=www/\n",
       {},
       78,
       "Can't parse this line. Check for errors!",
       "hint: the keys of zrp.cfg are written in capitals, as LOGFILE (the Linux build reads them "
       "so)"},
  };
  int index = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path work = dir() / ("case" + std::to_string(index++));
    fs::create_directories(work / "www" / "LOGS");
    fs::create_directories(work / "DB");
    WriteHostFile(work / "games.log", ReadHostFile(kExampleLog));
    WriteHostFile(work / "zrp.cfg", c.config);
    GiveToRunUser(work);
    if (c.spoil) c.spoil(work);
    const testing::FileTree before = Snapshot(work);
    const Outcome run = RunAsUser(work, {});
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(LastLine(run.out), c.lastOut) << run.out;
    EXPECT_EQ(run.err, c.hint.empty() ? "" : c.hint + "\n");
    ::chmod(work.c_str(), 0755);
    testing::ExpectSameFiles(before, Snapshot(work), c.name);
  }
}

// A run that goes on, with a hint for what it could not do: the log stays as
// it was (the run does not read it, or leaves it in place).
TEST_F(Mistakes, AHintForWhatARunThatGoesOnCouldNotDo) {
  SKIP_IN_DOS_BUILD();
  const fs::path osp = testing::RealLogsDir() / "osp-ffa-tdm-tourney.log";
  const std::string setup =
      "HTMLOUTPUT=www/\nLOCALDATABASE=TRUE\nSQLDATABASE=TRUE\nSITESTYLE=MODERN\nFOLLOWLOG=TRUE\n";
  struct Hinted {
    const char* name;
    std::string config;
    std::string log;
    std::string hint;
  };
  std::vector<Hinted> cases = {
      {"LOGFILE with a blank after its value", kDatabase + "LOGFILE=games.log \n",
       ReadHostFile(kExampleLog),
       "hint: LOGFILE=games.log  names no file, so no games were read: only the site was rebuilt "
       "(the value ends in a blank, which is part of the name: remove it)"},
  };
  // An OSP log read as baseq3, in a folder as zrp-setup makes it.
  if (fs::exists(osp)) {
    cases.push_back({"an OSP log read as baseq3, followed, with the store",
                     setup + "LOGDIALECT=BASEQ3\nLOGFILE=games.log\n", ReadHostFile(osp),
                     "hint: the log has 157 game start lines but no game was kept (0 dropped as "
                     "shorter than one minute, which LOGZEROTIMES=TRUE keeps); its time stamps "
                     "look like OSP's (seconds.tenths, as in \"1012.4 InitGame:\"), which "
                     "LOGDIALECT=AUTO reads"});
  }
  int index = 0;
  for (const Hinted& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path work = dir() / ("hinted" + std::to_string(index++));
    fs::create_directories(work / "www" / "LOGS");
    fs::create_directories(work / "DB");
    WriteHostFile(work / "games.log", c.log);
    WriteHostFile(work / "zrp.cfg", c.config);
    GiveToRunUser(work);
    const Outcome run = RunAsUser(work, {});
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(LastLine(run.out), "finished.");
    EXPECT_EQ(run.err, c.hint + "\n");
    EXPECT_EQ(ReadHostFile(work / "games.log"), c.log);
  }
}

// The modern site is written after its games are stored: a site folder that
// may not be written stops the run with the error of the first folder it
// could not make, the games stay safe, and once the folder is given to the
// user the next run writes the site.
TEST_F(Mistakes, AModernSiteThatMayNotBeWrittenStopsAtItsFirstErrorWithTheGamesSafe) {
  SKIP_IN_DOS_BUILD();
  const fs::path work = dir() / "modern";
  fs::create_directories(work / "www" / "LOGS");
  fs::create_directories(work / "DB");
  const std::string log = ReadHostFile(kExampleLog);
  WriteHostFile(work / "games.log", log);
  WriteHostFile(work / "zrp.cfg", kStore + "SITESTYLE=MODERN\nFOLLOWLOG=TRUE\n");
  GiveToRunUser(work);
  Deny(work / "www" / "LOGS", 0755);
  const std::string user = RunUserName();
  Outcome run = RunAsUser(work, {});
  EXPECT_EQ(run.code, 13);
  EXPECT_EQ(LastLine(run.out), "Runtime error 13: create www/LOGS/00000001.LOG");
  EXPECT_EQ(run.err, "hint: zrp runs as " + user + ", who may not write in www/LOGS: give it to " +
                         "that user (chown -R " + user +
                         " www/LOGS), or grant it: setfacl -R -m u:" + user + ":rwX www/LOGS\n");
  EXPECT_TRUE(fs::is_empty(work / "www" / "LOGS"));
  EXPECT_EQ(ReadHostFile(work / "games.log"), log);

  GiveToRunUser(work);
  ::chmod((work / "www" / "LOGS").c_str(), 0755);
  run = RunAsUser(work, {});
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_TRUE(fs::is_regular_file(work / "www" / "LOGS" / "00000001.LOG" / "GLOBALS.HTM"));
}

// A word that starts with "-" and is not known prints the usage and exits
// 64, having read and changed nothing; -h and -V are --help and --version.
TEST_F(Mistakes, AnUnknownOptionNeverRunsTheProgram) {
  struct Word {
    const char* word;
    int code;
    const char* outStart;  // the start of standard output
    std::string err;
  };
  auto usage = [](const std::string& word) {
    return "zrp: unknown option " + word +
           " (nothing was read or changed)\nUsage: zrp [--watch | --rebuild | --help | "
           "--version]\n";
  };
  const Word words[] = {
      {"-h", 0, "Usage: zrp", ""},
      {"-V", 0, "zrp ZRP_2.12beta_", ""},
      {"--rebuld", 64, "", usage("--rebuld")},
      {"-v", 64, "", usage("-v")},
      {"--Help", 64, "", usage("--Help")},
      {"--watch=1", 64, "", usage("--watch=1")},
  };
  fs::create_directories(dir() / "work" / "LOGS");
  fs::create_directories(dir() / "work" / "DB");
  WriteHostFile(dir() / "work" / "GAMES.LOG", ReadHostFile(kExampleLog));
  WriteHostFile(dir() / "work" / "zrp.cfg", "LOCALDATABASE=TRUE\n");
  GiveToRunUser(dir() / "work");
  const testing::FileTree before = Snapshot(dir() / "work");
  for (const Word& w : words) {
    SCOPED_TRACE(w.word);
    const Outcome run = RunAsUser(dir() / "work", {w.word});
    EXPECT_EQ(run.code, w.code);
    EXPECT_TRUE(run.out.starts_with(w.outStart)) << run.out;
    if (w.code != 0) {
      EXPECT_EQ(run.out, "");
    }
    EXPECT_EQ(run.err, w.err);
    testing::ExpectSameFiles(before, Snapshot(dir() / "work"), w.word);
  }
}

}  // namespace
}  // namespace zrp
