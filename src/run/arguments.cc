/*
 * Turns the command line words into four switches and supplies the help text. Words are compared
 * whole, and one that matches no option is passed over without an error.
 */
#include "run/arguments.h"

namespace zrp {

Arguments ParseArguments(std::span<const char* const> words) {
  Arguments arguments;
  for (const char* word : words) {
    // Must come before the next line, since building a string_view from a null pointer is
    // undefined.
    if (word == nullptr) continue;
    std::string_view text(word);
    // The tests are independent and only ever set a flag, so order and repeats make no difference.
    if (text == "--rebuild") arguments.rebuild = true;
    if (text == "--watch") arguments.watch = true;
    if (text == "--help") arguments.help = true;
    if (text == "--version") arguments.version = true;
  }
  return arguments;
}

std::string_view HelpText() {
  return "Usage: zrp [--watch | --rebuild | --help | --version]\n"
         "Reads the server log that zrp.cfg names (in the working folder) and writes the\n"
         "statistics site; see the manual page zrp(1).\n"
         "  --watch    follow the log (FOLLOWLOG=TRUE): run, then run again each time the\n"
         "             log grows, until SIGTERM or SIGINT\n"
         "  --rebuild  write every file of the site again\n"
         "  --help     print this text and exit\n"
         "  --version  print the version and exit\n";
}

}  // namespace zrp
