// Whole runs of the program: start-up, settings, the mode decision and the
// run lock.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

#include "e2e/program_runner.h"
#include "platform/build.h"
#include "test_support.h"

namespace zrp {
namespace {

using testing::RunProgram;
using testing::ScratchDir;
using testing::WriteHostFile;

// Ends with a newline so that each test can append the next expected line directly. The version
// comes from the running build's Flavor, so the expected text follows the build.
std::string Version() { return "VERSION: " + std::string(Flavor::Native().version) + "\n"; }

class RunControl : public ScratchDir {};

// A log that a LOGFILE line names but that is missing is only reported, and the run goes on until
// it finds nothing to do (exit code 1). A missing default log ends with error 2 instead, as
// MissingDefaultLogIsAFileError checks.
TEST_F(RunControl, NoLogAndNoDatabaseIsNothingToDo) {
  WriteHostFile("zrp.cfg", testing::TextLines({"LOGFILE=missing.log"}));
  auto result = RunProgram(dir());
  // The DOS build shows the configured name in upper case, the other build as it was written.
  EXPECT_EQ(result.output, Version() + "Reading Config...\nNo logfile found.\nLogFile=" +
                               std::string(kDosBuild ? "MISSING.LOG" : "missing.log") +
                               "\n"
                               "\nInternal error:\nNothing to do...\n");
  EXPECT_EQ(result.exitCode, 1);
}

// Names that Windows would take for a device or cut (a final dot or blank)
// name no log in any build, zrp.exe included: never the null device read
// as an empty log, never GAMES.LOG under another name.
TEST_F(RunControl, DeviceNamesAndNamesWithAFinalDotOrBlankAreNoLog) {
  const std::string log =
      "  0:00 InitGame: \\g_gametype\\0\\mapname\\q3dm17\n" + std::string(200, ' ') + "\n";
  WriteHostFile("GAMES.LOG", log);
  // A bare device name, one with an extension, one below a folder, then the existing GAMES.LOG
  // with a final dot and a final blank. All are in upper case already, so one expected text fits
  // both builds.
  for (const char* name : {"NUL", "CON.LOG", "LOGS\\AUX", "GAMES.LOG.", "GAMES.LOG "}) {
    SCOPED_TRACE(name);
    WriteHostFile("zrp.cfg", testing::TextLines({std::string("LOGFILE=") + name}));
    auto result = RunProgram(dir());
    EXPECT_EQ(result.output, Version() + "Reading Config...\nNo logfile found.\nLogFile=" + name +
                                 "\n\nInternal error:\nNothing to do...\n");
    EXPECT_EQ(result.exitCode, 1);
  }
  EXPECT_EQ(testing::ReadHostFile("GAMES.LOG"), log);
}

TEST_F(RunControl, ConfigErrorExitsWith78) {
  WriteHostFile("zrp.cfg", testing::TextLines({"LINKDOCS=FALSE", "LINKDOCS=maybe"}));
  auto result = RunProgram(dir());
  EXPECT_EQ(result.output, Version() +
                               "Reading Config...\nLINKDOCS=FALSE\n"
                               "Config error, line 2:\nValues TRUE and FALSE allowed!\n");
  EXPECT_EQ(result.exitCode, 78);
}

TEST_F(RunControl, MissingDefaultLogIsAFileError) {
  auto result = RunProgram(dir());
  if (kDosBuild) {
    EXPECT_EQ(result.output, Version() +
                                 "Reading Config...\nConverting Q3A logfile...\n"
                                 "Runtime error 2: open GAMES.LOG\n");
  } else {
    EXPECT_EQ(result.output, Version() +
                                 "Reading Config...\nopening log... \n"
                                 "Runtime error 2: open GAMES.LOG\n");
  }
  EXPECT_EQ(result.exitCode, 2);
  // The program's own standard error carries the hint, one line.
  EXPECT_TRUE(result.errors.starts_with("hint: this folder has no zrp.cfg and no GAMES.LOG: "))
      << result.errors;
  // The check above covers only the start of the text; exactly one newline shows that no second
  // line follows the hint.
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
}

TEST_F(RunControl, ASecondRunInTheSameFolderWaitsItsTurn) {
  if (testing::kUnderWine) {
    GTEST_SKIP() << "zrp.exe locks with LockFileEx, which a flock taken here cannot hold; "
                    "zrp_windows_tests checks that lock under Wine";
  }
  // The lock is taken on the folder itself, so no lock file is needed here. It lasts until the
  // descriptor is closed, so the run has to come before that.
  int fd = ::open(dir().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  auto result = RunProgram(dir());
  ::close(fd);
  // No version line is expected: the refused run prints this one line and ends with 75 instead of
  // blocking until the lock is free.
  EXPECT_EQ(result.output, "Another run is in progress in this folder.\n");
  EXPECT_EQ(result.exitCode, 75);
}

TEST_F(RunControl, WrongDatabaseMagicStopsBeforeTheVersionLine) {
  // The length is given because the bytes include zeros, at which a plain C string would end after
  // two.
  WriteHostFile("DB/GAMES.QDB", std::string("\x01\x02\x00\x00", 4));
  auto result = RunProgram(dir());
  EXPECT_EQ(result.output,
            "\nInternal error:\nThe internal Database structure has changed! - please delete "
            "\"DB\\GAMES.QDB\"...\n");
  EXPECT_EQ(result.exitCode, 1);
}

}  // namespace
}  // namespace zrp
