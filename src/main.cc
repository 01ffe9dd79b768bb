/*
 * Passes the words after the program name on and returns RunNative's result as exit status.
 */
#include <cstddef>
#include <span>

#include "run/arguments.h"
#include "run/program.h"

int main(int argc, char** argv) {
  const std::size_t words = argc > 1 ? static_cast<std::size_t>(argc - 1) : 0;
  return zrp::RunNative(zrp::ParseArguments(std::span<const char* const>(argv + 1, words)));
}
