/*
 * Gives each input an emptied scratch directory as its working directory, then returns to the
 * starting one. The first ScratchScope in a process creates the directory; later ones reuse and
 * clear it. FuzzPlatform pairs the chosen build's file system with a captured console and a fixed
 * clock, so page time stamps don't vary between runs.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zrp::fuzz {

namespace fs = std::filesystem;

namespace {

fs::path& ScratchDir() {
  static fs::path dir;
  return dir;
}

void RemoveScratch() {
  std::error_code ignored;
  fs::remove_all(ScratchDir(), ignored);
}

}  // namespace

// Holds the directory by descriptor, so the destructor can return with fchdir without needing its
// path.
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
    // The static path was constructed before this registration, so the handler runs before that
    // path is destroyed.
    std::atexit(RemoveScratch);
  }
  fs::current_path(dir);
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

void WriteLevelShots() {
  fs::create_directories("DATA/LEVELSHOTS");
  WriteFile("DATA/LEVELSHOTS/Q3DM17.JPG", "jpeg");
  WriteFile("DATA/LEVELSHOTS/Q3CTF1.JPG", "jpeg");
}

// Initialisation follows the header's declaration order: host_ must precede dos_, which wraps it,
// and platform_ comes last.
FuzzPlatform::FuzzPlatform(const Flavor& flavor)
    : dos_(flavor.dos ? std::make_unique<DosFileSystem>(host_) : nullptr),
      console_(out_),
      clock_(LocalTime{2002, 12, 5, 14, 7}),
      platform_{flavor, dos_ ? static_cast<FileSystem&>(*dos_) : host_, console_, clock_} {}

}  // namespace zrp::fuzz
