/*
 * Sets up a run's starting state from its platform, with the output directory preset to the
 * current folder, and forms site paths by plain concatenation, adding no separator.
 */
#include "run/context.h"

namespace zrp {

RunContext::RunContext(const Platform& platform)
    : flavor(platform.flavor),
      fs(platform.fs),
      console(platform.console),
      clock(platform.clock),
      page(platform.flavor.lineEnd),
      chat(platform.flavor.lineEnd) {
  settings.HTMLOUTPUT = flavor.dos ? std::string_view(".\\") : std::string_view("./");
  program = platform.program;
  ResetGame(game);
}

std::string RunContext::SitePath(std::string_view tail) const {
  std::string path(settings.HTMLOUTPUT.view());
  path += tail;
  return path;
}

}  // namespace zrp
