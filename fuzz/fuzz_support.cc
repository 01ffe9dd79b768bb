/*
 * Gives a fuzz input a clean working directory and runs the program in it. A ScratchScope moves
 * the process into one directory, shared by all scopes of the process, and empties it. The other
 * functions use relative paths, so they belong inside a living scope. RunProgram writes the
 * configuration and runs on a fresh FuzzPlatform, while files stay until the next clearing, so a
 * second run sees what the first left. A tree difference aborts, which libFuzzer reports as a
 * crash.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "run/arguments.h"
#include "run/program.h"

namespace zrp::fuzz {

namespace fs = std::filesystem;

namespace {

// Empty until the first ScratchScope names the directory. The static exists before atexit is
// called, so it is destroyed only after RemoveScratch has used it.
fs::path& ScratchDir() {
  static fs::path dir;
  return dir;
}

void RemoveScratch() {
  std::error_code ignored;
  fs::remove_all(ScratchDir(), ignored);
}

}  // namespace

// Opened before the change of directory, since "." means the scratch directory afterwards.
ScratchScope::ScratchScope() : home_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (home_ < 0) {
    std::perror("fuzz: open working directory");
    std::abort();
  }
  fs::path& dir = ScratchDir();
  if (dir.empty()) {
    // Memory-backed when possible: every input writes and removes files.
    fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    if (const char* chosen = std::getenv("ZRP_FUZZ_SCRATCH"); chosen && *chosen) base = chosen;
    dir = base / ("zrp-fuzz-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::atexit(RemoveScratch);
  }
  fs::current_path(dir);
  // Must follow the change of directory: it empties ".", which until then is the fuzzer's own
  // directory.
  ClearScratch();
}

ScratchScope::~ScratchScope() {
  if (::fchdir(home_) != 0) {
    std::perror("fuzz: return to working directory");
    std::abort();
  }
  ::close(home_);
}

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ClearScratch() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path(), ignored);
  fs::create_directory("LOGS");
  fs::create_directory("DB");
}

// ClearScratch removes DATA as well, so a new scope needs this call again.
void WriteLevelShots() {
  fs::create_directories("DATA/LEVELSHOTS");
  WriteFile("DATA/LEVELSHOTS/Q3DM17.JPG", "jpeg");
  WriteFile("DATA/LEVELSHOTS/Q3CTF1.JPG", "jpeg");
}

std::map<std::string, std::string> ReadTree(const std::string& root) {
  std::map<std::string, std::string> files;
  if (!fs::is_directory(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files[fs::relative(entry.path(), root).generic_string()] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return files;
}

void ExpectSameTree(const char* what, const std::map<std::string, std::string>& got,
                    const std::map<std::string, std::string>& want) {
  auto differ = [&](const std::string& name, const char* how) {
    std::fprintf(stderr, "fuzz: %s: %s %s\n", what, name.c_str(), how);
    std::abort();
  };
  for (const auto& [name, bytes] : want) {
    auto it = got.find(name);
    // differ aborts and does not return, so the iterator is valid below.
    if (it == got.end()) differ(name, "is missing");
    if (it->second != bytes) {
      std::fprintf(stderr, "--- got:\n%s\n--- wanted:\n%s\n", it->second.c_str(), bytes.c_str());
      differ(name, "differs");
    }
  }
  // Finds what the first loop cannot: with A and B in got and only A in want, it stops at B.
  for (const auto& [name, bytes] : got) {
    if (!want.contains(name)) differ(name, "is left over");
  }
}

int RunProgram(const Flavor& flavor, std::initializer_list<std::string_view> lines, bool rebuild) {
  std::string config;
  for (std::string_view line : lines) {
    config += line;
    config += flavor.lineEnd;
  }
  WriteFile("zrp.cfg", config);
  FuzzPlatform platform(flavor);
  Arguments arguments;
  arguments.rebuild = rebuild;
  return RunMain(platform.platform(), arguments);
}

// Members are built in the order the header declares them, so host_ and out_ exist before what is
// built on them. The fixed time keeps page stamps equal between runs.
FuzzPlatform::FuzzPlatform(const Flavor& flavor)
    : dos_(flavor.dos ? std::make_unique<DosFileSystem>(host_) : nullptr),
      console_(out_),
      clock_(LocalTime{2002, 12, 5, 14, 7}),
      platform_{flavor, dos_ ? static_cast<FileSystem&>(*dos_) : host_, console_, clock_} {}

}  // namespace zrp::fuzz
