// Golden sites: each folder under tests/golden is a case of one or more runs.
// Folder "runs/<k>" holds the files put into the working directory before run
// k (a log, zrp.cfg); the run's console and the whole working directory after
// it are compared byte for byte with "expected/<build>/<k>/console.txt" and
// "expected/<build>/<k>/tree/". With ZRP_UPDATE_GOLDEN=1 the expected files
// are written instead (check them by hand before committing them). A
// "zrp.cfg" is kept with LF line ends and given CR LF for the DOS build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
using testing::RunProgram;
using testing::WriteHostFile;

fs::path GoldenRoot() { return fs::path(ZRP_SOURCE_DIR) / "tests" / "golden"; }

std::vector<std::string> Cases() {
  std::vector<std::string> names;
  if (fs::exists(GoldenRoot())) {
    for (const auto& entry : fs::directory_iterator(GoldenRoot())) {
      if (entry.is_directory()) names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Updating() {
  const char* value = std::getenv("ZRP_UPDATE_GOLDEN");
  return value && std::string(value) == "1";
}

// The files a run left, without the page record "DB/PAGES.MAN": it holds the
// time stamps of the pages it describes, which no two runs share.
std::vector<std::string> RunTree(const fs::path& dir) {
  std::vector<std::string> files = ListTree(dir);
  std::erase(files, std::string("DB/PAGES.MAN"));
  return files;
}

class Golden : public testing::ScratchDir, public ::testing::WithParamInterface<std::string> {};

TEST_P(Golden, SiteAndConsoleMatch) {
  fs::path root = GoldenRoot() / GetParam();
  fs::path expected = root / "expected" / (kDosBuild ? "dos" : "linux");
  fs::create_directories(dir() / "LOGS");
  fs::create_directories(dir() / "DB");
  std::vector<std::string> runs;
  for (const auto& entry : fs::directory_iterator(root / "runs")) {
    runs.push_back(entry.path().filename().string());
  }
  std::sort(runs.begin(), runs.end());
  ASSERT_FALSE(runs.empty());
  for (const auto& run : runs) {
    for (const auto& file : ListTree(root / "runs" / run)) {
      std::string bytes = ReadHostFile(root / "runs" / run / file);
      // Settings files are kept with LF line ends and written as the build reads them.
      if (fs::path(file).filename() == "zrp.cfg" && kDosBuild) {
        std::string converted;
        for (char c : bytes) converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
        bytes = converted;
      }
      WriteHostFile(dir() / file, bytes);
    }
    auto result = RunProgram(dir(), {"SOURCE_DATE_EPOCH=1039097220", "TZ=UTC"});
    std::string console = result.output + "exit code " + std::to_string(result.exitCode) + "\n";
    fs::path want = expected / run;
    if (Updating()) {
      fs::remove_all(want);
      WriteHostFile(want / "console.txt", console);
      for (const auto& file : RunTree(dir())) {
        WriteHostFile(want / "tree" / file, ReadHostFile(dir() / file));
      }
      continue;
    }
    EXPECT_EQ(console, ReadHostFile(want / "console.txt")) << "run " << run;
    std::vector<std::string> got = RunTree(dir());
    std::vector<std::string> wanted =
        fs::exists(want / "tree") ? ListTree(want / "tree") : std::vector<std::string>{};
    EXPECT_EQ(got, wanted) << "files after run " << run;
    for (const auto& file : got) {
      if (!fs::exists(want / "tree" / file)) continue;
      EXPECT_EQ(ReadHostFile(dir() / file), ReadHostFile(want / "tree" / file))
          << file << " after run " << run;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return p.param; });
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(Golden);

}  // namespace
}  // namespace zrp
