// Runs the built program of this test binary's build in a directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace zrp::testing {

struct ProgramResult {
  std::string output;  // standard output
  std::string errors;  // standard error (the hints)
  int exitCode = -1;   // -1 when the program did not exit normally (a signal)
};

// Runs the program (the build of this test binary) in `dir` with the
// environment of the test plus `env` entries ("NAME=value").
ProgramResult RunProgram(const std::filesystem::path& dir,
                         const std::vector<std::string>& env = {});

// Every regular file under `root`, as paths relative to it, sorted.
std::vector<std::string> ListTree(const std::filesystem::path& root);

}  // namespace zrp::testing
