// Fuzzes the modern site's cache, DB/SITE.DB: a folder made by one run over
// two games, its cache changed at the bytes the input names, then a run that
// folds one game more.
// - As the damage is left, the run must end well with the site of an
//   undamaged cache, file for file: a damaged cache is made again, never read.
// - With the damage sealed as if the program had written it (first input
//   byte odd), the cache is read as it is: SQLite's and the site's code must
//   meet whatever it holds without a crash, a sanitizer report or a hang;
//   the pages are not compared.
// The rest of the input: up to 16 changes of 4 bytes each, an offset (3 bytes,
// little-endian, taken modulo the file's size) and the byte put there.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fuzz_support.h"
#include "platform/posix_file_system.h"
#include "run/file_seal.h"

namespace {

namespace fs = std::filesystem;
using zrp::Flavor;

constexpr std::initializer_list<std::string_view> kConfig = {
    "LOGFILE=GAMES.LOG",    "LOCALDATABASE=TRUE", "SQLDATABASE=TRUE", "SITESTYLE=MODERN",
    "PROCESSCHATLOGS=TRUE", "LOGACTION=KILL",     "RANKMINGAMES=1",
};

std::string ReadSource(const char* path) {
  std::ifstream in(std::string(ZRP_SOURCE_DIR) + "/" + path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "fuzz_site_cache: cannot read %s\n", path);
    std::abort();
  }
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const std::string& NextLog() {
  static const std::string log = ReadSource("tests/golden/database/runs/2/GAMES.LOG");
  return log;
}

void WriteTree(const std::map<std::string, std::string>& files) {
  for (const auto& [name, bytes] : files) {
    fs::create_directories(fs::path(name).parent_path().empty() ? fs::path(".")
                                                                : fs::path(name).parent_path());
    zrp::fuzz::WriteFile(name, bytes);
  }
}

// The folder after the first run, and the site that the next run leaves.
struct Start {
  std::map<std::string, std::string> folder;
  std::map<std::string, std::string> site;
};

const Start& TheStart() {
  static const Start start = [] {
    Start made;
    zrp::fuzz::WriteFile("GAMES.LOG", ReadSource("tests/golden/database/runs/1/GAMES.LOG"));
    if (zrp::fuzz::RunProgram(Flavor::Linux(), kConfig) != 0) std::abort();
    made.folder = zrp::fuzz::ReadTree(".");
    zrp::fuzz::WriteFile("GAMES.LOG", NextLog());
    if (zrp::fuzz::RunProgram(Flavor::Linux(), kConfig) != 0) std::abort();
    made.site = zrp::fuzz::ReadTree("LOGS");
    zrp::fuzz::ClearScratch();
    return made;
  }();
  return start;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  zrp::fuzz::ScratchScope scratch;
  const Start& start = TheStart();
  std::map<std::string, std::string> folder = start.folder;
  std::string& cache = folder.at("DB/SITE.DB");
  for (std::size_t at = 1; at + 4 <= size && at < 1 + 16 * 4; at += 4) {
    const std::size_t offset = data[at] | data[at + 1] << 8 | data[at + 2] << 16;
    cache[offset % cache.size()] = static_cast<char>(data[at + 3]);
  }
  const bool sealed = data[0] & 1;
  WriteTree(folder);
  if (sealed) {
    zrp::PosixFileSystem files;
    zrp::WriteSeal(files, "DB/SITE.DB", "DB/SITE.SUM", "DB/SITE.TMP");
  }
  zrp::fuzz::WriteFile("GAMES.LOG", NextLog());
  const int code = zrp::fuzz::RunProgram(Flavor::Linux(), kConfig);
  if (sealed) return 0;
  if (code != 0) {
    std::fprintf(stderr, "fuzz_site_cache: a run over a damaged cache ends with %d\n", code);
    std::abort();
  }
  zrp::fuzz::ExpectSameTree("the site after a damaged cache", zrp::fuzz::ReadTree("LOGS"),
                            start.site);
  return 0;
}
