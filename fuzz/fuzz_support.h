// Shared by the fuzz targets: a scratch working directory and a platform of
// either build whose console goes nowhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/build.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_file_system.h"
#include "platform/posix_file_system.h"
#include "run/context.h"

namespace zrp::fuzz {

// Makes a fresh scratch directory (once per process) the working directory,
// with the folders LOGS and DB in it.
void EnterScratch();
// Writes a whole file in the working directory.
void WriteFile(const std::string& name, std::string_view bytes);
// Removes every file under LOGS and DB and the files of the working directory.
void ClearScratch();

class FuzzPlatform {
 public:
  explicit FuzzPlatform(const Flavor& flavor);
  const Platform& platform() const { return platform_; }

 private:
  PosixFileSystem host_;
  std::unique_ptr<DosFileSystem> dos_;
  std::ostringstream out_;
  Console console_;
  FixedClock clock_;
  Platform platform_;
};

}  // namespace zrp::fuzz
