#include "fuzz_support.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zrp::fuzz {

namespace fs = std::filesystem;

void EnterScratch() {
  static bool entered = false;
  if (entered) return;
  entered = true;
  fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  fs::path dir = base / ("zrp-fuzz-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "LOGS");
  fs::create_directories(dir / "DB");
  fs::current_path(dir);
}

void WriteFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ClearScratch() {
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(".")) {
    if (entry.is_directory() && (entry.path().filename() == "LOGS" || entry.path().filename() == "DB")) {
      for (const auto& inner : fs::directory_iterator(entry.path())) fs::remove_all(inner.path(), ignored);
    } else {
      fs::remove_all(entry.path(), ignored);
    }
  }
}

FuzzPlatform::FuzzPlatform(const Flavor& flavor)
    : dos_(flavor.dos ? std::make_unique<DosFileSystem>(host_) : nullptr),
      console_(out_),
      clock_(LocalTime{2002, 12, 5, 14, 7}),
      platform_{flavor, dos_ ? static_cast<FileSystem&>(*dos_) : host_, console_, clock_} {}

}  // namespace zrp::fuzz
