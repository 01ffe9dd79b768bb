#include "run/program.h"

#include <iostream>

#include "platform/posix_file_system.h"
#include "platform/run_stop.h"

namespace zrp {

int RunMain(const Platform& platform) {
  RunContext ctx(platform);
  try {
    ctx.console.Line(std::string("VERSION: ") + std::string(ctx.flavor.version));
  } catch (const RunStop& stop) {
    ctx.console.FinishLine();
    for (const auto& line : stop.lines()) ctx.console.Line(line);
    return stop.exit_code();
  }
  return 0;
}

int RunNative() {
  PosixFileSystem fs;
  Console console(std::cout);
  SystemClock clock;
  Platform platform{Flavor::Native(), fs, console, clock};
  int code = RunMain(platform);
  console.Flush();
  return code;
}

}  // namespace zrp
