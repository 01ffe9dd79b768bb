// "zrp --watch": games appended to the log while it runs reach the site
// within seconds, a run started in between is not locked out, it prints
// nothing while nothing changes, and SIGTERM ends it with exit 0.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "e2e/program_runner.h"
#include "platform/build.h"
#include "test_support.h"

namespace zrp {
namespace {

namespace fs = std::filesystem;
using testing::ReadHostFile;
using testing::WriteHostFile;

fs::path Golden(const std::string& tail) {
  return fs::path(ZRP_SOURCE_DIR) / "tests" / "golden" / tail;
}

// Waits up to `seconds` for `path` to exist.
bool AppearsWithin(const fs::path& path, int seconds) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The program under test is the built zrp or zrp-dos; zrp.exe under Wine
// (behind a shell wrapper that a signal would end first) is left out.
class WatchTest : public testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    if (testing::kUnderWine) GTEST_SKIP() << "signals reach the Wine wrapper, not zrp.exe";
  }
};

TEST_F(WatchTest, AppendedGamesAppearAndSigtermEndsTheWatchWithExitZero) {
  const std::string lineEnd = kDosBuild ? "\r\n" : "\n";
  fs::create_directories("LOGS");
  fs::create_directories("DB");
  WriteHostFile("zrp.cfg", "LOGFILE=GAMES.LOG" + lineEnd + "LOCALDATABASE=TRUE" + lineEnd +
                               "FOLLOWLOG=TRUE" + lineEnd);
  WriteHostFile("GAMES.LOG", ReadHostFile(Golden("database/runs/1/GAMES.LOG")));

  const std::string outputPath = (dir() / "watch.out").string();
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = ::open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execl(ZRP_PROGRAM_PATH, ZRP_PROGRAM_PATH, "--watch", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  struct Reap {
    pid_t pid;
    ~Reap() {
      if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } reap{pid};

  EXPECT_TRUE(AppearsWithin("LOGS/00000002.LOG/GLOBALS.HTM", 10));
  {
    std::ofstream log("GAMES.LOG", std::ios::binary | std::ios::app);
    log << ReadHostFile(Golden("database/runs/2/GAMES.LOG"));
  }
  EXPECT_TRUE(AppearsWithin("LOGS/00000003.LOG/GLOBALS.HTM", 10));

  // A run of its own in between finds the folder free.
  testing::ProgramResult other = testing::RunProgram(dir());
  EXPECT_EQ(other.exitCode, 0) << other.output;

  // Nothing changes for a while: nothing more is printed.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string printed = ReadHostFile(outputPath);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_EQ(ReadHostFile(outputPath), printed);

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  reap.pid = 0;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Two runs printed: the first, and the one that stored the new game.
  const std::string output = ReadHostFile(outputPath);
  std::size_t runs = 0;
  for (std::size_t at = output.find("finished."); at != std::string::npos;
       at = output.find("finished.", at + 1)) {
    ++runs;
  }
  EXPECT_EQ(runs, 2u) << output;
}

TEST_F(WatchTest, HelpAndVersionPrintAndTouchNothingAndWatchNeedsFollowing) {
  WriteHostFile("GAMES.LOG", ReadHostFile(Golden("database/runs/1/GAMES.LOG")));
  for (const char* word : {"--help", "--version"}) {
    pid_t pid = ::fork();
    if (pid == 0) {
      int fd = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
      ::execl(ZRP_PROGRAM_PATH, ZRP_PROGRAM_PATH, word, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << word;
    const std::string out = ReadHostFile("out.txt");
    EXPECT_TRUE(out.starts_with(std::string(word) == "--help" ? "Usage: zrp" : "zrp ZRP_")) << out;
    fs::remove("out.txt");
    // The log is where it was, and nothing was written.
    EXPECT_EQ(testing::ListTree(dir()), std::vector<std::string>{"GAMES.LOG"}) << word;
  }
  // Without FOLLOWLOG the watch does not start.
  pid_t pid = ::fork();
  if (pid == 0) {
    int fd = ::open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 1);
    ::execl(ZRP_PROGRAM_PATH, ZRP_PROGRAM_PATH, "--watch", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 78);
  EXPECT_TRUE(fs::exists("GAMES.LOG"));
}

}  // namespace
}  // namespace zrp
