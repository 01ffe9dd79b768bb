// Shared by the fuzz targets: a scratch working directory and a platform of
// either build whose console goes nowhere.
#pragma once

#ifdef NDEBUG
#error "The fuzz targets need assert() active: build them without NDEBUG."
#endif

#include <cstddef>
#include <cstdint>
#include <map>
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

// The working directory of one input: a scratch directory of this process
// (made on first use below $ZRP_FUZZ_SCRATCH, else /dev/shm; removed at exit) holding the folders
// LOGS and DB and nothing else. The fuzzer's own working directory comes back when the scope ends:
// libFuzzer reads its corpus and writes its artifacts by relative paths. A crash leaves the process
// in the scratch directory: give the fuzzer an absolute -artifact_prefix.
class ScratchScope {
 public:
  ScratchScope();
  ~ScratchScope();
  ScratchScope(const ScratchScope&) = delete;
  ScratchScope& operator=(const ScratchScope&) = delete;

 private:
  int home_;  // the directory to return to
};

// Writes a whole file in the working directory.
void WriteFile(const std::string& name, std::string_view bytes);
// Empties the working directory but for the (empty) folders LOGS and DB.
void ClearScratch();
// Puts level shots of the maps q3dm17 and q3ctf1 into DATA/LEVELSHOTS.
void WriteLevelShots();
// Every regular file below the folder `root` of the working directory: its
// path below `root` (with "/") and its bytes. Empty when there is no folder.
std::map<std::string, std::string> ReadTree(const std::string& root);
// Stops the process with the first difference of two trees (the names of
// `what` and of the file, and which side has what), unless they are the same.
void ExpectSameTree(const char* what, const std::map<std::string, std::string>& got,
                    const std::map<std::string, std::string>& want);
// Writes `lines` (each ended by the build's line end) as zrp.cfg and runs the
// program of `flavor` in the working directory; returns its exit code.
int RunProgram(const Flavor& flavor, std::initializer_list<std::string_view> lines,
               bool rebuild = false);

class FuzzPlatform {
 public:
  explicit FuzzPlatform(const Flavor& flavor);
  const Platform& platform() const { return platform_; }
  // What the runs on this platform wrote to the console.
  std::string output() const { return out_.str(); }

 private:
  PosixFileSystem host_;
  std::unique_ptr<DosFileSystem> dos_;
  std::ostringstream out_;
  Console console_;
  FixedClock clock_;
  Platform platform_;
};

}  // namespace zrp::fuzz
