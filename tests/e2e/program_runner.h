// Runs the built program of this test binary's build in a directory.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "fault_file_system.h"
#include "platform/build.h"

namespace zrp::testing {

// True when the program under test is zrp.exe, run under Wine by a wrapper
// (the build's ZRP_DOS_TEST_PROGRAM): its console lines end with CR LF.
#ifdef ZRP_TEST_UNDER_WINE
inline constexpr bool kUnderWine = true;
#else
inline constexpr bool kUnderWine = false;
#endif

// The console of the Windows program as the tests compare it: each CR LF as
// LF, and a LF that no CR comes before marked "<LF without CR>" so that the
// comparison fails on it.
std::string ConsoleLines(std::string_view windows);

struct ProgramResult {
  std::string output;  // standard output
  std::string errors;  // standard error (the hints)
  int exitCode = -1;   // -1 when the program did not exit normally (a signal)
};

// Runs the program (the build of this test binary) in `dir` with the
// environment of the test plus `env` entries ("NAME=value") and the command
// line words `words`. Under Wine both streams are given as ConsoleLines makes
// them.
ProgramResult RunProgram(const std::filesystem::path& dir, const std::vector<std::string>& env = {},
                         const std::vector<std::string>& words = {});

// The same in `dir`, stopped by SIGKILL `delay` after its start unless it
// has ended before (exitCode -1 when the kill struck).
ProgramResult RunProgramKilledAfter(const std::filesystem::path& dir,
                                    std::chrono::microseconds delay);

// Every regular file under `root`, as paths relative to it, sorted.
std::vector<std::string> ListTree(const std::filesystem::path& root);

// The program run in this process in the current directory, on the host's
// files through `flavor`'s file system, watched: its exit code, standard
// output and every file operation it made. `rebuild` as with --rebuild.
// With `freezeAfter` >= 0 the run is stopped as a kill would stop it after
// that many operations that change the disk (FaultFileSystem::FreezeAfter);
// with `failAt` >= 1 that operation of them fails with EIO instead.
struct InProcessOutcome {
  int code = 0;
  std::string output;
  std::vector<FaultFileSystem::Record> journal;
  bool frozen = false;  // the freeze struck
};
InProcessOutcome RunInProcess(const Flavor& flavor, bool rebuild, long freezeAfter = -1,
                              long failAt = -1);

// A path as the program spells it, as a key of WorkingTree(): no "./", "/"
// for "\", capitals (the DOS build names its files in any case; the host
// files are capitals).
std::string TreeKey(std::string_view path);

}  // namespace zrp::testing
