// Fuzzes the store and the modern site: a log (any bytes) in two parts, each
// read by a run that stores its games and folds them into the modern site's
// cache and pages. The site that the two runs leave must be, file for file,
// the one that a run makes from scratch out of the same store (a copy of the
// folder without the cache, the page record and the pages). The first byte
// of the input says where the log is cut: at the first line end after that
// many 256ths of it.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_support.h"

namespace {

namespace fs = std::filesystem;
using zrp::Flavor;

constexpr std::initializer_list<std::string_view> kConfig = {
    "LOGFILE=GAMES.LOG",   "LOCALDATABASE=TRUE",   "SQLDATABASE=TRUE",
    "SITESTYLE=MODERN",    "PROCESSCHATLOGS=TRUE", "LOGZEROTIMES=TRUE",
    "LINKLEVELSHOTS=TRUE", "LOGACTION=KILL",       "RANKMINGAMES=1",
};

// The folder's store and level shots, and of its pages only the chat pages
// (the store keeps no chat of games imported from the games database).
void CopyForAFullBuild(const fs::path& to) {
  fs::create_directories(to / "LOGS");
  fs::create_directories(to / "DB");
  fs::copy("DATA", to / "DATA", fs::copy_options::recursive);
  for (const auto& entry : fs::directory_iterator("DB")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("SITE.") || name == "PAGES.MAN") continue;
    fs::copy(entry.path(), to / "DB" / name, fs::copy_options::recursive);
  }
  for (const auto& entry : fs::recursive_directory_iterator("LOGS")) {
    if (!entry.is_regular_file() || !entry.path().string().ends_with("CHATLOG.HTM")) continue;
    const fs::path target = to / fs::relative(entry.path(), ".");
    fs::create_directories(target.parent_path());
    fs::copy_file(entry.path(), target);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  zrp::fuzz::ScratchScope scratch;
  const std::string log(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::size_t cut = log.find('\n', log.size() * data[0] / 256);
  cut = cut == std::string::npos ? log.size() : cut + 1;
  zrp::fuzz::WriteLevelShots();
  for (const std::string& part : {log.substr(0, cut), log.substr(cut)}) {
    zrp::fuzz::WriteFile("GAMES.LOG", part);
    // A log that a run refuses leaves nothing to compare.
    if (zrp::fuzz::RunProgram(Flavor::Linux(), kConfig) != 0) return 0;
  }
  const fs::path base = fs::current_path();
  CopyForAFullBuild("full");
  fs::current_path("full");
  const int full = zrp::fuzz::RunProgram(Flavor::Linux(), kConfig);
  fs::current_path(base);
  if (full != 0) {
    std::fprintf(stderr, "fuzz_site: the full build ends with %d\n", full);
    std::abort();
  }
  zrp::fuzz::ExpectSameTree("the site of two runs against a full build",
                            zrp::fuzz::ReadTree("LOGS"), zrp::fuzz::ReadTree("full/LOGS"));
  return 0;
}
