/*
 * Gives each test a working directory of its own, reads and compares the files left there as maps
 * from path to bytes, and assembles a platform from a host or DOS file system, a string console
 * and a fixed clock. The working directory belongs to the whole process, and relative paths
 * resolve against it, so WorkingTree sees a test's files only between SetUp and TearDown.
 */
#include "test_support.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace zrp::testing {

std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A stream that failed to open yields no characters, so a missing file reads the same as an
  // empty one.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteHostFile(const std::filesystem::path& path, std::string_view bytes) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> WorkingTree() {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    std::string path = fs::relative(entry.path(), ".").generic_string();
    // Directories get no entry, so an empty one goes unnoticed in a comparison.
    if (entry.is_regular_file() && path != "DB/PAGES.MAN") files[path] = ReadHostFile(entry.path());
  }
  return files;
}

std::string TextLines(std::initializer_list<std::string_view> lines, const Flavor& flavor) {
  std::string text;
  for (auto line : lines) {
    text += line;
    text += flavor.lineEnd;
  }
  return text;
}

void ScratchDir::SetUp() {
  // The process id keeps parallel test processes apart, the counter the tests within one.
  static std::atomic<int> counter{0};
  previous_ = std::filesystem::current_path();
  dir_ = std::filesystem::temp_directory_path() /
         ("zrp-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
  // An earlier process with the same id may have left this directory behind.
  std::filesystem::remove_all(dir_);
  std::filesystem::create_directories(dir_);
  std::filesystem::current_path(dir_);
}

void ScratchDir::TearDown() {
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

// Members initialize in declaration order: dos_ needs host_, console_ needs out_, and platform_
// needs them all, so it stays last.
TestPlatform::TestPlatform(const Flavor& flavor, LocalTime now)
    : dos_(flavor.dos ? std::make_unique<DosFileSystem>(host_) : nullptr),
      console_(out_),
      clock_(now),
      platform_{flavor, dos_ ? static_cast<FileSystem&>(*dos_) : host_, console_, clock_} {}

FileSystem& TestPlatform::fs() { return platform_.fs; }

void ExpectSameFiles(const FileTree& expected, const FileTree& actual, const std::string& what) {
  // The page record holds the time stamps of the pages, which no two runs share.
  constexpr std::string_view kPageRecord = "DB/PAGES.MAN";
  for (const auto& [name, bytes] : expected) {
    if (name == kPageRecord) continue;
    auto it = actual.find(name);
    if (it == actual.end()) {
      // ADD_FAILURE lets the test go on, so one run reports every mismatch.
      ADD_FAILURE() << what << ": " << name << " is missing";
    } else if (it->second != bytes) {
      ADD_FAILURE() << what << ": " << name << " differs";
    }
  }
  for (const auto& [name, bytes] : actual) {
    if (name == kPageRecord) continue;
    if (!expected.contains(name)) ADD_FAILURE() << what << ": " << name << " is left over";
  }
}

std::filesystem::path RealLogsDir() {
  if (const char* dir = std::getenv("ZRP_REAL_LOGS")) return dir;
  return std::filesystem::path(ZRP_SOURCE_DIR) / ".." / "shared" / "logs";
}

std::vector<std::string> RealLogNames() {
  std::vector<std::string> names;
  if (!std::filesystem::exists(RealLogsDir())) return names;
  for (const auto& entry : std::filesystem::directory_iterator(RealLogsDir())) {
    if (entry.path().extension() == ".log") names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no specified order.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace zrp::testing
