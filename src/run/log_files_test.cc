/*
 * Converts and disposes of logs on host files, once for each build flavor, and compares the
 * resulting files, console text and stop messages with literal expectations. A fixture supplies
 * the platform and the run context, and its helpers turn a name into the spelling a build gives it
 * on disk or in a path. Failures are produced either by real obstacles, such as a missing folder,
 * or by a fault-injecting file system wrapped around the platform's own. Where earlier state could
 * interfere, a test builds a fresh platform and context instead of using the fixture's.
 */
#include "run/log_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "fault_file_system.h"
#include "platform/run_stop.h"
#include "test_support.h"

namespace zrp {
namespace {

using testing::ReadHostFile;
using testing::WriteHostFile;
namespace fs = std::filesystem;

class LogFilesTest : public testing::ScratchDir,
                     public ::testing::WithParamInterface<const Flavor*> {
 protected:
  const Flavor& flavor() const { return *GetParam(); }
  bool dos() const { return flavor().dos; }
  // The host name of a file the program creates as `name`.
  std::string Created(std::string_view name) const {
    std::string host(name);
    // The DOS build creates files under upper-case names, so "zrplog.tmp" is looked for as
    // "ZRPLOG.TMP"; the Linux build keeps the name as given.
    if (dos()) {
      for (char& c : host) c = UpperAZ(c);
    }
    return host;
  }
  // `path` written with the build's separator.
  std::string Native(std::string path) const {
    for (char& c : path) {
      if (c == '/') c = flavor().separator;
    }
    return path;
  }

  // Must stay declared before ctx_, which is initialized from it.
  testing::TestPlatform platform_{flavor()};
  RunContext ctx_{platform_.platform()};
};

// Runs `f` and hands back the RunStop it throws. When nothing is thrown the test is marked failed,
// and a placeholder stop lets the caller's comparisons go on; other exceptions pass through.
template <typename F>
RunStop StopOf(F&& f) {
  try {
    f();
  } catch (const RunStop& stop) {
    return stop;
  }
  ADD_FAILURE() << "no RunStop";
  return RunStop::InternalError("none");
}

std::string Numbered(int n) { return std::string(ZeroPadded(static_cast<unsigned>(n), 3).view()); }

// The conversion byte by byte, as the working copy is defined.
std::string Reference(std::string_view source) {
  std::string out, piece;
  for (char c : source) {
    if (c == '\n') {
      out += piece + "\r\n";
      piece.clear();
      continue;
    }
    // A full piece is flushed only when another byte arrives. So 255 bytes and an LF give one line
    // with no empty line after it, while 256 bytes give a line of 255 and a line of 1.
    if (piece.size() == 255) {
      out += piece + "\r\n";
      piece.clear();
    }
    piece += c;
  }
  // Whatever is still in `piece` has met no LF and is dropped: "A\nB" gives "A\r\n".
  return out;
}

TEST_P(LogFilesTest, ConvertLogEndsLinesWithCrLfAndCutsThemAt255) {
  const std::string a255(255, 'a'), b255(255, 'b');
  // The row with a NUL needs explicit lengths, 6 bytes in and 7 out, or the string would end at
  // the NUL. In the last row the "t" of "tail" pushes out the full piece of 255, and only "tail"
  // is lost.
  struct Case {
    std::string source;
    std::string copy;
  } cases[] = {
      {"A\nB\n", "A\r\nB\r\n"},
      {"A\nB", "A\r\n"},  // the unended final piece stays out
      {"\n\n", "\r\n\r\n"},
      {"", ""},
      {"A\r\nB\r\n", "A\r\r\nB\r\r\n"},  // CR is copied unchanged
      {std::string("x\0\x1a\ty\n", 6), std::string("x\0\x1a\ty\r\n", 7)},
      {a255 + "\n", a255 + "\r\n"},
      {a255 + "c\n", a255 + "\r\nc\r\n"},
      {a255 + b255 + std::string(90, 'c') + "\n",
       a255 + "\r\n" + b255 + "\r\n" + std::string(90, 'c') + "\r\n"},
      {a255 + b255 + "\n", a255 + "\r\n" + b255 + "\r\n"},
      {"x\n" + a255 + "tail", "x\r\n" + a255 + "\r\n"},  // only the last piece is dropped
  };
  // All rows share one target, so a row with a shorter result also shows that the previous copy is
  // truncated: the empty source follows a copy of four bytes.
  for (const Case& c : cases) {
    WriteHostFile("GAMES.LOG", c.source);
    ConvertLog(ctx_, "GAMES.LOG", "zrplog.tmp");
    EXPECT_EQ(ReadHostFile(Created("zrplog.tmp")), c.copy) << ::testing::PrintToString(c.source);
    EXPECT_EQ(ReadHostFile("GAMES.LOG"), c.source);
  }
  EXPECT_EQ(platform_.output(), "");
  if (dos()) {  // the log under another spelling
    WriteHostFile("logs/Games.Log", "A\n");
    testing::TestPlatform fresh(flavor());
    RunContext ctx(fresh.platform());
    ConvertLog(ctx, "LOGS\\GAMES.LOG", "zrplog.tmp");
    EXPECT_EQ(ReadHostFile("ZRPLOG.TMP"), "A\r\n");
  }
}

TEST_P(LogFilesTest, ConvertLogMatchesTheByteRuleOnAFileOfManyBlocks) {
  // About 6 MiB of lines of every length, so that line ends, pieces and CRs
  // fall on the boundaries of the blocks it reads.
  std::mt19937 random(7);
  // The fixed seed makes the same file on each run. A quarter of the lines may reach 1999 bytes,
  // which is seven full pieces and one of 214; the others stay below 300, close to the cut at 255.
  std::string source;
  while (source.size() < 6 * 1024 * 1024) {
    std::size_t length = random() % 4 == 0 ? random() % 2000 : random() % 300;
    for (std::size_t i = 0; i < length; ++i) {
      // The characters run from space to "y", so no LF is drawn by chance and "z" occurs only in
      // the tail added below.
      source += random() % 50 == 0 ? '\r' : static_cast<char>(' ' + random() % 90);
    }
    source += '\n';
  }
  // With no LF at the end, the first 255 of these bytes still become a line and the last 45 are
  // left out.
  source += std::string(300, 'z');
  WriteHostFile("big.log", source);
  // An older, longer working copy is replaced.
  WriteHostFile(Created("zrplog.tmp"), std::string(7 * 1024 * 1024, 'o'));
  ConvertLog(ctx_, "big.log", "zrplog.tmp");
  std::string copy = ReadHostFile(Created("zrplog.tmp"));
  std::string expected = Reference(source);
  ASSERT_EQ(copy.size(), expected.size());
  // Compared as a bool, so that a mismatch does not print two strings of several megabytes.
  EXPECT_TRUE(copy == expected);
}

TEST_P(LogFilesTest, ConvertLogStopsWithTheFileErrorsOfSourceAndTarget) {
  RunStop missing = StopOf([&] { ConvertLog(ctx_, "GAMES.LOG", "zrplog.tmp"); });
  // The number in the message and the exit code are both the errno value, here ENOENT.
  EXPECT_EQ(missing.lines(), std::vector<std::string>{"Runtime error 2: open GAMES.LOG"});
  EXPECT_EQ(missing.exit_code(), 2);
  EXPECT_FALSE(fs::exists(Created("zrplog.tmp")));  // the source is opened first

  fs::create_directory("logdir");
  EXPECT_EQ(StopOf([&] { ConvertLog(ctx_, "logdir", "zrplog.tmp"); }).lines(),
            std::vector<std::string>{"Runtime error 21: open logdir"});

  WriteHostFile("GAMES.LOG", "A\nB\n");
  std::string target = Native("nodir/zrplog.tmp");
  EXPECT_EQ(StopOf([&] { ConvertLog(ctx_, "GAMES.LOG", target); }).lines(),
            std::vector<std::string>{"Runtime error 2: create " + target});

  testing::FaultFileSystem faults(platform_.fs());
  Platform faulty{flavor(), faults, ctx_.console, ctx_.clock};
  RunContext ctx(faulty);
  faults.FailNth(1, ENOSPC, {testing::FileOp::kWrite});
  RunStop full = StopOf([&] { ConvertLog(ctx, "GAMES.LOG", "zrplog.tmp"); });
  EXPECT_EQ(full.lines(), std::vector<std::string>{"Runtime error 28: write zrplog.tmp"});
  EXPECT_EQ(full.exit_code(), ENOSPC);
  // One read of the log, one write of the working copy.
  EXPECT_EQ(faults.Count(testing::FileOp::kWrite), 1);
}

TEST_P(LogFilesTest, MoveTakesTheFirstFreeArchiveNumber) {
  WriteHostFile("GAMES.LOG", "first");
  // Nothing is set here: the context's defaults already name GAMES.LOG and the action MOVE.
  DisposeLog(ctx_);
  EXPECT_EQ(platform_.output(), "creating processed logs directory...\n");
  EXPECT_EQ(ReadHostFile("OLDLOGS.ZRP/GAMES.001"), "first");
  EXPECT_FALSE(fs::exists("GAMES.LOG"));

  WriteHostFile("GAMES.LOG", "second");
  DisposeLog(ctx_);
  EXPECT_EQ(platform_.output(), "creating processed logs directory...\n");  // only once
  EXPECT_EQ(ReadHostFile("OLDLOGS.ZRP/GAMES.002"), "second");

  // The first gap wins, not the number after the highest: with 001 and 003 present, 002 is taken.
  // "GAMES.LOG" and "GAMES.1" do not count, since only the exact three-digit names are probed.
  struct Case {
    std::vector<std::string> present;  // entries in OLDLOGS.ZRP ("name/" a directory)
    std::string taken;
  } cases[] = {
      {{"GAMES.001", "GAMES.002"}, "GAMES.003"},
      {{"GAMES.001", "GAMES.003"}, "GAMES.002"},
      {{"GAMES.001/"}, "GAMES.002"},  // an entry of any kind counts
      {{"GAMES.002", "GAMES.LOG", "GAMES.1"}, "GAMES.001"},
      {{"games.001"}, dos() ? "GAMES.002" : "GAMES.001"},  // DOS names ignore case
  };
  for (const Case& c : cases) {
    fs::remove_all("OLDLOGS.ZRP");
    fs::create_directory("OLDLOGS.ZRP");
    for (const std::string& entry : c.present) {
      if (entry.back() == '/') {
        fs::create_directory("OLDLOGS.ZRP/" + entry);
      } else {
        WriteHostFile("OLDLOGS.ZRP/" + entry, "old");
      }
    }
    testing::TestPlatform fresh(flavor());  // the DOS layer's listings start anew
    RunContext ctx(fresh.platform());
    WriteHostFile("GAMES.LOG", "log");
    DisposeLog(ctx);
    EXPECT_EQ(ReadHostFile("OLDLOGS.ZRP/" + c.taken), "log") << c.taken;
    EXPECT_EQ(fresh.output(), "");
  }

  // Numbers are written with three digits.
  fs::remove_all("OLDLOGS.ZRP");
  // Leaves 010 as the only gap below 100, so the first disposal fills it and the second has to go
  // on to 100.
  for (int n = 1; n <= 99; ++n) {
    if (n != 10) WriteHostFile("OLDLOGS.ZRP/GAMES." + Numbered(n), "");
  }
  testing::TestPlatform fresh(flavor());
  RunContext ctx(fresh.platform());
  WriteHostFile("GAMES.LOG", "ten");
  DisposeLog(ctx);
  EXPECT_EQ(ReadHostFile("OLDLOGS.ZRP/GAMES.010"), "ten");
  WriteHostFile("GAMES.LOG", "hundred");
  DisposeLog(ctx);
  EXPECT_EQ(ReadHostFile("OLDLOGS.ZRP/GAMES.100"), "hundred");
}

TEST_P(LogFilesTest, TheArchiveLiesBesideTheLogUnderItsNameOfAtMostEightCharacters) {
  struct Case {
    std::string logfile;  // as LOGFILE gives it
    std::string host;     // where the log lies
    std::string archive;  // where it is archived
  };
  std::vector<Case> cases;
  if (dos()) {
    cases = {
        {"srv\\serverlog1.txt", "srv/serverlog1.txt", "srv/OLDLOGS.ZRP/SERVERLO.001"},
        {"SRV/games.log", "srv/games.log", "srv/OLDLOGS.ZRP/GAMES.001"},
        {"my.dir\\a.b.log", "my.dir/a.b.log", "my.dir/OLDLOGS.ZRP/A.B.001"},
        {"LOG", "LOG", "OLDLOGS.ZRP/LOG.001"},
    };
  } else {
    // In the last row the whole text is a bare name. Without its extension it is "srv\games", nine
    // characters, and the cut to eight leaves "srv\game".
    cases = {
        {"srv/serverlog1.txt", "srv/serverlog1.txt", "srv/OLDLOGS.ZRP/serverlo.001"},
        {"my.dir/a.b.log", "my.dir/a.b.log", "my.dir/OLDLOGS.ZRP/a.b.001"},
        {"LOG", "LOG", "OLDLOGS.ZRP/LOG.001"},
        {"srv\\games.log", "srv\\games.log", "OLDLOGS.ZRP/srv\\game.001"},  // "\" is a name byte
    };
  }
  for (const Case& c : cases) {
    // The log holds its own LOGFILE spelling, so the archive's content shows which log was moved
    // there.
    WriteHostFile(c.host, c.logfile);
    testing::TestPlatform fresh(flavor());
    RunContext ctx(fresh.platform());
    ctx.settings.logFile = c.logfile;
    DisposeLog(ctx);
    EXPECT_EQ(ReadHostFile(c.archive), c.logfile) << c.logfile;
    EXPECT_FALSE(fs::exists(c.host)) << c.logfile;
  }
}

TEST_P(LogFilesTest, MoveWarnsAndKeepsTheLogWhenAllNumbersAreTaken) {
  ctx_.settings.logFile = Native("srv/games.log");
  fs::create_directories("srv/OLDLOGS.ZRP");
  for (int n = 1; n <= 999; ++n) {
    // On Linux the case must match the log's name, or these files would not count as taken.
    WriteHostFile("srv/OLDLOGS.ZRP/" + Created("games.") + Numbered(n), "");
  }
  WriteHostFile("srv/games.log", "stays");
  DisposeLog(ctx_);
  // The warning puts a backslash before the file name in both builds, so on Linux it reads
  // "srv/OLDLOGS.ZRP\games.999". The name keeps the case of the setting.
  EXPECT_EQ(platform_.output(),
            "WARNING: Can't move log! (too many logfiles??? max=999)\n"
            "         -> last try: " +
                Native("srv/OLDLOGS.ZRP") + "\\games.999\n");
  EXPECT_EQ(ReadHostFile("srv/games.log"), "stays");
}

TEST_P(LogFilesTest, KillDeletesNoneLeavesAndFailuresStopTheRun) {
  WriteHostFile("GAMES.LOG", "log");
  ctx_.settings.logAction = "NONE";
  DisposeLog(ctx_);
  EXPECT_EQ(ReadHostFile("GAMES.LOG"), "log");
  EXPECT_FALSE(fs::exists("OLDLOGS.ZRP"));

  ctx_.settings.logAction = "KILL";
  DisposeLog(ctx_);
  EXPECT_FALSE(fs::exists("GAMES.LOG"));
  // The log is already gone, so a second KILL fails with ENOENT rather than passing silently.
  RunStop erase = StopOf([&] { DisposeLog(ctx_); });
  EXPECT_EQ(erase.lines(), std::vector<std::string>{"Runtime error 2: erase GAMES.LOG"});
  EXPECT_EQ(erase.exit_code(), 2);
  EXPECT_EQ(platform_.output(), "");

  // An archive "directory" that is a file: the rename fails.
  ctx_.settings.logAction = "MOVE";
  WriteHostFile("GAMES.LOG", "log");
  // Making the folder reports EEXIST for a plain file too, which the preparation accepts. No
  // archive name exists below a file, so number 1 looks free and only the rename fails, with
  // ENOTDIR (20).
  WriteHostFile("OLDLOGS.ZRP", "in the way");
  RunStop rename = StopOf([&] { DisposeLog(ctx_); });
  EXPECT_EQ(rename.lines(), std::vector<std::string>{"Runtime error 20: rename GAMES.LOG"});
  EXPECT_EQ(platform_.output(), "");
  EXPECT_EQ(ReadHostFile("GAMES.LOG"), "log");

  fs::remove("OLDLOGS.ZRP");
  testing::FaultFileSystem faults(platform_.fs());
  Platform faulty{flavor(), faults, ctx_.console, ctx_.clock};
  RunContext ctx(faulty);
  ctx.settings.logFile = Native("./GAMES.LOG");
  faults.FailNth(1, EACCES, {testing::FileOp::kRename});
  EXPECT_EQ(StopOf([&] { DisposeLog(ctx); }).lines(),
            std::vector<std::string>{"Runtime error 13: rename " + Native("./GAMES.LOG")});
  EXPECT_EQ(ReadHostFile("GAMES.LOG"), "log");
  // Only the preparation looked for a free name. EACCES is not EEXIST, so the rename's failure
  // starts no search for another number.
  EXPECT_EQ(faults.Count(testing::FileOp::kExists), 1);
}

// Another run may take the archive name found by PrepareLogDisposal before
// the rename: the rename then takes the next free number and replaces nothing.
TEST_P(LogFilesTest, AnArchiveTakenMeanwhileIsNeverReplaced) {
  ctx_.settings.logFile = "serverlog1.log";
  WriteHostFile("serverlog1.log", "mine");
  // Calling the two steps separately opens the gap in which another run can act; the log itself
  // has not moved yet.
  const LogDisposal disposal = PrepareLogDisposal(ctx_);
  ASSERT_EQ(disposal.action, LogDisposal::Action::kRename);
  EXPECT_EQ(disposal.archive, Native("OLDLOGS.ZRP/serverlo.001"));
  // The other run's log and one more archive come in between.
  const std::string dir = Created("OLDLOGS.ZRP") + "/";
  WriteHostFile(dir + Created("serverlo.001"), "theirs 1");
  WriteHostFile(dir + Created("serverlo.002"), "theirs 2");
  // The rename to 001 meets EEXIST, the search resumes at 2, finds 002 taken as well, and the
  // second rename goes to 003.
  CompleteLogDisposal(ctx_, disposal);
  EXPECT_EQ(ReadHostFile(dir + Created("serverlo.001")), "theirs 1");
  EXPECT_EQ(ReadHostFile(dir + Created("serverlo.002")), "theirs 2");
  EXPECT_EQ(ReadHostFile(dir + Created("serverlo.003")), "mine");
  EXPECT_FALSE(fs::exists("serverlog1.log"));
}

// A folder that cannot be made for a reason other than being there already
// is reported as that folder's error, not later as a failed rename.
TEST_P(LogFilesTest, AnArchiveFolderThatCannotBeMadeIsReported) {
  testing::FaultFileSystem faults(platform_.fs());
  Platform faulty{flavor(), faults, ctx_.console, ctx_.clock};
  RunContext ctx(faulty);
  WriteHostFile("GAMES.LOG", "log");
  faults.FailNth(1, EROFS, {testing::FileOp::kMakeDir});
  RunStop stop = StopOf([&] { DisposeLog(ctx); });
  EXPECT_EQ(stop.lines(), std::vector<std::string>{"Runtime error 30: create OLDLOGS.ZRP"});
  EXPECT_EQ(stop.exit_code(), EROFS);
  // The preparation throws before the last step starts, so the log is still in place.
  EXPECT_EQ(ReadHostFile("GAMES.LOG"), "log");
}

// Runs each TEST_P above once per flavor and ends the test names in "Dos" or "Linux", so a failure
// shows its build.
INSTANTIATE_TEST_SUITE_P(BothBuilds, LogFilesTest, ::testing::ValuesIn(testing::kBothFlavors),
                         [](const auto& p) { return p.param->dos ? "Dos" : "Linux"; });

}  // namespace
}  // namespace zrp
