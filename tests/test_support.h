// Shared helpers of the tests: a scratch directory, whole-file reads and
// writes, and a platform whose console is a string.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/build.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_file_system.h"
#include "platform/posix_file_system.h"
#include "run/context.h"

namespace zrp::testing {

// Reads a whole host file; empty when it is missing.
std::string ReadHostFile(const std::filesystem::path& path);
// Writes a whole host file, creating parent directories.
void WriteHostFile(const std::filesystem::path& path, std::string_view bytes);

// Files by path and their bytes, as a test snapshots a folder.
using FileTree = std::map<std::string, std::string>;
// A test failure, prefixed by `what`, for every file of `expected` that is
// missing from `actual` or differs, and for every file of `actual` left over
// (the page record DB/PAGES.MAN aside: it holds time stamps).
void ExpectSameFiles(const FileTree& expected, const FileTree& actual, const std::string& what);

// `lines` as a text file of `flavor`: each line followed by its line end.
std::string TextLines(std::initializer_list<std::string_view> lines,
                      const Flavor& flavor = Flavor::Native());

// Every file below the working directory (paths with "/") and its bytes,
// without the page record "DB/PAGES.MAN": it holds the time stamps of the
// pages, which no two runs share.
std::map<std::string, std::string> WorkingTree();

// A fresh directory that is the working directory for the test's length.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path previous_;
};

// A platform of the given build on the host's file system (relative paths
// from the working directory), with the console captured.
class TestPlatform {
 public:
  explicit TestPlatform(const Flavor& flavor = Flavor::Native(),
                        LocalTime now = LocalTime{2002, 12, 5, 14, 7});
  const Platform& platform() const { return platform_; }
  std::string output() const { return out_.str(); }
  FileSystem& fs();

 private:
  PosixFileSystem host_;
  std::unique_ptr<DosFileSystem> dos_;
  std::ostringstream out_;
  Console console_;
  FixedClock clock_;
  Platform platform_;
};

// The folder of the real server logs kept beside the project:
// $ZRP_REAL_LOGS, or ../shared/logs beside the source tree.
std::filesystem::path RealLogsDir();
// The names of the .log files there, sorted (none when the folder is missing).
std::vector<std::string> RealLogNames();

// Both builds' rules, for tests that run once per build.
inline const Flavor* const kBothFlavors[] = {&Flavor::Dos(), &Flavor::Linux()};

}  // namespace zrp::testing
